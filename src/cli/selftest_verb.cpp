// `brenvo-cli selftest [--lang en|zh] [--json]`: the programmer self-test of
// the window's Device menu on the programmer of slot 1, with an empty socket.
// Prints the report line by line (or one JSON object per event) and the
// verdict; exit 0 when every driver and both protections passed, 1 when a
// line failed, the run stopped early or no programmer answered.
#include <memory>

#include "cli/cli_reporter.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/testers/selftest/self_test.h"

namespace {

using namespace brenvo;

struct SelfTestOptions {
  std::string lang;
  bool json = false;
};

const char* OutcomeName(SelfTestOutcome outcome) {
  switch (outcome) {
    case SelfTestOutcome::kPassed:
      return "passed";
    case SelfTestOutcome::kFailed:
      return "failed";
    case SelfTestOutcome::kStopped:
      break;
  }
  return "stopped";
}

int RunSelfTestVerb(cli::Context& ctx, const SelfTestOptions& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  cli::CliReporter reporter(o.json, MismatchChoice::kStop, false);
  for (const std::string& line : SelfTestOpeningLines(wb.LanguageFlag)) {
    if (!line.empty()) reporter.Log(line);
  }
  cli::OperationChannel session;
  if (!cli::OpenOperationChannel(wb, 1, notifier, reporter, session)) return cli::kExitFailed;
  if (!BeginSelfTest(wb, reporter)) {
    reporter.Result(false, Pick(kDeviceNotAvailableText, wb.LanguageFlag), 0);
    return cli::kExitFailed;
  }
  const SelfTestOutcome outcome = RunSelfTest(*session.channel, reporter);
  reporter.Result(outcome == SelfTestOutcome::kPassed, OutcomeName(outcome), 0);
  return outcome == SelfTestOutcome::kPassed ? cli::kExitOk : cli::kExitFailed;
}

cli::VerbRegistration selftest_verb("selftest", [](CLI::App& app, cli::Context& ctx) {
  auto* cmd = app.add_subcommand("selftest", "Test the programmer's pin drivers (empty socket, slot 1)");
  auto o = std::make_shared<SelfTestOptions>();
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->add_flag("--json", o->json, "One JSON object per event on standard output");
  cmd->callback([&ctx, o] { ctx.exit_code = RunSelfTestVerb(ctx, *o); });
});

}  // namespace
