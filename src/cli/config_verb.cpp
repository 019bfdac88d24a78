// `brenvo-cli config -c CHIP [FILE] [--set NAME=VALUE]... [--bytes HEX]...`:
// the configuration editor of a chip as text (every unit, every field with
// its value and its choices, and the summary lines), after loading FILE into
// the buffers and applying the settings. Nothing is sent to a programmer;
// `program` and `verify` take the same --set and --bytes options.
#include <memory>

#include "cli/chip_setup.h"
#include "cli/cli_reporter.h"
#include "cli/config_options.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/common/paths.h"
#include "core/shell/settings.h"

namespace {

using namespace brenvo;

struct Options {
  std::string chip;
  cli::FileLoadOptions load;
  cli::ConfigEditOptions edit;
  std::string lang;
};

int Run(cli::Context& ctx, const Options& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  if (!cli::SelectChipByName(wb, o.chip, notifier)) return cli::kExitUsage;
  if (!o.load.file.empty()) {
    const int loaded = cli::LoadIntoBuffers(wb, o.load, notifier);
    if (loaded != cli::kExitOk) return loaded;
  }
  const int edited = cli::ApplyConfigEditOptions(wb.chip, wb.config_block, wb.config, o.edit);
  if (edited != cli::kExitOk) return edited;
  cli::PrintConfigEditor(wb.chip, wb.config_block, wb.config, wb.LanguageFlag);
  return cli::kExitOk;
}

cli::VerbRegistration registration("config", [](CLI::App& app, cli::Context& ctx) {
  auto* cmd = app.add_subcommand("config", "Show (and try out) a chip's configuration editor as text");
  auto o = std::make_shared<Options>();
  cmd->add_option("-c,--chip", o->chip, "Chip name, or SHORTNAME:NAME")->required();
  cmd->add_option("FILE", o->load.file, "File to load into the buffers first");
  cli::AddFileLoadOptions(cmd, o->load);
  cli::AddConfigEditOptions(cmd, o->edit);
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->callback([&ctx, o] { ctx.exit_code = Run(ctx, *o); });
});

}  // namespace
