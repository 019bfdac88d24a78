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
#include "core/serials/serial_program_steps.h"
#include "core/testers/logic/logic_tester.h"
#include "core/testers/sram/sram_test.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

using Clock = std::chrono::steady_clock;

// A transfer that failed (no reply, a short register reply): the operation
// ends as stopped and says which step failed, instead of reporting success.
constexpr Bilingual kTransferFailed{"传输失败：%s", "Transfer failed: %s"};
// A stop asked for from outside (Ctrl+C in brenvo-cli): the step it ended in.
constexpr Bilingual kInterrupted{"已中断：%s", "Interrupted: %s"};

constexpr Bilingual kClosingTransaction{"结束编程事务", "Closing the transaction"};

constexpr Bilingual kReadStopped{"读取停止！", "Read Stpped!"};
constexpr Bilingual kReadFinished{"读取完成！", "Read Finished!"};
constexpr Bilingual kProgramSuccessful{"编程成功！ ", "Programming Successful! "};
constexpr Bilingual kProgramStopped{"编程停止！ ", "Programming Stopped! "};
constexpr Bilingual kVerifyFinished{"校验完成！", "Verify Finished!"};
constexpr Bilingual kOperationNotStarted{"，操作未开始。", "; the operation is not started."};

bool IsFuseMap(const SelectedChip& chip) { return chip.DisplayUnit() == 2; }
bool IsWordDisplay(const SelectedChip& chip) { return chip.DisplayUnit() == 1; }

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// One run of one operation: the chip, the channel, the reporter and the stop state.
class Run {
 public:
  Run(Workbench& wb, ProgrammerChannel& ch, const OperationRequest& request, OperationReporter& reporter,
      OperationState& state)
      : wb_(wb), ch_(ch), req_(request), r_(reporter), state_(state), chip_(wb.chip), lang_(wb.LanguageFlag) {}

  void Read();
  void Program();
  void Verify();
  void BlankCheck();
  void Erase();
  void FuseRead();
  void FuseProgram();
  void FuseVerify(bool blank_check);

 private:
  const char* T(OperationTextId id) const { return OperationText(id, lang_); }
  const char* T(const Bilingual& text) const { return Pick(text, lang_); }

  void Status(const std::string& text) {
    if (!state_.StopFlag) step_ = text;
    state_.status = text;
    r_.SetStatus(text, state_.StopFlag);
  }
  void Stop(const std::string& message, bool beep = true) {
    state_.StopFlag = true;
    stop_message_ = message;
    if (beep) r_.Beep();
  }
  // Also where a stop asked for from outside takes effect: every block loop
  // looks here after each block, every step before it starts.
  bool stopped() {
    if (!state_.StopFlag && req_.stop_requested != nullptr && req_.stop_requested->load()) {
      Stop(Format(T(kInterrupted), step_.c_str()), false);
    }
    return state_.StopFlag;
  }
  void StopTransfer(OperationTextId step_text) { Stop(Format(T(kTransferFailed), T(step_text))); }
  // Ends a writing operation; a close that was not confirmed fails it.
  void CloseAfterWrite() {
    if (stopped()) {
      CloseTransaction(ch_);
    } else if (!CloseTransactionConfirmed(ch_)) {
      Stop(Format(T(kTransferFailed), T(kClosingTransaction)));
    }
  }

  void LogTime(const char* lead, Clock::time_point since) { r_.Log(Format("%s%dms", lead, ElapsedMs(since))); }
  void LogElapsed(const char* lead, Clock::time_point since) {
    r_.Log(std::string(lead) + Format("......Elapsed time: %dms", ElapsedMs(since)));
  }

  // One exchange: send `length` command bytes, then read a reply of up to
  // `reply_length` bytes (none when 0). Returns the bytes read, 0 for a
  // command without reply, -1 on failure.
  int Exchange(std::size_t length, std::size_t reply_length, std::uint32_t timeout = kReplyTimeoutMs) {
    auto lock = ch_.Lock();
    if (!ch_.Send(length)) return -1;
    if (reply_length == 0) return 0;
    return ch_.Read(reply_length, timeout);
  }
  std::span<std::uint8_t> Cmd() { return ch_.command(); }
  std::span<const std::uint8_t> Reply(int n) const {
    return std::span<const std::uint8_t>(ch_.reply().data(), static_cast<std::size_t>(std::max(n, 0)));
  }

  bool Reopen() {
    const StepResult res = ReopenChip(ch_, chip_, wb_.InterfaceByte);
    if (res.result == kChipReady) return true;
    Stop(res.message, true);
    return false;
  }
  bool Poll() {
    const PollResult res = PollStatus(ch_, chip_);
    if (res.proceed) return true;
    Stop(res.message, true);
    return false;
  }
  void ChipReset() {
    r_.SetProgressPosition(0);
    r_.SetProgressRange(0, 2);
    r_.SetProgressPosition(1);
    Status(T(kChipResetText));
    Reopen();
    r_.SetProgressPosition(0);
  }

  // The areas as far as the chip uses them and the buffers hold them: every
  // offset from a transfer goes through Window or CopyInto.
  std::span<std::uint8_t> Code() { return AreaBuffer(wb_, kAreaCode).bytes(); }
  std::span<std::uint8_t> Data() { return AreaBuffer(wb_, kAreaData).bytes(); }
  std::span<std::uint8_t> Extra() { return AreaBuffer(wb_, kAreaExtra).bytes(); }
  std::span<std::uint8_t> Marks(int area) { return AreaBuffer(wb_, area).mark_bytes(); }
  ReservedRange Reserved() const { return {wb_.config.ReservedStart, wb_.config.ReservedEnd}; }
  CompareSetup Setup() const { return {chip_, wb_.config, lang_}; }
  std::uint32_t ReadBlockSize() const { return chip_.ReadBlock(); }

