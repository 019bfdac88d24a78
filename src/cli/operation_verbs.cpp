// `brenvo-cli read|program|verify|blank|erase|id -c CHIP [options]`: the chip
// operations of the operation dialog on one programmer slot, for scripts and
// production lines. Output is the operation's status and log texts (or one
// JSON object per event with --json); exit 0 when the operation succeeded,
// 1 when it stopped or found differences, 2 for usage errors.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/voltage_choice.h"
#include "cli/chip_setup.h"
#include "cli/cli_reporter.h"
#include "cli/config_options.h"
#include "cli/multi_program.h"
#include "cli/project_access.h"
#include "cli/serial_setup.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/buffers/buffer_texts.h"
#include "core/buffers/buffers.h"
#include "core/common/paths.h"
#include "core/files/file_save.h"
#include "core/link/identity.h"
#include "core/operations/chip_operations.h"
#include "core/projects/project_commands.h"
#include "core/shell/settings.h"
#include "core/shell/view_rules.h"

namespace {

using namespace brenvo;

// Ctrl+C, or a TERM from a production script: the running operation stops at
// its next block (the flag is what the worker checks at every progress step,
// as the dialog's stop is), closes the transaction and says what was done. A
// second signal ends the process at once: the handler resets itself.
std::atomic<bool> g_stop_requested{false};
volatile std::sig_atomic_t g_stop_signal = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores the flag");

extern "C" void RequestStop(int signal) {
  g_stop_signal = signal;
  g_stop_requested.store(true);
}

class StopOnSignals {
 public:
  StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a prompt waiting for input gives up
    ::sigaction(SIGINT, &action, &old_int_);
    ::sigaction(SIGTERM, &action, &old_term_);
  }
  ~StopOnSignals() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGTERM, &old_term_, nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

struct Options {
  std::string verb;
  std::string chip;
  cli::FileLoadOptions load;
  cli::ConfigEditOptions config;
  bool show_config = false;
  std::string out;
  std::string area = "code";
  int slot = 1;
  std::string programmer;  // --programmer SERIAL
  bool force = false;      // program data that looks wrong all the same
  std::string areas;
  bool erase = false, no_erase = false, verify = false, no_verify = false;
  bool unprotect = false, no_unprotect = false, protect = false, no_protect = false;
  bool blank_check = false, skip_ff = false, no_id_check = false;
  std::string range;
  bool icsp = false, icsp_vcc = false;
  std::string on_mismatch;
  std::string lang;
  bool json = false;
  std::string project;
  std::string password_file;
  bool serial = false;
  std::string serial_settings;
  cli::VoltageChoiceOptions voltage;
  std::string slots;    // program --slots 1,2,3,4|all
  bool repeat = false;  // with --slots: the next chip in each socket, until interrupted
};

// With --project the buffers, options, range, interface and serial-number
// settings are the project's.
bool ChangesWhatAProjectHolds(const Options& o) {
  return !o.load.file.empty() || o.erase || o.no_erase || o.verify || o.no_verify || o.unprotect ||
         o.no_unprotect || o.protect || o.no_protect || o.blank_check || o.skip_ff || o.no_id_check ||
         !o.range.empty() || o.icsp || o.icsp_vcc || o.serial || !o.serial_settings.empty();
}

int Usage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return cli::kExitUsage;
}

OperationCode CodeOf(const std::string& verb) {
  if (verb == "program") return OperationCode::kProgram;
  if (verb == "verify") return OperationCode::kVerify;
  if (verb == "blank") return OperationCode::kBlankCheck;
  if (verb == "erase") return OperationCode::kErase;
  return OperationCode::kRead;
}

// The --areas list into the dialog's boxes; only boxes the chip offers count.
std::optional<AreaChoices> ParseAreas(const std::string& list, const SelectedChip& chip) {
  const AreaChoices offered = OfferedAreas(chip);
  AreaChoices a;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item == "code")
      a.code = offered.code;
    else if (item == "data")
      a.data = offered.data;
    else if (item == "extra")
      a.extra = offered.extra;
    else if (item == "config")
      a.config = offered.config;
    else if (item == "userid")
      a.user_id = offered.user_id;
    else if (item == "lock")
      a.lock = offered.lock;
    else if (item == "calibration")
      a.calibration = offered.calibration;
    else
      return std::nullopt;
  }
  return a;
}

