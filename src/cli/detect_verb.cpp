// `brenvo-cli detect [--pins 8|16] [--select] [--lang en|zh] [--json]`: the
// serial-flash auto-detection of the window. The programmer of slot 1 reads
// the ID of the 25-series flash at the top of the socket; every catalogue chip
// with that ID is printed (MAKER:NAME, the maker's full name and the ID bytes),
// in index order. --select makes the first one the selected chip in the
// settings file, as Select in the window would. Exit 0 when a chip was found,
// 1 when none was (unknown ID, no programmer, a damaged index), 2 for usage
// errors.
#include <cstdio>
#include <memory>

#include "cli/cli_reporter.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/common/paths.h"
#include "core/shell/settings.h"
#include "core/testers/detect/flash_detect.h"

namespace {

using namespace brenvo;

struct DetectOptions {
  int pins = 8;
  bool select = false;
  std::string lang;
  bool json = false;
};

constexpr Bilingual kDamagedIndex{"索引文件 %s 已损坏，请删除后重试。",
                                  "The index %s is damaged; delete it and detect again."};

int RunDetect(cli::Context& ctx, const DetectOptions& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  const std::int32_t lang = wb.LanguageFlag;
  auto catalogue = Catalogue::Load(notifier, lang);
  if (!catalogue) return cli::kExitFailed;
  cli::CliReporter reporter(o.json, MismatchChoice::kStop, false);
  cli::OperationChannel session;
  if (!cli::OpenOperationChannel(wb, 1, notifier, reporter, session)) return cli::kExitFailed;

  const std::filesystem::path index = DataDir() / kFlashIndexFileName;
  const FlashDetection d = DetectFlash(wb, *catalogue, index, o.pins, notifier);
  using End = FlashDetection::End;
  if (d.end == End::kDamagedIndex) {
    // The window ends silently here; a script needs to know why nothing came.
    const std::string text = Format(Pick(kDamagedIndex, lang), index.string().c_str());
    reporter.SetStatus(text, true);
    reporter.Result(false, text, 0);
    return cli::kExitFailed;
  }
  if (d.end != End::kFound) {
    if (!d.status.empty()) reporter.SetStatus(d.status, true);
    reporter.Result(false, d.status, 0);
    return cli::kExitFailed;
  }

  for (const FlashMatch& m : d.matches) {
    const auto maker = catalogue->Manufacturer(m.where.mfc);
    const auto chip = catalogue->Record(m.where);
    if (!maker || !chip) continue;
    const std::string id = FlashDeviceIdText(*chip, lang);
    if (o.json) {
      std::printf(
          "{\"event\":\"match\",\"maker\":%s,\"chip\":%s,\"full_name\":%s,\"id\":%s,\"mfc_index\":%d,"
          "\"chip_index\":%d}\n",
          cli::JsonString(maker->short_name).c_str(), cli::JsonString(chip->Name()).c_str(),
          cli::JsonString(maker->full_name).c_str(), cli::JsonString(id).c_str(), m.where.mfc, m.where.chip);
    } else {
      std::printf("%s:%s\t%s\t%s\n", maker->short_name.c_str(), std::string(chip->Name()).c_str(),
                  maker->full_name.c_str(), id.c_str());
    }
  }
  std::fflush(stdout);

  if (o.select) {
    const ChipLocation first = d.matches.front().where;
    LoadConfig(ApplicationDir(), wb.settings);
    wb.settings.selected_mfc = first.mfc;
    wb.settings.selected_chip = first.chip;
    if (!SaveConfig(ApplicationDir(), wb.settings, lang, notifier)) {
      reporter.Result(false, Pick(kConfigFileError, lang), 0);
      return cli::kExitFailed;
    }
  }
  reporter.Result(true, d.matches.front().line, 0);
  return cli::kExitOk;
}

cli::VerbRegistration detect_verb("detect", [](CLI::App& app, cli::Context& ctx) {
  auto* cmd =
      app.add_subcommand("detect", "Identify the 25-series SPI flash at the top of the socket (slot 1)");
  auto o = std::make_shared<DetectOptions>();
  cmd->add_option("--pins", o->pins, "8 (default) or 16: the chip's package")->check(CLI::IsMember({8, 16}));
  cmd->add_flag("--select", o->select, "Make the first match the selected chip of the window");
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->add_flag("--json", o->json, "One JSON object per event on standard output");
  cmd->callback([&ctx, o] { ctx.exit_code = RunDetect(ctx, *o); });
});

}  // namespace