  // Reads the code area block by block into `sink(offset, bytes)`, which
  // returns false to end the loop; polls the status after blocks 0, 20, 40 ...
  // when `poll`. False once stopped or ended.
  template <class Sink>
  bool ReadCodeBlocks(OperationTextId step_text, bool poll, Sink&& sink);
  // Reads the data area in blocks of min(n, data_size), the tail included.
  template <class Sink>
  bool ReadDataBlocks(OperationTextId step_text, std::uint32_t n, Sink&& sink);
  // Reads one register reply (configuration, user ID, lock); the payload, or
  // nothing (and stopped) when fewer than 7 bytes came back.
  bool ReadRegister(std::size_t command_length, std::size_t reply_length, OperationTextId step_text,
                    std::span<const std::uint8_t>& payload);

  bool EraseForProgram();
  bool BlankCheckForProgram();
  bool ScanCode(OperationTextId step_text);
  bool ScanData();
  bool ScanExtra(bool reopen_first);
  bool ScanUserId();

  void ProgramCode();
  void ProgramData();
  void ProgramExtra();
  void ProgramUserId();
  void ProgramConfig();
  void ProgramLock();

  Workbench& wb_;
  ProgrammerChannel& ch_;
  const OperationRequest& req_;
  OperationReporter& r_;
  OperationState& state_;
  const SelectedChip& chip_;
  std::int32_t lang_;
  std::string stop_message_;
  std::string step_;  // the status text of the step now running
};

template <class Sink>
bool Run::ReadCodeBlocks(OperationTextId step_text, bool poll, Sink&& sink) {
  const std::uint32_t n = ReadBlockSize();
  for (const TransferBlock& block : CodeBlocks(chip_, n, Reserved())) {
    r_.StepProgress();
    const int got = Exchange(EncodeReadCode(Cmd(), block.address, static_cast<std::uint16_t>(block.length)), n);
    if (got < static_cast<int>(block.length)) {
      StopTransfer(step_text);
      return false;
    }
    if (!sink(block.offset, Reply(static_cast<int>(block.length))) || stopped()) return false;
    if (poll && !block.remainder && PollsAfter(block.index) && !Poll()) return false;
  }
  return true;
}

template <class Sink>
bool Run::ReadDataBlocks(OperationTextId step_text, std::uint32_t n, Sink&& sink) {
  const std::uint32_t size = chip_.data_size;
  const std::uint32_t m = std::min(n, size);
  if (m == 0) return true;
  for (std::uint32_t offset = 0; offset < size; offset += m) {
    const std::uint32_t length = std::min(m, size - offset);
    r_.StepProgress();
    const int got = Exchange(EncodeReadData(Cmd(), DataAddress(chip_, offset), static_cast<std::uint16_t>(length)),
                             length);
    if (got < static_cast<int>(length)) {
      StopTransfer(step_text);
      return false;
    }
    if (!sink(offset, Reply(static_cast<int>(length))) || stopped()) return false;
  }
  return true;
}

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

// ---------------------------------------------------------------- Read

void Run::Read() {
  Clock::time_point t;
  if (req_.areas.code) {
    Status(T(texts::kReadingCode));
    t = Clock::now();
    wb_.buffers.CodeMarks.Fill(0, wb_.buffers.CodeFillLength, 0);
    r_.SetProgressRange(0, CodeProgressRange(chip_, Reserved()));
    r_.SetProgressStep(ReadBlockSize());
    const bool ok = ReadCodeBlocks(texts::kReadingCode, true,
                                   [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
                                     CopyInto(Code(), offset, bytes);
                                     return true;
                                   });
    if (ok) {
      r_.SetProgressPosition(0);
      LogTime("Read Code...Time: ", t);
      Reopen();
    }
  }
  if (!stopped() && req_.areas.data && chip_.data_size != 0) {
    Status(T(texts::kReadingData));
    t = Clock::now();
    std::fill_n(wb_.buffers.DataMarks.data(), kFixedAreaSize, 0);
    const std::uint32_t m = std::min(ReadBlockSize(), chip_.data_size);
    r_.SetProgressRange(0, chip_.data_size);
    r_.SetProgressStep(m);
    if (ReadDataBlocks(texts::kReadingData, ReadBlockSize(),
                       [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
                         CopyInto(Data(), offset, bytes);
                         return true;
                       })) {
      r_.SetProgressPosition(0);
      LogTime("Read Data...Time: ", t);
    }
  }
  std::span<const std::uint8_t> payload;
  if (!stopped() && req_.areas.config) {
    Status(T(texts::kReadingConfig));
    t = Clock::now();
    if (ReadRegister(EncodeReadConfig(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigUnitCount), chip_.code_size),
                     kRegisterReplySize, texts::kReadingConfig, payload)) {
      // The payload goes to the start of the configuration block.
      std::copy_n(payload.begin(), std::min(payload.size(), kConfigBlockSize), wb_.config_block.bytes.begin());
      LogTime("Read Cfg...Time: ", t);
    }
  }
  if (!stopped() && req_.areas.user_id) {
    Status(T(texts::kReadingUserId));
    t = Clock::now();
    if (ReadRegister(EncodeReadUserId(Cmd()), kRegisterReplySize, texts::kReadingUserId, payload)) {
      std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 32), wb_.config_block.user_id().begin());
      LogElapsed("Read USER ID ......", t);
    }
  }
  if (!stopped() && req_.areas.lock) {
    Status(T(texts::kReadingLock));
    t = Clock::now();
    if (ReadRegister(EncodeReadLock(Cmd()), kRegisterReplySize, texts::kReadingLock, payload)) {
      std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 32), wb_.config_block.lock().begin());
      LogElapsed("Read Lock bits ......", t);
    }
  }
  if (!stopped() && req_.areas.extra && chip_.extra_size != 0) {
    Status(T(texts::kReadingUserRow));
    t = Clock::now();
    std::fill_n(wb_.buffers.ExtraMarks.data(), kFixedAreaSize, 0);
    const int got = Exchange(EncodeReadUserRow(Cmd(), 0, 64), 64);
    if (got < 0) {
      StopTransfer(texts::kReadingUserRow);
    } else {
      CopyInto(Extra(), 0, Reply(got));
      LogElapsed("Read User row ......", t);
    }
  }
  CloseTransaction(ch_);
  r_.SetProgressPosition(0);
  if (stopped()) {
    Status(stop_message_);
    r_.Log(T(kReadStopped));
  } else {
    Status(T(texts::kReadOk));
    r_.Log(T(kReadFinished));
  }
  r_.RefreshBufferView();
  r_.ConfigChanged();
}