int Run(cli::Context& ctx, const Options& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  if (o.slot < 1 || o.slot > kSlotCount) return Usage("--slot: 1 to 4");
  if (!o.project.empty() && ChangesWhatAProjectHolds(o)) {
    return Usage("--project: the buffers, options, range and interface come from the project");
  }
  ChipLocation where;
  if (!cli::SelectChipByName(wb, o.chip, notifier, &where)) return cli::kExitUsage;
  const SelectedChip& chip = wb.chip;
  const OperationCode code = CodeOf(o.verb);
  if (!o.project.empty()) {
    const int opened = cli::OpenProjectForOperation(wb, o.project, o.password_file, notifier);
    if (opened != cli::kExitOk) return opened;
    if (wb.ProjectProtected && !o.areas.empty()) return Usage("--areas: the project is protected");
  }

  if ((code == OperationCode::kProgram || code == OperationCode::kVerify) && !o.load.file.empty()) {
    const int loaded = cli::LoadIntoBuffers(wb, o.load, notifier);
    if (loaded != cli::kExitOk) return loaded;
    if (!cli::AcceptLoadedData(wb, code == OperationCode::kProgram && !o.force, notifier))
      return cli::kExitFailed;
  }
  const int edited = cli::ApplyConfigEditOptions(wb.chip, wb.config_block, wb.config, o.config);
  if (edited != cli::kExitOk) return edited;

  OperationRequest req;
  req.code = code;
  req.areas = DefaultAreas(code, chip);
  if (!o.areas.empty()) {
    const auto areas = ParseAreas(o.areas, chip);
    if (!areas) return Usage("--areas: a list of code, data, extra, config, userid, lock, calibration");
    req.areas = *areas;
  }
  OperationOptions& opt = req.options;
  // The view's defaults for the chip, then what the command line changes.
  const OptionState defaults = ChooseOptions(chip);
  opt.erase_before = o.erase || (defaults.erase_checked && !o.no_erase);
  if (opt.erase_before && !defaults.erase_enabled) return Usage("--erase: this chip cannot be erased");
  opt.verify_after = o.verify || !o.no_verify;
  opt.blank_check_before = o.blank_check;
  opt.skip_ff = o.skip_ff && defaults.skip_ff_enabled;
  opt.check_id = !o.no_id_check && defaults.check_id_checked;
  opt.unprotect_before = o.unprotect || (defaults.unprotect_shown && !o.no_unprotect);
  opt.protect_after = o.protect || (defaults.protect_options_shown && !o.no_protect);
  SetWholeRange(chip, opt);
  if (const int rc = cli::ApplyVoltageChoiceOptions(wb.chip, o.voltage, opt); rc != cli::kExitOk) return rc;
  if (!o.range.empty()) {
    const std::size_t colon = o.range.find(':');
    const auto start = cli::ParseHex32(o.range.substr(0, colon));
    const auto end = colon == std::string::npos ? std::nullopt : cli::ParseHex32(o.range.substr(colon + 1));
    if (!start || !end) return Usage("--range: START:END in hexadecimal");
    const std::uint64_t scale = (chip.flags & chip_flags::kWordAddressed) != 0 ? 2 : 1;
    if (*end < *start ||
        (chip.code_size != 0 && (*end * scale > chip.code_size - 1 || *start * scale > chip.code_size - 1))) {
      std::fprintf(stderr, "%s\n", Pick(texts::kOutOfAddress, wb.LanguageFlag));
      return cli::kExitUsage;
    }
    opt.range_start = *start;
    opt.range_end = *end;
  }
  if (code == OperationCode::kProgram && (o.serial || !o.serial_settings.empty())) {
    const int ready = cli::SetUpProgramSerial(wb, where, o.serial_settings, notifier);
    if (ready != cli::kExitOk) return ready;
    opt.auto_serial = true;
  }
  const auto interface_byte = RequestedInterface(chip, o.icsp, o.icsp_vcc);
  if (!interface_byte) return Usage("--icsp: this chip cannot be programmed through the ICSP port");
  wb.InterfaceByte = *interface_byte;
  if (wb.ProjectOpen && !cli::ApplyProjectOptions(wb, wb.project.header.options(), opt, notifier)) {
    return cli::kExitFailed;
  }
  // A project that numbers its chips carries the settings; they must fit the chip as the window's would.
  if (wb.ProjectOpen && code == OperationCode::kProgram && opt.auto_serial) {
    if (const int ready = cli::CheckProgramSerial(wb, where, notifier); ready != cli::kExitOk) return ready;
  }
  if (code != OperationCode::kProgram) opt.auto_serial = false;

  if (!o.slots.empty()) {
    const auto slots = cli::ParseSlotList(o.slots);
    if (!slots) return Usage("--slots: a list of slots 1-4 (1,3) or all");
    if (!MultiProgrammingAllowed(chip)) return Usage(Pick(kMultiProgRefused, wb.LanguageFlag));
    g_stop_requested = false;
    req.stop_requested = &g_stop_requested;
    const StopOnSignals stop_on_signals;
    return cli::ProgramOnSlots(wb, req, {*slots, o.json, o.repeat, &g_stop_requested}, notifier);
  }
  if (o.repeat) return Usage("--repeat: only with --slots");

  MismatchChoice answer = MismatchChoice::kMarkAll;
  if (o.on_mismatch == "continue") answer = MismatchChoice::kContinue;
  if (o.on_mismatch == "stop") answer = MismatchChoice::kStop;
  const bool interactive = o.on_mismatch.empty() && ::isatty(STDIN_FILENO) != 0 && !o.json;
  cli::CliReporter reporter(o.json, answer, interactive);
  reporter.SetWorkbench(&wb);

  cli::OperationChannel session;
  if (!cli::OpenOperationChannel(wb, o.slot, notifier, reporter, session, o.programmer))
    return cli::kExitFailed;
  ProgrammerChannel* channel = &*session.channel;

  if (o.verb == "id") {
    const ReadIdResult id = ReadChipIdCommand(wb, *channel);
    if (!id.ok) {
      reporter.SetStatus(id.message, true);
      reporter.Result(false, id.message, 0);
      return cli::kExitFailed;
    }
    reporter.SetStatus(id.display.empty() ? "-" : id.display, false);
    reporter.Result(true, id.display, 0);
    return cli::kExitOk;
  }

  OperationState state;
  g_stop_requested = false;
  req.stop_requested = &g_stop_requested;
  {
    const StopOnSignals stop_on_signals;
    if (StartOperation(wb, *channel, req, reporter, state)) {
      RunOperationWorker(wb, *channel, req, reporter, state);
    }
  }
  reporter.StopTimedStepping();
  const bool interrupted = g_stop_requested.load();
  if (interrupted) reporter.Interrupted(g_stop_signal == SIGTERM ? "SIGTERM" : "SIGINT", wb.LanguageFlag);
  int exit_code = state.StopFlag || interrupted ? cli::kExitFailed : cli::kExitOk;
  if (opt.auto_serial && !state.serial.text.empty()) {
    if (o.json) {
      std::printf("{\"event\":\"serial\",\"text\":%s,\"recorded\":%s}\n",
                  cli::JsonString(state.serial.text).c_str(), state.serial.record_written ? "true" : "false");
    } else {
      std::printf("Serial number: %s\n", state.serial.text.c_str());
    }
    // A chip whose record line was lost is not a clean success for a script.
    if (!state.StopFlag && !state.serial.record_written) exit_code = cli::kExitFailed;
  }
  if (code == OperationCode::kRead && exit_code == cli::kExitOk && !o.out.empty()) {
    std::string path = o.out;
    const bool hex = cli::ContainsEither(path, ".hex", ".HEX");
    wb.buffers.ActiveArea = o.area == "data"     ? kAreaData
                            : o.area == "config" ? kAreaConfig
                            : o.area == "extra"  ? kAreaExtra
                                                 : kAreaCode;
    const SaveFormat format = ResolveSavePath(chip.protocol, hex ? kSaveFilterHex : kSaveFilterBin, path);
    if (!SaveFile(wb, path, format, notifier)) exit_code = cli::kExitFailed;
  }
  if (code == OperationCode::kRead && !state.StopFlag && o.show_config)
    cli::PrintConfigEditor(wb.chip, wb.config_block, wb.config, wb.LanguageFlag);
  reporter.Result(!state.StopFlag, state.status, state.differences);
  return exit_code;
}

