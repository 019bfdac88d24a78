// `brenvo-cli test -c CHIP [--tests LIST] [--slot N] [--lang en|zh] [--json]`:
// the Test operation of the operation dialog. The chip's type picks the
// tester: a static RAM runs the programmer's own tests (Data Bus, Address
// Bus, Increase, Unit; --tests chooses them as the dialog's boxes would),
// a logic IC the logic tester. The status lines and the verdict are printed;
// exit 0 when the chip passed, 1 when it failed or the programmer could not
// test it, 2 for usage errors.
#include <cstdio>
#include <memory>
#include <sstream>

#include "cli/chip_setup.h"
#include "cli/cli_reporter.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/operations/chip_operations.h"
#include "core/operations/operation_texts.h"
#include "core/testers/logic/logic_tester.h"
#include "core/testers/sram/sram_test.h"

namespace {

using namespace brenvo;

struct TestOptions {
  std::string chip;
  std::string tests;
  int slot = 1;
  std::string lang;
  bool json = false;
};

// The chip kinds the Test operation has a tester for.
enum class Tester { kNone, kSram, kLogic };

Tester TesterFor(const SelectedChip& chip) {
  if (IsTestOnlyProtocol(chip.protocol)) return Tester::kSram;
  if (chip.chip_type == kChipTypeLogic) return Tester::kLogic;
  return Tester::kNone;
}

// --tests data,address,increase,unit: the SRAM tests to run.
std::optional<SramTestChoice> ParseSramTests(const std::string& list) {
  SramTestChoice choice{false, false, false, false};
  std::stringstream in(list);
  std::string item;
  bool any = false;
  while (std::getline(in, item, ',')) {
    if (item == "data")
      choice.data_bus = true;
    else if (item == "address")
      choice.address_bus = true;
    else if (item == "increase")
      choice.increase = true;
    else if (item == "unit")
      choice.unit = true;
    else
      return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  return choice;
}

int RunTest(cli::Context& ctx, const TestOptions& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  if (!cli::SelectChipByName(wb, o.chip, notifier)) return cli::kExitUsage;
  const Tester tester = TesterFor(wb.chip);
  if (tester == Tester::kNone) {
    std::fprintf(stderr, "%s: %s\n", o.chip.c_str(), Pick(kNoTestText, wb.LanguageFlag));
    return cli::kExitUsage;
  }
  OperationRequest request;
  request.code = OperationCode::kTest;
  // An SRAM's tests are the dialog's relabelled boxes, with their defaults.
  request.areas = tester == Tester::kSram ? SramAreasFromChoice(SramTestChoice{})
                                          : DefaultAreas(OperationCode::kTest, wb.chip);
  if (!o.tests.empty()) {
    const auto choice = tester == Tester::kSram ? ParseSramTests(o.tests) : std::nullopt;
    if (!choice) {
      std::fprintf(stderr, "--tests: a list of data, address, increase, unit (SRAMs only)\n");
      return cli::kExitUsage;
    }
    request.areas = SramAreasFromChoice(*choice);
  }
  request.options.check_id = false;
  wb.InterfaceByte = 0;  // testers work in the ZIF socket
  cli::CliReporter reporter(o.json, MismatchChoice::kStop, false);
  cli::OperationChannel session;
  if (!cli::OpenOperationChannel(wb, o.slot, notifier, reporter, session)) return cli::kExitFailed;

  OperationState state;
  if (StartOperation(wb, *session.channel, request, reporter, state)) {
    RunOperationWorker(wb, *session.channel, request, reporter, state);
  }
  reporter.StopTimedStepping();
  reporter.Result(!state.StopFlag, state.status, 0);
  return state.StopFlag ? cli::kExitFailed : cli::kExitOk;
}

cli::VerbRegistration test_verb("test", [](CLI::App& app, cli::Context& ctx) {
  auto* cmd = app.add_subcommand("test", "Test an SRAM or a logic IC in the socket");
  auto o = std::make_shared<TestOptions>();
  cmd->add_option("-c,--chip", o->chip, "Chip name, or SHORTNAME:NAME")->required();
  cmd->add_option("--tests", o->tests, "SRAM tests: data,address,increase,unit (default data,address,unit)");
  cmd->add_option("--slot", o->slot, "Programmer slot 1-4")->check(CLI::Range(1, 4));
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->add_flag("--json", o->json, "One JSON object per event on standard output");
  cmd->callback([&ctx, o] { ctx.exit_code = RunTest(ctx, *o); });
});

}  // namespace