// ---------------------------------------------------------------- blank checks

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
  if (!ReadRegister(EncodeReadUserId(Cmd()), kRegisterReplySize, texts::kBlankCheckingUserId, payload)) return false;
  std::string message;
  if (!ScanBlank(Setup(), payload.first(std::min<std::size_t>(payload.size(), 32)), AreaKind::kUserId, 0, message,
                 r_)) {
    Stop(message, false);
    return false;
  }
  return true;
}

void Run::BlankCheck() {
  Clock::time_point t;
  if (req_.areas.code) {
    Status(T(texts::kBlankCheckingCode));
    t = Clock::now();
    if (ScanCode(texts::kBlankCheckingCode)) {
      r_.SetProgressPosition(0);
      LogElapsed("Check CODE MEMORY empty......", t);
      Reopen();
    }
  }
  if (!stopped() && req_.areas.data && chip_.data_size != 0) {
    Status(T(texts::kBlankCheckingData));
    t = Clock::now();
    if (ScanData()) LogElapsed("Check Data MEMORY empty......", t);
  }
  if (!stopped() && req_.areas.extra && chip_.extra_size != 0) {
    Status(T(texts::kBlankCheckingUserRow));
    t = Clock::now();
    if (ScanExtra(false)) LogElapsed("Check User Row empty......", t);
  }
  if (!stopped() && req_.areas.user_id) {
    Status(T(texts::kBlankCheckingUserId));
    t = Clock::now();
    if (ScanUserId()) LogElapsed("Check USER ID empty......", t);
  }
  r_.SetProgressPosition(0);
  CloseTransaction(ch_, true);
  if (stopped()) {
    r_.Beep();
    Status(stop_message_);
  } else {
    Status(T(texts::kDeviceBlank));
  }
}

// ---------------------------------------------------------------- Verify

void Run::Verify() {
  const CompareSetup setup = Setup();
  MismatchChoice choice = MismatchChoice::kNone;
  std::uint32_t& count = state_.differences;
  count = 0;
  bool user_stop = false;
  Clock::time_point t;
  const auto compare = [&](std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> chip_bytes,
                           AreaKind kind, std::uint32_t offset, std::span<std::uint8_t> marks) {
    if (CompareAll(setup, buffer, chip_bytes, kind, offset, marks, count, choice, r_) == MismatchChoice::kStop) {
      user_stop = true;
    }
  };
  if (req_.areas.code) {
    Status(T(texts::kVerifyingCode));
    t = Clock::now();
    r_.SetProgressRange(0, CodeProgressRange(chip_, Reserved()));
    r_.SetProgressStep(ReadBlockSize());
    const std::span<std::uint8_t> marks = Marks(kAreaCode);
    ReadCodeBlocks(texts::kVerifyingCode, false,
                   [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
                     compare(Window(Code(), offset, bytes.size()), bytes, AreaKind::kCode, offset, marks);
                     return !user_stop;  // a stop by the user ends the comparisons; the count is the result
                   });
    if (!stopped() && !user_stop) {
      LogTime("Verify Code...Time: ", t);
      ChipReset();
    }
  }
  std::span<const std::uint8_t> payload;
  if (!stopped() && !user_stop && req_.areas.data && chip_.data_size != 0) {
    Status(T(texts::kVerifyingData));
    t = Clock::now();
    const std::uint32_t m = std::min(ReadBlockSize(), chip_.data_size);
    r_.SetProgressRange(0, chip_.data_size);
    r_.SetProgressStep(m);
    const std::span<std::uint8_t> marks = Marks(kAreaData);
    ReadDataBlocks(texts::kVerifyingData, ReadBlockSize(),
                   [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
                     compare(Window(Data(), offset, bytes.size()), bytes, AreaKind::kData, offset, marks);
                     return !user_stop;
                   });
    if (!stopped() && !user_stop) {
      LogTime("Verify Data...Time: ", t);
      r_.SetProgressPosition(0);
    }
  }
  if (!stopped() && !user_stop && req_.areas.extra && chip_.extra_size != 0) {
    std::fill_n(wb_.buffers.ExtraMarks.data(), kFixedAreaSize, 0);
    Status(T(texts::kVerifyingUserRow));
    t = Clock::now();
    const std::span<std::uint8_t> marks = Marks(kAreaExtra);
    // The whole extra area, 64 bytes per transfer.
    for (std::uint32_t offset = 0; offset < chip_.extra_size && !user_stop && !stopped(); offset += 64) {
      const int got = Exchange(EncodeReadUserRow(Cmd(), offset, 64), 64);
      if (got < 0) {
        StopTransfer(texts::kVerifyingUserRow);
        break;
      }
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(got), chip_.extra_size - offset);
      compare(Window(Extra(), offset, n), Reply(static_cast<int>(n)), AreaKind::kExtra, offset, marks);
    }
    if (!stopped() && !user_stop) LogElapsed("Verify User row ......", t);
  }
  if (!stopped() && !user_stop && req_.areas.config) {
    Status(T(texts::kVerifyingConfig));
    t = Clock::now();
    if (ReadRegister(
            EncodeReadConfig(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigWriteCount), chip_.code_size),
            kRegisterReplySize, texts::kVerifyingConfig, payload)) {
      const auto config = wb_.config_block.config();
      const std::size_t n = std::min(payload.size(), config.size());
      compare(std::span<const std::uint8_t>(config.data(), n), payload.first(n), AreaKind::kConfig, 0, {});
      if (!user_stop) LogTime("Verify Cfg...Time: ", t);
    }
  }
  if (!stopped() && !user_stop && req_.areas.user_id) {
    Status(T(texts::kVerifyingUserId));
    t = Clock::now();
    if (ReadRegister(EncodeReadUserId(Cmd()), kRegisterReplySize, texts::kVerifyingUserId, payload)) {
      const auto user_id = wb_.config_block.user_id();
      const std::size_t n = std::min(payload.size(), user_id.size());
      compare(std::span<const std::uint8_t>(user_id.data(), n), payload.first(n), AreaKind::kUserId, 0, {});
      if (!user_stop) LogElapsed("Verify USER ID ......", t);
    }
  }
  if (!stopped() && !user_stop && req_.areas.lock) {
    Status(T(texts::kVerifyingLock));
    t = Clock::now();
    if (ReadRegister(EncodeReadLock(Cmd()), kRegisterReplySize, texts::kVerifyingLock, payload)) {
      const auto lock = wb_.config_block.lock();
      const std::size_t n = std::min(payload.size(), lock.size());
      compare(std::span<const std::uint8_t>(lock.data(), n), payload.first(n), AreaKind::kLock, 0, {});
      if (!user_stop) LogElapsed("Verify Lock bits ......", t);
    }
  }
  CloseTransaction(ch_, true);
  r_.SetProgressPosition(0);
  if (stopped()) {
    Status(stop_message_);
  } else if (count == 0) {
    Status(T(texts::kVerifyOk));
    r_.Log(T(kVerifyFinished));
  } else {
    state_.StopFlag = true;
    Status(Format("%s%d", T(texts::kVerifyDifferences), static_cast<int>(count)));
    r_.Beep();
  }
  r_.RefreshBufferView();
}