void Register(const char* verb, const char* help, CLI::App& app, cli::Context& ctx) {
  auto* cmd = app.add_subcommand(verb, help);
  auto o = std::make_shared<Options>();
  o->verb = verb;
  const std::string name = verb;
  cmd->add_option("-c,--chip", o->chip, "Chip name, or SHORTNAME:NAME")->required();
  if (name == "program" || name == "verify") {
    cmd->add_option("FILE", o->load.file, "File to load into the buffers first");
    cli::AddFileLoadOptions(cmd, o->load);
    cli::AddConfigEditOptions(cmd, o->config);
  }
  if (name == "read") {
    cmd->add_option("-o,--out", o->out, "Save the area read to this file (format by extension)");
    cmd->add_option("--area", o->area, "Area to save: code, data, config or extra")
        ->check(CLI::IsMember({"code", "data", "config", "extra"}));
    cmd->add_flag("--show-config", o->show_config, "Print the configuration editor with what was read");
  }
  auto* slot_option = cmd->add_option("--slot", o->slot, "Programmer slot 1-4")->check(CLI::Range(1, 4));
  cmd->add_option("--programmer", o->programmer, "The programmer whose serial number is SERIAL")
      ->excludes(slot_option);
  if (name != "id" && name != "erase") {
    cmd->add_option("--areas", o->areas, "Areas: code,data,extra,config,userid,lock,calibration");
  }
  if (name == "program") {
    cmd->add_flag("--erase", o->erase, "Erase before programming (the default for erasable chips)");
    cmd->add_flag("--no-erase", o->no_erase, "Do not erase before programming");
    cmd->add_flag("--verify", o->verify, "Verify after programming (the default)");
    cmd->add_flag("--no-verify", o->no_verify, "Do not verify after programming");
    cmd->add_flag("--blank-check", o->blank_check, "Blank check before programming");
    cmd->add_flag("--skip-ff", o->skip_ff, "Do not send pages that are all 0xFF");
    cmd->add_flag("--unprotect", o->unprotect, "Remove write protection before programming");
    cmd->add_flag("--no-unprotect", o->no_unprotect, "Keep the write protection before programming");
    cmd->add_flag("--protect", o->protect, "Add write protection after programming");
    cmd->add_flag("--no-protect", o->no_protect, "Do not add write protection after programming");
    cmd->add_option("--range", o->range, "START:END in hexadecimal, in the units the view shows");
    cmd->add_flag(
        "--force", o->force,
        "Program even a file that loads no data, a HEX file without its end record, or a binary larger "
        "than the area");
    cmd->add_flag("--serial", o->serial, "Write the next automatic serial number (saved settings)");
    cmd->add_option("--serial-settings", o->serial_settings,
                    "Automatic serial numbers from this settings block file");
    cli::AddVoltageChoiceOptions(cmd, o->voltage);
    cmd->add_option("--slots", o->slots, "Program the same image on these slots at once: 1,2,3,4 or all")
        ->excludes(slot_option);
    cmd->add_flag("--repeat", o->repeat, "With --slots: program the next chip in each socket until interrupted");
  }
  cmd->add_flag("--no-id-check", o->no_id_check, "Do not check the chip ID first");
  cmd->add_flag("--icsp", o->icsp, "Use the ICSP port");
  cmd->add_flag("--icsp-vcc", o->icsp_vcc, "Use the ICSP port and supply VCC to the target");
  if (name == "verify") {
    cmd->add_option("--on-mismatch", o->on_mismatch, "continue, mark-all (default) or stop")
        ->check(CLI::IsMember({"continue", "mark-all", "stop"}));
  }
  if (name == "program" || name == "verify" || name == "blank" || name == "erase") {
    cmd->add_option("--project", o->project,
                    "Take the buffers, options, range and interface from this project");
    cmd->add_option("--password-file", o->password_file,
                    "The project's password: the first line of this file (default: asked on the terminal)");
  }
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->add_flag("--json", o->json, "One JSON object per event on standard output");
  cmd->callback([&ctx, o] { ctx.exit_code = Run(ctx, *o); });
}

cli::VerbRegistration read_verb("read", [](CLI::App& app, cli::Context& ctx) {
  Register("read", "Read the chip into the buffers (and a file)", app, ctx);
});
cli::VerbRegistration program_verb("program", [](CLI::App& app, cli::Context& ctx) {
  Register("program", "Program the chip from a file", app, ctx);
});
cli::VerbRegistration verify_verb("verify", [](CLI::App& app, cli::Context& ctx) {
  Register("verify", "Compare the chip with a file", app, ctx);
});
cli::VerbRegistration blank_verb("blank", [](CLI::App& app, cli::Context& ctx) {
  Register("blank", "Check that the chip is erased", app, ctx);
});
cli::VerbRegistration erase_verb("erase", [](CLI::App& app, cli::Context& ctx) {
  Register("erase", "Erase the chip", app, ctx);
});
cli::VerbRegistration id_verb("id", [](CLI::App& app, cli::Context& ctx) {
  Register("id", "Read the chip's ID", app, ctx);
});

}  // namespace
