#include "core/operations/multi_program.h"

#include <algorithm>
#include <cstring>

#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/operations/operation_texts.h"
#include "core/serials/serial_program_steps.h"
#include "core/serials/serial_record.h"
#include "core/serials/serial_texts.h"

namespace brenvo {

namespace {

// A long line of the single programmer's log and the slot's shorter form.
// `time_lead` replaces "......Elapsed time: " before the milliseconds; an
// entry without one is a whole line.
struct ShortForm {
  const char* lead;
  const char* short_lead;
  const char* time_lead;
};
constexpr ShortForm kShortForms[] = {
    {"Check CODE MEMORY empty......", "Chk Code Empty...", "time: "},
    {"Check Data MEMORY empty......", "Chk Data Empty...", "Time: "},
    {"Check User Row empty......", "Chk User Row empty...", "Time: "},
    {"Programming User row......", "Prog.User.row...", "Time: "},
    {"Verify USER ID ......", "Verify USERID...", "Time: "},
    {"Programming Lock bits......", "Prog.Lockbits...", "Time: "},
    {"Verify Lock bits...", "Verify Lockbits...", "Time: "},
    {"Software Data Protection Disable......OK!", "Data Protect Disable...OK!", nullptr},
    {"Software Data Protection Enable......OK!", "Software Data Prot.En...OK!", nullptr},
};
constexpr std::string_view kElapsed = "......Elapsed time: ";

// What a slot's worker reports, as the slot shows it: the status texts go
// into its log, long lines get their short forms, and nothing ever waits for
// an answer from the user.
class SlotReporter final : public OperationReporter {
 public:
  SlotReporter(OperationReporter& to, std::int32_t language_flag) : to_(to), lang_(language_flag) {}

  void SetStatus(std::string_view text, bool stopped) override {
    // A successful Program's result text belongs to a status line; the
    // slot's list ends with the summary line instead.
    if (!stopped && text == OperationText(texts::kProgramOk, lang_)) return;
    to_.Log(text);
  }
  void Log(std::string_view line) override { to_.Log(ShortSlotLogLine(line)); }
  void ClearLog() override { to_.ClearLog(); }
  void SetProgressRange(std::uint32_t low, std::uint32_t high) override { to_.SetProgressRange(low, high); }
  void SetProgressStep(std::uint32_t step) override { to_.SetProgressStep(step); }
  void StepProgress() override { to_.StepProgress(); }
  void SetProgressPosition(std::uint32_t position) override { to_.SetProgressPosition(position); }
  void StartTimedStepping(std::chrono::milliseconds period) override { to_.StartTimedStepping(period); }
  void StopTimedStepping() override { to_.StopTimedStepping(); }
  void Beep() override { to_.Beep(); }
  void ShowMessage(std::string_view text) override { to_.ShowMessage(text); }
  // Program compares with CompareFirst and never asks; were it to, the slot stops.
  MismatchChoice AskMismatch(std::string_view) override { return MismatchChoice::kStop; }
  void RefreshBufferView() override { to_.RefreshBufferView(); }
  // The slot's copies are not what the view shows.
  void ConfigChanged() override {}
  void ShowBufferPosition(int, std::uint32_t) override {}
  void SaveProjectSerial() override { to_.SaveProjectSerial(); }