// ---------------------------------------------------------------- Erase

void Run::Erase() {
  Status(T(texts::kErasing));
  const Clock::time_point t = Clock::now();
  r_.SetProgressRange(0, 100);
  r_.SetProgressStep(1);
  r_.SetProgressPosition(0);
  const int got = Exchange(EncodeEraseChip(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigWriteCount)), 32,
                           kLongReplyTimeoutMs);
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
  LogTime("Erase chip..Time: ", t);
}

// ---------------------------------------------------------------- Program

bool Run::EraseForProgram() {
  Status(T(texts::kErasing));
  const Clock::time_point t = Clock::now();
  r_.SetProgressRange(0, 100);
  r_.SetProgressStep(1);
  r_.SetProgressPosition(0);
  r_.StartTimedStepping(std::chrono::milliseconds(100));
  const int got = Exchange(EncodeEraseChip(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigWriteCount)), 32,
                           kLongReplyTimeoutMs);
  r_.StopTimedStepping();
  r_.SetProgressPosition(100);
  if (got < 0) {
    StopTransfer(texts::kErasing);
    return false;
  }
  LogTime("Erase chip..Time: ", t);
  return Reopen();
}

bool Run::BlankCheckForProgram() {
  Clock::time_point t = Clock::now();
  Status(T(texts::kBlankCheckingCode));
  if (!ScanCode(texts::kBlankCheckingCode)) return false;
  LogElapsed("Check CODE MEMORY empty......", t);
  if (req_.areas.data && chip_.data_size != 0) {
    if (!Reopen()) return false;
    Status(T(texts::kBlankCheckingData));
    t = Clock::now();
    if (!ScanData()) return false;
    LogElapsed("Check Data MEMORY empty......", t);
  }
  if (req_.areas.extra && chip_.extra_size != 0 && (chip_.flags & chip_flags::kNoExtraReadBack) == 0) {
    Status(T(texts::kBlankCheckingUserRow));
    t = Clock::now();
    if (!ScanExtra(true)) return false;
    LogElapsed("Check User Row empty......", t);
  }
  if (req_.areas.user_id) {
    Status(T(texts::kBlankCheckingUserId));
    t = Clock::now();
    if (!ScanUserId()) return false;
    LogElapsed("Check USER ID empty......", t);
  }
  return Reopen();
}

