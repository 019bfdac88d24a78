// `brenvo-cli reflash [--file update.dat]`: brings the programmer in slot 1 up
// to the firmware the application requires, as the Reflash dialog does: the
// start checks, the update file's checks, then reset, erase, 1936 records and
// the final reset, with a progress bar (or --json events). Exit 0 when the
// programmer came back on the new firmware, 1 for a refusal or a failure.
#include <memory>

#include "cli/chip_setup.h"
#include "cli/cli_reporter.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/common/paths.h"
#include "core/firmware/firmware_upgrade.h"
#include "core/firmware/update_file.h"
#include "core/shell/settings.h"

namespace {

using namespace brenvo;

struct Options {
  std::string file;
  std::string lang;
  bool json = false;
};

int Run(cli::Context& ctx, const Options& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  cli::CliReporter reporter(o.json, MismatchChoice::kStop, false);
  auto refuse = [&](const std::string& text) {
    reporter.SetStatus(text, true);
    reporter.Result(false, text, 0);
    return cli::kExitFailed;
  };

  if (cli::OpenChosenProgrammer(wb.programmers, wb.LanguageFlag, notifier, 1, {}) == 1 &&
      wb.programmers.IsOpen(1))
    IdentifyProgrammer(wb);
  const std::filesystem::path path = o.file.empty() ? UpdateFilePath() : std::filesystem::path(o.file);
  const UpdateReadResult read = PrepareFirmwareUpgrade(wb, path);
  if (!read.update) return refuse(read.message);

  const UpgradeResult result = UpgradeFirmware(wb, *read.update, reporter);
  reporter.Result(result.ok, result.message, 0);
  return result.ok ? cli::kExitOk : cli::kExitFailed;
}

cli::VerbRegistration reflash_verb("reflash", [](CLI::App& app, cli::Context& ctx) {
  auto* cmd = app.add_subcommand("reflash", "Upgrade the programmer's firmware from update.dat");
  auto o = std::make_shared<Options>();
  cmd->add_option("--file", o->file, "Update file (default: update.dat in the data directory)");
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->add_flag("--json", o->json, "One JSON object per event on standard output");
  cmd->callback([&ctx, o] { ctx.exit_code = Run(ctx, *o); });
});

}  // namespace