 private:
  OperationReporter& to_;
  std::int32_t lang_;
};

}  // namespace

std::string ShortSlotLogLine(std::string_view line) {
  for (const ShortForm& f : kShortForms) {
    if (!line.starts_with(f.lead)) continue;
    if (f.time_lead == nullptr) return line == f.lead ? std::string(f.short_lead) : std::string(line);
    const std::size_t at = line.find(kElapsed);
    if (at == std::string_view::npos) return std::string(line);
    return std::string(f.short_lead) + f.time_lead + std::string(line.substr(at + kElapsed.size()));
  }
  return std::string(line);
}

ProgramSlot::ProgramSlot(Workbench& wb, MultiProgramShared& shared, int slot)
    : wb_(wb), shared_(shared), slot_(slot), copies_(std::make_unique<Workbench>()) {}

void ProgramSlot::TakeCopies() {
  Workbench& c = *copies_;
  c.LanguageFlag = wb_.LanguageFlag;
  c.chip = wb_.chip;
  c.buffers = wb_.buffers;
  c.config_block = wb_.config_block;
  c.config = wb_.config;
  c.InterfaceByte = wb_.InterfaceByte;
  checksum_ = wb_.buffers.BufferSum;
  c.buffers.BufferSum = checksum_;
}

bool ProgramSlot::Fail(OperationReporter& reporter, const std::string& line, bool beep) {
  failed_ = true;
  state_.StopFlag = true;
  state_.status = line;
  if (beep) reporter.Beep();
  if (!line.empty()) reporter.Log(line);
  return false;
}

bool ProgramSlot::Start(const OperationRequest& request, OperationReporter& reporter) {
  Workbench& c = *copies_;
  const std::int32_t lang = c.LanguageFlag;
  const SelectedChip& chip = c.chip;
  failed_ = false;
  state_ = OperationState{};
  serial_ = GeneratedSerial{};
  numbered_ = false;
  channel_.reset();
  reporter.ClearLog();
  reporter.SetProgressPosition(0);

  if (!wb_.programmers.IsOpen(slot_)) return Fail(reporter, Pick(kDeviceNotAvailableText, lang), true);
  const ProgrammerHandle handle = wb_.programmers.HandleOf(slot_);
  if (IdentifyProgrammerAt(wb_.programmers, handle, identity_) < 0 || !identity_.Valid()) {
    return Fail(reporter, Pick(kDeviceNotAvailableText, lang), true);
  }
  if ((c.InterfaceByte & 0x80) != 0 && identity_.model == kModelDanvik) {
    return Fail(reporter, Pick(kIcspLimitedText, lang), true);
  }
  if (!ProgrammerReachesWholeChip(identity_.model, chip)) {
    return Fail(reporter, Pick(kChipTooLargeForProgrammerText, lang), true);
  }
  if (!BuffersCanHold(chip) || AreaBuffer(c.buffers, c.chip, kAreaCode).length != chip.code_size) {
    return Fail(reporter, BuffersCannotHoldMessage(chip, lang), true);
  }
  channel_.emplace(wb_.programmers, handle, std::span<std::uint8_t, kBlockSize>(command_),
                   std::span<std::uint8_t, kBlockSize>(reply_), lang);
  ProgrammerChannel& ch = *channel_;

  const StepResult open = OpenChip(ch, chip, c.InterfaceByte);
  if (open.result != kChipReady) return Fail(reporter, open.message, open.beep);

  if (request.options.check_id && chip.id_length > 0) {
    const ChipIdCheck check = ReadAndCheckChipId(ch, chip, lang, true);
    for (const std::string& line : check.verdict.log) reporter.Log(line);
    if (!check.verdict.match) {
      CloseTransaction(ch);
      return Fail(reporter, check.answered ? std::string() : OperationText(texts::kChipIdMismatch, lang),
                  true);
    }
    const StepResult reopen = ReopenChip(ch, chip, c.InterfaceByte);
    if (reopen.result != kChipReady) return Fail(reporter, reopen.message, reopen.beep);
  }

  if (request.areas.calibration && (chip.flags & chip_flags::kCalibrationForLibrary) != 0) {
    ReadCalibrationBytes(ch, chip, c.config_block.rc_calib());
    const StepResult reopen = ReopenChip(ch, chip, c.InterfaceByte);
    if (reopen.result != kChipReady) return Fail(reporter, reopen.message, reopen.beep);
  }

  const std::uint32_t sum = ComputeBufferSum(c.buffers, c.chip);
  if (sum != checksum_) {
    CloseTransaction(ch);
    Fail(reporter, {}, false);
    reporter.ShowMessage(OperationText(texts::kChecksumMismatch, lang));
    return false;
  }
  if (request.options.auto_serial) {
    std::lock_guard serial_lock(shared_.SerialLock);
    bool ok = SerialRecordWritable(wb_.settings.serial, wb_.serials);
    if (!ok) {
      reporter.Beep();
      reporter.Log(Pick(serial_texts::kRecordFileError, lang));
    } else {
      ok = GenerateSerial(wb_.settings.serial, chip, SerialBuffersOf(c.buffers, c.config_block), wb_.serials,
                          lang, serial_);
      if (!ok && !serial_.error.empty()) reporter.Log(serial_.error);
    }
    if (!ok) {
      CloseTransaction(ch);
      Fail(reporter, {}, false);
      reporter.ShowMessage(OperationText(texts::kSerialNumberError, lang));
      return false;
    }
    numbered_ = true;
    checksum_ = ComputeBufferSum(c.buffers, c.chip);
    c.buffers.BufferSum = checksum_;
  }
  if (chip.config_kind == config_kind::kAvrFuses) {
    const std::uint8_t target = c.config_block.calib_target();
    const std::uint32_t address = c.config_block.calib_address();
    if (target == 1 || target == 2) {
      const std::span<std::uint8_t> area =
          AreaBuffer(c.buffers, c.chip, target == 1 ? kAreaCode : kAreaData).bytes();
      if (address >= area.size()) {
        CloseTransaction(ch);
        Fail(reporter, {}, false);
        reporter.ShowMessage(OperationText(texts::kCalibrationOutOfArea, lang));
        return false;
      }
      area[address] = c.config_block.calib_value();
    }
  }
  return true;
}

bool ProgramSlot::Run(const OperationRequest& request, OperationReporter& reporter) {
  Workbench& c = *copies_;
  SlotReporter slot_reporter(reporter, c.LanguageFlag);
  OperationRequest program = request;
  program.code = OperationCode::kProgram;
  // The serial-number steps of a slot are its own, under SerialLock.
  program.options.auto_serial = false;
  RunOperationWorker(c, *channel_, program, slot_reporter, state_);
  const bool ok = !state_.StopFlag;
  if (numbered_) {
    std::lock_guard serial_lock(shared_.SerialLock);
    serial_.record_written = LogSerial(wb_.settings.serial, wb_.serials, serial_.text, !ok);
    if (!serial_.record_written) {
      reporter.Beep();
      reporter.Log(Pick(serial_texts::kRecordFileError, c.LanguageFlag));
    }
    if (wb_.ProjectOpen) {
      reporter.SaveProjectSerial();
    } else {
      ReporterNotifier notifier(reporter);
      SaveSerialSettings(wb_, notifier);
    }
  }
  if (ok) shared_.ProgramCount.fetch_add(1);
  failed_ = !ok;
  channel_.reset();
  return ok;
}

bool ProgramSlot::StartAndRun(const OperationRequest& request, OperationReporter& reporter) {
  if (!Start(request, reporter)) return false;
  return Run(request, reporter);
}

}  // namespace brenvo