void Run::ProgramCode() {
  Status(T(texts::kProgrammingCode));
  Clock::time_point t = Clock::now();
  const std::uint32_t p = chip_.write_block;
  const bool words = IsWordDisplay(chip_);
  const bool word_addressed = (chip_.flags & chip_flags::kWordAddressed) != 0;
  const std::uint32_t s = req_.options.range_start;
  const std::uint32_t e = std::max(req_.options.range_end, s);
  const std::uint64_t f64 = (static_cast<std::uint64_t>(e) - s + 1) * (words ? 2 : 1);
  // Every byte a page sends must lie inside the code buffer's capacity.
  const std::uint64_t first_byte = word_addressed ? 2ull * s : s;
  const std::uint64_t capacity = Code().size();
  const std::uint32_t count =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(f64, capacity > first_byte ? capacity - first_byte : 0));
  const ReservedRange reserved = Reserved();
  const bool has_reserved = (chip_.flags & chip_flags::kReservedRange) != 0 && reserved.start < reserved.end;
  r_.SetProgressRange(0, count + reserved.start - reserved.end);
  r_.SetProgressStep(p);
  if (p == 0) {
    StopTransfer(texts::kProgrammingCode);
    return;
  }
  const std::uint32_t pages = count / p;
  std::uint32_t h = 0;
  const auto data_start = [&](std::uint32_t page) -> std::uint64_t {
    return word_addressed ? static_cast<std::uint64_t>(p) * page + 2ull * s : s + static_cast<std::uint64_t>(p) * page;
  };
  for (; h < pages; ++h) {
    if (has_reserved && s + p * h == reserved.start) h = reserved.end / p;
    if (h >= pages) break;
    const std::uint64_t start = data_start(h);
    if (start + p > capacity) break;
    const std::span<const std::uint8_t> page = Window(Code(), start, p);
    if (req_.options.skip_ff &&
        std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; })) {
      r_.StepProgress();
      continue;
    }
    const std::uint32_t address = word_addressed ? static_cast<std::uint32_t>((static_cast<std::uint64_t>(p) * h + 2ull * s) / 2)
                                                 : static_cast<std::uint32_t>(start);
    r_.StepProgress();
    if (Exchange(EncodeWriteCode(Cmd(), address, page), 0) < 0) {
      StopTransfer(texts::kProgrammingCode);
      return;
    }
    if (PollsAfter(h) && !Poll()) return;
    if (stopped()) return;
  }
  const std::uint32_t rest = count % p;
  if (rest != 0) {
    const std::uint64_t start = data_start(pages);
    if (start + rest <= capacity) {
      const std::uint32_t address = word_addressed ? static_cast<std::uint32_t>(start / 2) : static_cast<std::uint32_t>(start);
      if (Exchange(EncodeWriteCode(Cmd(), address, Window(Code(), start, rest)), 0) < 0) {
        StopTransfer(texts::kProgrammingCode);
        return;
      }
    }
  }
  r_.SetProgressPosition(0);
  LogTime("Programme Code..Time: ", t);
  if (!Reopen()) return;
  if (req_.options.verify_after) {
    Status(T(texts::kVerifyingCode));
    t = Clock::now();
    std::string message;
    const CompareSetup setup = Setup();
    r_.SetProgressRange(0, CodeProgressRange(chip_, reserved));
    r_.SetProgressStep(ReadBlockSize());
    ReadCodeBlocks(texts::kVerifyingCode, false,
                   [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
                     if (!CompareFirst(setup, Window(Code(), offset, bytes.size()), bytes, AreaKind::kCode,
                                       offset, message, r_)) {
                       Stop(message, false);
                     }
                     return true;
                   });
    if (stopped()) return;
    LogTime("Verify Code...Time: ", t);
    r_.SetProgressPosition(0);
  }
  ChipReset();
}

void Run::ProgramData() {
  Status(T(texts::kProgrammingData));
  Clock::time_point t = Clock::now();
  const std::uint32_t size = chip_.data_size;
  const std::uint32_t m = std::min(chip_.write_block, size);
  if (m == 0) return;
  r_.SetProgressRange(0, size);
  r_.SetProgressStep(m);
  // Whole blocks, then the tail, so the last bytes are written too.
  for (std::uint32_t offset = 0; offset < size; offset += m) {
    const std::uint32_t length = std::min(m, size - offset);
    r_.StepProgress();
    if (Exchange(EncodeWriteData(Cmd(), DataAddress(chip_, offset), Window(Data(), offset, length)), 0) < 0) {
      StopTransfer(texts::kProgrammingData);
      return;
    }
    if (stopped()) return;
  }
  r_.SetProgressPosition(0);
  LogTime("Programme Data..Time: ", t);
  if (!req_.options.verify_after) return;
  if (!Reopen()) return;
  Status(T(texts::kVerifyingData));
  t = Clock::now();
  std::string message;
  const CompareSetup setup = Setup();
  r_.SetProgressRange(0, size);
  r_.SetProgressStep(std::min(ReadBlockSize(), size));
  ReadDataBlocks(texts::kVerifyingData, ReadBlockSize(),
                 [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) {
                   if (!CompareFirst(setup, Window(Data(), offset, bytes.size()), bytes, AreaKind::kData,
                                     offset, message, r_)) {
                     Stop(message, false);
                   }
                   return true;
                 });
  if (stopped()) return;
  LogTime("Verify Data...Time: ", t);
  r_.SetProgressPosition(0);
}

void Run::ProgramExtra() {
  Status(T(texts::kProgrammingUserRow));
  Clock::time_point t = Clock::now();
  const std::uint32_t size = std::min<std::uint32_t>(chip_.extra_size, kFixedAreaSize);
  r_.SetProgressRange(0, size);
  r_.SetProgressStep(32);
  for (std::uint32_t offset = 0; offset < size; offset += 32) {
    std::array<std::uint8_t, 32> row;
    row.fill(0xFF);
    const std::uint32_t length = std::min<std::uint32_t>(32, size - offset);
    const std::span<const std::uint8_t> part = Window(Extra(), offset, length);
    std::copy(part.begin(), part.end(), row.begin());
    const std::size_t n = EncodeWriteUserRow(Cmd(), offset, row);
    // A last, shorter row names its own length.
    StoreU16(&Cmd()[kCmdLength], static_cast<std::uint16_t>(length));
    r_.StepProgress();
    if (Exchange(n, 0) < 0) {
      StopTransfer(texts::kProgrammingUserRow);
      return;
    }
    if (stopped()) return;
  }
  LogElapsed("Programming User row......", t);
  if (!req_.options.verify_after || (chip_.flags & chip_flags::kNoExtraReadBack) != 0) return;
  Status(T(texts::kVerifyingUserRow));
  t = Clock::now();
  std::string message;
  const CompareSetup setup = Setup();
  for (std::uint32_t offset = 0; offset < size; offset += 64) {
    const int got = Exchange(EncodeReadUserRow(Cmd(), offset, 64), 64);
    if (got < 0) {
      StopTransfer(texts::kVerifyingUserRow);
      return;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(got), size - offset);
    if (!CompareFirst(setup, Window(Extra(), offset, n), Reply(static_cast<int>(n)), AreaKind::kExtra, offset,
                      message, r_)) {
      Stop(message, false);
      return;
    }
  }
  LogElapsed("Verify User row ......", t);
}

