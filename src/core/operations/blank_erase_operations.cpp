// Blank check (the scans program also runs first) and erase.
#include "core/operations/operation_run.h"

namespace brenvo::operation_run {

// The callback returns true even for a block that is not blank: a failure travels through Stop(),
// and the result is taken from stopped() once ReadCodeBlocks() is back.
bool Run::ScanCode(OperationTextId step_text) {
  std::string message;
  const CompareSetup setup = Setup();
  r_.SetProgressRange(0, CodeProgressRange(chip_, Reserved()));
  r_.SetProgressStep(ReadBlockSize());
  ReadCodeBlocks(step_text, false, [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    if (!ScanBlank(setup, bytes, AreaKind::kCode, offset, message, r_)) Stop(message, false);
    return true;
  });
  return !stopped();
}

bool Run::ScanData() {
  std::string message;
  const CompareSetup setup = Setup();
  // The progress step is capped at the size of the data area, so a small chip cannot step past its
  // range: with 256-byte blocks and 128 bytes of data the step is 128. The reads below still use
  // the full block size.
  const std::uint32_t m = std::min(ReadBlockSize(), chip_.data_size);
  r_.SetProgressRange(0, chip_.data_size);
  r_.SetProgressStep(m);
  ReadDataBlocks(texts::kBlankCheckingData, ReadBlockSize(),
                 [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
                   if (!ScanBlank(setup, bytes, AreaKind::kData, offset, message, r_)) Stop(message, false);
                   return true;
                 });
  return !stopped();
}

bool Run::ScanExtra(bool reopen_first) {
  if (reopen_first && !Reopen()) return false;
  std::string message;
  const CompareSetup setup = Setup();
  r_.SetProgressRange(0, chip_.extra_size);
  r_.SetProgressStep(64);
  // Each request asks for a full 64 bytes, also for the last row. With an extra_size of 100 the
  // offsets are 0 and 64, and the second pass compares only 100 - 64 = 36 bytes, so bytes past the
  // end of the area cannot fail the check.
  for (std::uint32_t offset = 0; offset < chip_.extra_size && !stopped(); offset += 64) {
    r_.StepProgress();
    const int got = Exchange(EncodeReadUserRow(Cmd(), offset, 64), 64);
    if (got < 0) {
      StopTransfer(texts::kBlankCheckingUserRow);
      return false;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(got), chip_.extra_size - offset);
    if (!ScanBlank(setup, Reply(static_cast<int>(n)), AreaKind::kExtra, offset, message, r_)) {
      Stop(message, false);
      return false;
    }
  }
  return true;
}

bool Run::ScanUserId() {
  std::span<const std::uint8_t> payload;
  if (!ReadRegister(EncodeReadUserId(Cmd()), kRegisterReplySize, texts::kBlankCheckingUserId, payload))
    return false;
  std::string message;
  // At most 32 bytes are compared. The minimum also keeps first() within a shorter payload, since
  // a span may not be asked for more than it holds.
  if (!ScanBlank(Setup(), payload.first(std::min<std::size_t>(payload.size(), 32)), AreaKind::kUserId, 0,
                 message, r_)) {
    Stop(message, false);
    return false;
  }
  return true;
}

// Runs the requested areas in the order code, data, extra, user ID. Each later area is skipped
// once the run has stopped, so the message shown at the end belongs to the stop that ended the
// scan. An area's elapsed time is logged only when its scan succeeded.
void Run::BlankCheck() {
  Clock::time_point t;
  if (req_.areas.code) {
    Status(T(texts::kBlankCheckingCode));
    t = Clock::now();
    if (ScanCode(texts::kBlankCheckingCode)) {
      r_.SetProgressPosition(0);
      LogElapsed(steplog::kCheckCodeEmpty, t);
      Reopen();
    }
  }
  if (!stopped() && req_.areas.data && chip_.data_size != 0) {
    Status(T(texts::kBlankCheckingData));
    t = Clock::now();
    if (ScanData()) LogElapsed(steplog::kCheckDataEmpty, t);
  }
  if (!stopped() && req_.areas.extra && chip_.extra_size != 0) {
    Status(T(texts::kBlankCheckingUserRow));
    t = Clock::now();
    if (ScanExtra(false)) LogElapsed(steplog::kCheckUserRowEmpty, t);
  }
  if (!stopped() && req_.areas.user_id) {
    Status(T(texts::kBlankCheckingUserId));
    t = Clock::now();
    if (ScanUserId()) LogElapsed(steplog::kCheckUserIdEmpty, t);
  }
  r_.SetProgressPosition(0);
  // The transaction is closed on both paths, before the outcome is shown.
  CloseTransaction(ch_, true);
  if (stopped()) {
    r_.Beep();
    Status(stop_message_);
  } else {
    Status(T(texts::kDeviceBlank));
  }
}

// The whole erase is a single exchange, so its wait is kLongReplyTimeoutMs. Only the low 16 bits
// of ConfigWriteCount go into the command.
void Run::Erase() {
  Status(T(texts::kErasing));
  const Clock::time_point t = Clock::now();
  r_.SetProgressRange(0, 100);
  r_.SetProgressStep(1);
  r_.SetProgressPosition(0);
  const int got = Exchange(EncodeEraseChip(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigWriteCount)),
                           32, kLongReplyTimeoutMs);
  // Timed stepping ends before the bar is set to 100, so that no later step moves it off the final
  // position.
  r_.StopTimedStepping();
  r_.SetProgressPosition(100);
  CloseTransaction(ch_);
  if (got < 0) {
    // A failed erase is reported as a failure, not only in its text.
    state_.StopFlag = true;
    Status(T(kDeviceNotAvailableText));
  } else {
    Status(T(texts::kEraseOk));
  }
  // Unlike the blank check, the time is logged after a failed erase too.
  LogTime(steplog::kEraseChipTime, t);
}

}  // namespace brenvo::operation_run
