#include "core/operations/chip_operations.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/common/little_endian.h"
#include "core/common/text.h"
#include "core/config/config_defaults.h"
#include "core/operations/chip_id.h"
#include "core/operations/compare.h"
#include "core/operations/operation_run.h"
#include "core/serials/serial_program_steps.h"
#include "core/testers/logic/logic_tester.h"
#include "core/testers/sram/sram_test.h"
#include "core/workbench.h"

namespace brenvo {

namespace operation_run {

bool Run::ReadRegister(std::size_t command_length, std::size_t reply_length, OperationTextId step_text,
                       std::span<const std::uint8_t>& payload) {
  const int got = Exchange(command_length, reply_length);
  if (got < static_cast<int>(kRegisterPayloadOffset)) {
    StopTransfer(step_text);
    return false;
  }
  payload = Reply(got).subspan(kRegisterPayloadOffset);
  return true;
}

}  // namespace operation_run

namespace {

using namespace operation_run;

bool IsProgrammable(const SelectedChip& chip) { return chip.protocol != 0 && !IsTestOnlyProtocol(chip.protocol); }

// While an operation runs, a failed slot-1 read is the operation's to report:
// its reporter shows "Read Error Code:(%d)!" (the dialog does so from the
// user-interface thread), after the exchange has let go of the slot, and the
// shell's notifier is never called from the worker.
class ReadErrorsToReporter final : public Notifier {
 public:
  ReadErrorsToReporter(ProgrammerChannel& ch, OperationReporter& reporter)
      : ch_(ch), reporter_(reporter), previous_(ch.read_errors()) {
    if (ch_.slot_one()) ch_.ReportReadErrorsTo(this);  // explicit slots stay silent
  }
  ~ReadErrorsToReporter() override { ch_.ReportReadErrorsTo(previous_); }
  ReadErrorsToReporter(const ReadErrorsToReporter&) = delete;
  ReadErrorsToReporter& operator=(const ReadErrorsToReporter&) = delete;
  void ShowMessage(std::string_view text) override { reporter_.ShowMessage(text); }