void Run::ProgramUserId() {
  Status(T(texts::kProgrammingUserId));
  Clock::time_point t = Clock::now();
  if (Exchange(EncodeWriteUserId(Cmd(), wb_.config_block.user_id()), 0) < 0) {
    StopTransfer(texts::kProgrammingUserId);
    return;
  }
  LogElapsed("Programming User ID......", t);
  if (!req_.options.verify_after) return;
  Status(T(texts::kVerifyingUserId));
  t = Clock::now();
  std::span<const std::uint8_t> payload;
  if (!ReadRegister(EncodeReadUserId(Cmd()), 39, texts::kVerifyingUserId, payload)) return;
  std::string message;
  const auto user_id = wb_.config_block.user_id();
  const std::size_t n = std::min(payload.size(), user_id.size());
  if (!CompareFirst(Setup(), std::span<const std::uint8_t>(user_id.data(), n), payload.first(n), AreaKind::kUserId, 0,
                    message, r_)) {
    Stop(message, false);
    return;
  }
  LogElapsed("Verify USER ID ......", t);
}

void Run::ProgramConfig() {
  Status(T(texts::kProgrammingConfig));
  Clock::time_point t = Clock::now();
  const auto count = static_cast<std::uint16_t>(wb_.config.ConfigWriteCount);
  if (Exchange(EncodeWriteConfig(Cmd(), count, chip_.code_size, wb_.config_block.config()), 0) < 0) {
    StopTransfer(texts::kProgrammingConfig);
    return;
  }
  LogTime("Programme Cfg..Time: ", t);
  if (!req_.options.verify_after || (chip_.flags & chip_flags::kNoConfigReadBack) != 0) return;
  Status(T(texts::kVerifyingConfig));
  t = Clock::now();
  std::span<const std::uint8_t> payload;
  if (!ReadRegister(EncodeReadConfig(Cmd(), count, chip_.code_size), kRegisterReplySize, texts::kVerifyingConfig, payload)) return;
  std::string message;
  const auto config = wb_.config_block.config();
  const std::size_t n = std::min(payload.size(), config.size());
  if (!CompareFirst(Setup(), std::span<const std::uint8_t>(config.data(), n), payload.first(n), AreaKind::kConfig, 0,
                    message, r_)) {
    Stop(message, false);
    return;
  }
  LogTime("Verify Cfg...Time: ", t);
}

void Run::ProgramLock() {
  Status(T(texts::kProgrammingLock));
  Clock::time_point t = Clock::now();
  if (Exchange(EncodeWriteLock(Cmd(), wb_.config_block.lock().first(3)), 0) < 0) {
    StopTransfer(texts::kProgrammingLock);
    return;
  }
  LogElapsed("Programming Lock bits......", t);
  if (!req_.options.verify_after || (chip_.flags & chip_flags::kNoLockReadBack) != 0) return;
  Status(T(texts::kVerifyingLock));
  t = Clock::now();
  std::span<const std::uint8_t> payload;
  if (!ReadRegister(EncodeReadLock(Cmd()), kRegisterReplySize, texts::kVerifyingLock, payload)) return;
  std::string message;
  const auto lock = wb_.config_block.lock();
  const std::size_t n = std::min(payload.size(), lock.size());
  if (!CompareFirst(Setup(), std::span<const std::uint8_t>(lock.data(), n), payload.first(n), AreaKind::kLock, 0,
                    message, r_)) {
    Stop(message, false);
    return;
  }
  LogElapsed("Verify Lock bits...", t);
}

void Run::Program() {
  const OperationOptions& o = req_.options;
  if (o.erase_before) EraseForProgram();
  if (!stopped() && o.blank_check_before) BlankCheckForProgram();
  if (!stopped() && o.unprotect_before) {
    if (Exchange(EncodeProtectionOff(Cmd()), 0) < 0) {
      StopTransfer(texts::kProgrammingCode);
    } else {
      r_.Log("Software Data Protection Disable......OK!");
    }
  }
  if (!stopped() && req_.areas.code) ProgramCode();
  if (!stopped() && req_.areas.data && chip_.data_size != 0) ProgramData();
  if (!stopped() && req_.areas.extra && chip_.extra_size != 0) ProgramExtra();
  if (!stopped() && req_.areas.user_id) ProgramUserId();
  if (!stopped() && req_.areas.config) ProgramConfig();
  if (!stopped() && req_.areas.lock) ProgramLock();
  if (!stopped() && o.protect_after) {
    if (Exchange(EncodeProtectionOn(Cmd()), 0) < 0) {
      StopTransfer(texts::kProgrammingLock);
    } else {
      r_.Log("Software Data Protection Enable......OK!");
    }
  }
  r_.SetProgressPosition(0);
  if (o.auto_serial) FinishProgramSerial(wb_, state_.serial, stopped(), r_);
  CloseAfterWrite();
  Status(stopped() ? stop_message_ : std::string(T(texts::kProgramOk)));
  r_.Log(T(stopped() ? kProgramStopped : kProgramSuccessful));
  r_.RefreshBufferView();
}

// ---------------------------------------------------------------- fuse maps

void Run::FuseRead() {
  const PldRowRecord* g = PldRowTable(chip_.variant);
  Status(T(texts::kReadingCode));
  const Clock::time_point t = Clock::now();
  wb_.buffers.CodeMarks.Fill(0, wb_.buffers.CodeFillLength, 0);
  if (g != nullptr && g->row_fuses > 0) {
    r_.SetProgressRange(0, chip_.code_size);
    r_.SetProgressStep(static_cast<std::uint32_t>(g->row_fuses));
    const auto store = [&](std::uint32_t fuse, std::uint8_t bit) {
      if (fuse < Code().size()) Code()[fuse] = bit;
    };
    const auto read_row = [&](std::uint16_t fuses, std::uint8_t row, bool arch) -> std::vector<std::uint8_t> {
      r_.StepProgress();
      const int got = Exchange(EncodeReadRow(Cmd(), fuses, row, arch), kRowReplySize);
      if (got < 0) {
        StopTransfer(texts::kReadingCode);
        return {};
      }
      return UnpackRowBits(Reply(got), fuses);
    };
    const std::int32_t rows = g->MainRows(chip_.code_size);
    for (std::int32_t r = 0; r < rows && !stopped(); ++r) {
      const auto bits = read_row(static_cast<std::uint16_t>(g->row_fuses), static_cast<std::uint8_t>(r), false);
      for (std::size_t b = 0; b < bits.size(); ++b) store(static_cast<std::uint32_t>(r + b * g->stride), bits[b]);
    }
    if (!stopped() && g->ues_bytes > 0) {
      const auto bits = read_row(static_cast<std::uint16_t>(8 * g->ues_bytes), static_cast<std::uint8_t>(g->ues_row), false);
      for (std::size_t i = 0; i < bits.size(); ++i) store(static_cast<std::uint32_t>(g->ues_first_fuse + i), bits[i]);
    }
    if (!stopped() && !g->arch_fuses.empty()) {
      const auto bits = read_row(static_cast<std::uint16_t>(g->arch_fuses.size()), static_cast<std::uint8_t>(g->arch_row), true);
      for (std::size_t i = 0; i < bits.size(); ++i) store(static_cast<std::uint32_t>(g->arch_fuses[i]), bits[i]);
    }
  }
  LogElapsed("Read Fuse bits ......", t);
  r_.SetProgressPosition(0);
  CloseTransaction(ch_);
  Status(stopped() ? stop_message_ : std::string(T(texts::kReadOk)));
  r_.RefreshBufferView();
  r_.ConfigChanged();
}

// The fuses of one row transfer, in transfer order.
struct RowPlan {
  std::uint8_t row = 0;
  bool arch = false;
  std::vector<std::uint32_t> fuses;
};

std::vector<RowPlan> FuseRows(const PldRowRecord& g, std::uint32_t code_size) {
  std::vector<RowPlan> plan;
  const std::int32_t rows = g.MainRows(code_size);
  for (std::int32_t r = 0; r < rows; ++r) {
    RowPlan p{static_cast<std::uint8_t>(r), false, {}};
    for (std::int32_t b = 0; b < g.row_fuses; ++b) p.fuses.push_back(static_cast<std::uint32_t>(r + b * g.stride));
    plan.push_back(std::move(p));
  }
  if (g.ues_bytes > 0) {
    RowPlan p{static_cast<std::uint8_t>(g.ues_row), false, {}};
    for (std::int32_t i = 0; i < 8 * g.ues_bytes; ++i) p.fuses.push_back(static_cast<std::uint32_t>(g.ues_first_fuse + i));
    plan.push_back(std::move(p));
  }
  if (!g.arch_fuses.empty()) {
    RowPlan p{static_cast<std::uint8_t>(g.arch_row), true, {}};
    for (std::int32_t f : g.arch_fuses) p.fuses.push_back(static_cast<std::uint32_t>(f));
    plan.push_back(std::move(p));
  }
  return plan;
}

void Run::FuseVerify(bool blank_check) {
  const PldRowRecord* g = PldRowTable(chip_.variant);
  std::string result = T(blank_check ? texts::kDeviceBlank : texts::kVerifyOk);
  Status(T(blank_check ? texts::kBlankCheckingCode : texts::kVerifyingCode));
  const Clock::time_point t = Clock::now();
  if (g != nullptr && g->row_fuses > 0) {
    r_.SetProgressRange(0, chip_.code_size);
    r_.SetProgressStep(static_cast<std::uint32_t>(g->row_fuses));
    for (const RowPlan& row : FuseRows(*g, chip_.code_size)) {
      r_.StepProgress();
      const int got = Exchange(EncodeReadRow(Cmd(), static_cast<std::uint16_t>(row.fuses.size()), row.row, row.arch),
                               kRowReplySize);
      if (got < 0) {
        StopTransfer(blank_check ? texts::kBlankCheckingCode : texts::kVerifyingCode);
        break;
      }
      const auto bits = UnpackRowBits(Reply(got), row.fuses.size());
      for (std::size_t i = 0; i < bits.size() && !stopped(); ++i) {
        const std::uint32_t fuse = row.fuses[i];
        if (blank_check) {
          if (bits[i] != 1) Stop(FuseNotBlankMessage(fuse, lang_), false);
        } else {
          const int buffer_bit = fuse < Code().size() ? (Code()[fuse] & 1) : 0;
          if (bits[i] != buffer_bit) Stop(FuseVerifyMessage(fuse, buffer_bit, bits[i], lang_), false);
        }
      }
      if (stopped()) break;
    }
    r_.SetProgressPosition(0);
  }
  if (stopped()) result = stop_message_;
  if (blank_check) {
    LogElapsed("Check memory empty......", t);
    r_.Log(stopped() ? "Check memory empty Stopped!" : "Check memory empty Successful!");
  } else {
    LogElapsed("Verify memory ......", t);
    r_.Log(stopped() ? "Verify Stopped!" : "Verify Successful!");
  }
  if (stopped()) r_.Beep();
  CloseTransaction(ch_);
  r_.SetProgressPosition(0);
  Status(result);
}