 private:
  ProgrammerChannel& ch_;
  OperationReporter& reporter_;
  Notifier* previous_;
};

}  // namespace

AreaChoices OfferedAreas(const SelectedChip& chip) {
  AreaChoices a;
  if (chip.protocol == 0) return a;
  a.code = true;
  a.data = chip.data_size != 0;
  a.extra = (chip.flags & chip_flags::kExtraArea) != 0;
  a.config = (chip.flags & chip_flags::kConfigArea) != 0;
  a.user_id = (chip.flags & chip_flags::kUserIdArea) != 0;
  a.lock = (chip.flags & chip_flags::kLockArea) != 0;
  a.calibration = (chip.flags & chip_flags::kCalibrationForLibrary) != 0;
  return a;
}

AreaChoices DefaultAreas(OperationCode code, const SelectedChip& chip) {
  AreaChoices a = OfferedAreas(chip);
  switch (code) {
    case OperationCode::kRead:
    case OperationCode::kVerify:
      a.calibration = false;
      if (chip.flags & chip_flags::kNoLockReadBack) a.lock = false;
      if (chip.flags & chip_flags::kNoConfigReadBack) a.config = false;
      if (chip.flags & chip_flags::kNoExtraReadBack) a.extra = false;
      break;
    case OperationCode::kBlankCheck:
      if (chip.flags & chip_flags::kNoExtraReadBack) a.extra = false;
      a.calibration = false;
      a.config = false;
      a.lock = false;
      break;
    case OperationCode::kErase:
      a = AreaChoices{};
      break;
    case OperationCode::kProgram:
    case OperationCode::kTest:
      break;
  }
  return a;
}

void SetWholeRange(const SelectedChip& chip, OperationOptions& options) {
  options.range_start = 0;
  const std::uint32_t units = chip.DisplayUnit() == 1 ? chip.code_size / 2 : chip.code_size;
  options.range_end = units == 0 ? 0 : units - 1;
}

ChipIdCheck ReadAndCheckChipId(ProgrammerChannel& ch, const SelectedChip& chip, std::int32_t language_flag,
                               bool short_forms) {
  ChipIdCheck check;
  int got = -1;
  {
    auto lock = ch.Lock();
    if (ch.Send(EncodeReadChipId(ch.command()))) got = ch.Read(kChipIdReplySize, kReplyTimeoutMs);
  }
  if (got < 1) return check;
  check.answered = true;
  check.verdict = EvaluateChipId(std::span<const std::uint8_t>(ch.reply().data(), static_cast<std::size_t>(got)),
                                 chip, Pic14IdWidth(chip.param_d), language_flag, short_forms);
  return check;
}

void ReadCalibrationBytes(ProgrammerChannel& ch, const SelectedChip& chip, std::span<std::uint8_t, 64> rc_calib) {
  auto lock = ch.Lock();
  const int count = AvrCalibrationByteCount(chip.param_d);
  if (!ch.Send(EncodeReadSpecial(ch.command(), static_cast<std::uint16_t>(count)))) return;
  const int got = ch.Read(64, kReplyTimeoutMs);
  if (got > 0) std::copy_n(ch.reply().begin(), std::min(got, 64), rc_calib.begin());
}

bool StartOperation(Workbench& wb, ProgrammerChannel& ch, const OperationRequest& request, OperationReporter& reporter,
                    OperationState& state) {
  const std::int32_t lang = wb.LanguageFlag;
  const SelectedChip& chip = wb.chip;
  ReadErrorsToReporter read_errors(ch, reporter);
  state.StopFlag = false;
  state.differences = 0;
  reporter.ClearLog();
  reporter.SetProgressPosition(0);
  const auto fail = [&](const std::string& text, bool beep) {
    state.StopFlag = true;
    state.status = text;
    reporter.SetStatus(text, true);
    if (beep) reporter.Beep();
    return false;
  };
  if (!wb.programmers.IsOpen(ch.slot())) return fail(Pick(kDeviceNotAvailableText, lang), true);
  if ((wb.InterfaceByte & kInterfaceIcspBit) != 0 && wb.identity.model == kModelDanvik) return fail(Pick(kIcspLimitedText, lang), true);
  if (!ProgrammerReachesWholeChip(wb.identity.model, chip))
    return fail(Pick(kChipTooLargeForProgrammerText, lang), true);
  if (request.code != OperationCode::kTest && !IsProgrammable(chip)) {
    return fail(Pick(kDeviceNotAvailableText, lang), true);
  }
  // A chip whose areas the buffers do not hold (a record changed after the
  // buffers were made for another) is never run: every transfer would reach
  // past them.
  if (!BuffersCanHold(chip) || AreaBuffer(wb.buffers, wb.chip, kAreaCode).length != chip.code_size) {
    return fail(BuffersCannotHoldMessage(chip, lang) + Pick(kOperationNotStarted, lang), true);
  }

  StepResult open = OpenChip(ch, chip, wb.InterfaceByte);
  if (open.result != kChipReady) return fail(open.message, open.beep);

  if (request.options.check_id && chip.id_length > 0) {
    const ChipIdCheck check = ReadAndCheckChipId(ch, chip, lang);
    for (const std::string& line : check.verdict.log) reporter.Log(line);
    if (!check.verdict.match) {
      CloseTransaction(ch);
      return fail(OperationText(texts::kChipIdMismatch, lang), true);
    }
    const StepResult reopen = ReopenChip(ch, chip, wb.InterfaceByte);
    if (reopen.result != kChipReady) return fail(reopen.message, reopen.beep);
  }

  if (request.areas.calibration && (chip.flags & chip_flags::kCalibrationForLibrary) != 0 &&
      request.code == OperationCode::kProgram) {
    ReadCalibrationBytes(ch, chip, wb.config_block.rc_calib());
    const StepResult reopen = ReopenChip(ch, chip, wb.InterfaceByte);
    if (reopen.result != kChipReady) return fail(reopen.message, reopen.beep);
  }

  if (request.code == OperationCode::kProgram && chip.DisplayUnit() != 2) {
    const std::uint32_t sum = ComputeBufferSum(wb.buffers, wb.chip);
    if (sum != wb.buffers.BufferSum) {
      CloseTransaction(ch);
      state.StopFlag = true;
      reporter.ShowMessage(OperationText(texts::kChecksumMismatch, lang));
      return false;
    }
    wb.buffers.BufferSum = sum;
    if (request.options.auto_serial && !PrepareProgramSerial(wb, reporter, state.serial)) {
      CloseTransaction(ch);
      state.StopFlag = true;
      return false;
    }
    if (chip.config_kind == config_kind::kAvrFuses) {
      const std::uint8_t target = wb.config_block.calib_target();
      const std::uint32_t address = wb.config_block.calib_address();
      if (target == 1 || target == 2) {
        const std::span<std::uint8_t> area =
            AreaBuffer(wb.buffers, wb.chip, target == 1 ? kAreaCode : kAreaData).bytes();
        if (address >= area.size()) {
          CloseTransaction(ch);
          state.StopFlag = true;
          reporter.ShowMessage(OperationText(texts::kCalibrationOutOfArea, lang));
          return false;
        }
        area[address] = wb.config_block.calib_value();
        wb.buffers.BufferSum = ComputeBufferSum(wb.buffers, wb.chip);
      }
    }
  }
  if (request.code == OperationCode::kErase) {
    reporter.StartTimedStepping(std::chrono::milliseconds(100));
  }
  return true;
}

void RunOperationWorker(Workbench& wb, ProgrammerChannel& ch, const OperationRequest& request,
                        OperationReporter& reporter, OperationState& state) {
  ReadErrorsToReporter read_errors(ch, reporter);
  Run run(wb, ch, request, reporter, state);
  const bool fuse_map = IsFuseMap(wb.chip);
  switch (request.code) {
    case OperationCode::kRead: fuse_map ? run.FuseRead() : run.Read(); break;
    case OperationCode::kProgram: fuse_map ? run.FuseProgram() : run.Program(); break;
    case OperationCode::kBlankCheck: fuse_map ? run.FuseVerify(true) : run.BlankCheck(); break;
    case OperationCode::kVerify: fuse_map ? run.FuseVerify(false) : run.Verify(); break;
    case OperationCode::kErase: run.Erase(); break;
    case OperationCode::kTest:
      if (IsTestOnlyProtocol(wb.chip.protocol)) {
        RunSramTest(wb, ch, request, reporter, state);
        break;
      }
      if (wb.chip.chip_type == kChipTypeLogic) {
        RunLogicTest(wb, ch, reporter, state);
        break;
      }
      CloseTransaction(ch);
      state.StopFlag = true;
      state.status = Pick(kNoTestText, wb.LanguageFlag);
      reporter.SetStatus(state.status, true);
      break;
  }
}

ReadIdResult ReadChipIdCommand(Workbench& wb, ProgrammerChannel& ch) {
  ReadIdResult result;
  const std::int32_t lang = wb.LanguageFlag;
  if (!wb.programmers.IsOpen(ch.slot())) {
    result.message = Pick(kDeviceNotAvailableText, lang);
    return result;
  }
  if ((wb.InterfaceByte & kInterfaceIcspBit) != 0 && wb.identity.model == kModelDanvik) {
    result.message = Pick(kIcspLimitedText, lang);
    return result;
  }
  const StepResult open = OpenChip(ch, wb.chip, wb.InterfaceByte);
  if (open.result != kChipReady) {
    result.message = open.message;
    return result;
  }
  int got = -1;
  {
    auto lock = ch.Lock();
    if (ch.Send(EncodeReadChipId(ch.command()))) got = ch.Read(wb.chip.ReadBlock(), kReplyTimeoutMs);
  }
  CloseTransaction(ch);
  if (got < 1) {
    result.message = Pick(kDeviceNotAvailableText, lang);
    return result;
  }
  result.ok = true;
  if (auto text = FormatReadIdDisplay(std::span<const std::uint8_t>(ch.reply().data(), static_cast<std::size_t>(got)),
                                      Pic14IdWidth(wb.chip.param_d))) {
    result.display = *text;
  }
  return result;
}

}  // namespace brenvo