void Run::FuseProgram() {
  const PldRowRecord* g = PldRowTable(chip_.variant);
  const OperationOptions& o = req_.options;
  Clock::time_point t;
  if (o.erase_before) {
    Status(T(texts::kErasing));
    t = Clock::now();
    Exchange(EncodeEraseChip(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigWriteCount)), 0);
    r_.SetProgressRange(0, 30);
    r_.SetProgressStep(1);
    r_.SetProgressPosition(0);
    // The programmer answers once the erase is done; poll up to 30 times.
    int got = 0;
    for (int i = 0; i < 30 && got == 0; ++i) {
      r_.StepProgress();
      auto lock = ch_.Lock();
      got = ch_.Read(32, kReplyTimeoutMs);
    }
    r_.SetProgressPosition(32);
    if (got <= 0) {
      StopTransfer(texts::kErasing);
    } else {
      LogElapsed("Erase chip ......", t);
      Reopen();
    }
  }
  if (!stopped() && req_.areas.code && g != nullptr && g->row_fuses > 0) {
    if (o.blank_check_before) {
      Status(T(texts::kBlankCheckingCode));
      t = Clock::now();
      for (const RowPlan& row : FuseRows(*g, chip_.code_size)) {
        const int got = Exchange(EncodeReadRow(Cmd(), static_cast<std::uint16_t>(row.fuses.size()), row.row, row.arch),
                                 kRowReplySize);
        if (got < 0) {
          StopTransfer(texts::kBlankCheckingCode);
          break;
        }
        const auto bits = UnpackRowBits(Reply(got), row.fuses.size());
        for (std::size_t i = 0; i < bits.size() && !stopped(); ++i) {
          if (bits[i] != 1) Stop(FuseNotBlankMessage(row.fuses[i], lang_), false);
        }
        if (stopped()) break;
      }
      r_.SetProgressPosition(0);
      LogElapsed("Check memory empty......", t);
      if (!stopped()) Reopen();
    }
    if (!stopped()) {
      wb_.buffers.CodeMarks.Fill(0, wb_.buffers.CodeFillLength, 0);
      Status(T(texts::kProgrammingCode));
      t = Clock::now();
      r_.SetProgressRange(0, chip_.code_size);
      r_.SetProgressStep(static_cast<std::uint32_t>(g->row_fuses));
      for (const RowPlan& row : FuseRows(*g, chip_.code_size)) {
        std::vector<std::uint8_t> bits(row.fuses.size());
        for (std::size_t i = 0; i < bits.size(); ++i) {
          bits[i] = row.fuses[i] < Code().size() ? (Code()[row.fuses[i]] & 1) : 0;
        }
        r_.StepProgress();
        if (Exchange(EncodeWriteRow(Cmd(), row.row, bits, row.arch), 0) < 0) {
          StopTransfer(texts::kProgrammingCode);
          break;
        }
        if (stopped()) break;
      }
      if (!stopped()) {
        r_.SetProgressPosition(0);
        LogElapsed("Programing memory ......", t);
        if (Reopen() && o.verify_after) {
          Status(T(texts::kVerifyingCode));
          t = Clock::now();
          for (const RowPlan& row : FuseRows(*g, chip_.code_size)) {
            const int got = Exchange(
                EncodeReadRow(Cmd(), static_cast<std::uint16_t>(row.fuses.size()), row.row, row.arch), kRowReplySize);
            if (got < 0) {
              StopTransfer(texts::kVerifyingCode);
              break;
            }
            const auto bits = UnpackRowBits(Reply(got), row.fuses.size());
            for (std::size_t i = 0; i < bits.size() && !stopped(); ++i) {
              const std::uint32_t fuse = row.fuses[i];
              const int buffer_bit = fuse < Code().size() ? (Code()[fuse] & 1) : 0;
              if (bits[i] != buffer_bit) Stop(FuseVerifyMessage(fuse, buffer_bit, bits[i], lang_), false);
            }
            if (stopped()) break;
          }
          LogElapsed("Verify memory ......", t);
          r_.SetProgressPosition(0);
        }
      }
    }
  }
  if (!stopped() && req_.areas.lock && o.encrypt_chip) {
    Status(T(texts::kProgrammingLock));
    t = Clock::now();
    if (Exchange(EncodeWriteLock(Cmd(), {}), 0) < 0) {
      StopTransfer(texts::kProgrammingLock);
    } else {
      LogElapsed("Programming Lock bit ......", t);
    }
  }
  CloseAfterWrite();
  if (stopped()) r_.Beep();
  r_.Log(stopped() ? "Programming Stopped!" : "Programming Successful!");
  Status(stopped() ? stop_message_ : std::string(T(texts::kProgramOk)));
}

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
  if (!BuffersCanHold(chip) || AreaBuffer(wb, kAreaCode).length != chip.code_size) {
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
    const std::uint32_t sum = ComputeBufferSum(wb);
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
        const std::span<std::uint8_t> area = AreaBuffer(wb, target == 1 ? kAreaCode : kAreaData).bytes();
        if (address >= area.size()) {
          CloseTransaction(ch);
          state.StopFlag = true;
          reporter.ShowMessage(OperationText(texts::kCalibrationOutOfArea, lang));
          return false;
        }
        area[address] = wb.config_block.calib_value();
        wb.buffers.BufferSum = ComputeBufferSum(wb);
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
