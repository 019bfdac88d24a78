// The run of one chip operation, shared by the files of each operation
// (read, program, verify, blank check and erase, fuse maps) and by the start
// and finish steps in chip_operations.cpp. Internal to core/operations.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/common/little_endian.h"
#include "core/common/text.h"
#include "core/config/config_defaults.h"
#include "core/operations/chip_id.h"
#include "core/operations/chip_operations.h"
#include "core/operations/compare.h"
#include "core/operations/operation_texts.h"
#include "core/operations/step_log_texts.h"
#include "core/serials/serial_program_steps.h"
#include "core/testers/logic/logic_tester.h"
#include "core/testers/sram/sram_test.h"
#include "core/workbench.h"

namespace brenvo::operation_run {

using Clock = std::chrono::steady_clock;

// A transfer that failed (no reply, a short register reply): the operation
// ends as stopped and says which step failed, instead of reporting success.
inline constexpr Bilingual kTransferFailed{"传输失败：%s", "Transfer failed: %s"};
// A stop asked for from outside (Ctrl+C in brenvo-cli): the step it ended in.
inline constexpr Bilingual kInterrupted{"已中断：%s", "Interrupted: %s"};

inline constexpr Bilingual kClosingTransaction{"结束编程事务", "Closing the transaction"};

inline constexpr Bilingual kReadStopped{"读取停止！", "Read Stpped!"};
inline constexpr Bilingual kReadFinished{"读取完成！", "Read Finished!"};
inline constexpr Bilingual kProgramSuccessful{"编程成功！ ", "Programming Successful! "};
inline constexpr Bilingual kProgramStopped{"编程停止！ ", "Programming Stopped! "};
inline constexpr Bilingual kVerifyFinished{"校验完成！", "Verify Finished!"};
inline constexpr Bilingual kOperationNotStarted{"，操作未开始。", "; the operation is not started."};

inline bool IsFuseMap(const SelectedChip& chip) { return chip.DisplayUnit() == 2; }
inline bool IsWordDisplay(const SelectedChip& chip) { return chip.DisplayUnit() == 1; }

inline int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// One run of one operation: the chip, the channel, the reporter and the stop state.
class Run {
 public:
  Run(Workbench& wb, ProgrammerChannel& ch, const OperationRequest& request, OperationReporter& reporter,
      OperationState& state)
      : wb_(wb),
        ch_(ch),
        req_(request),
        r_(reporter),
        state_(state),
        chip_(wb.chip),
        lang_(wb.LanguageFlag) {}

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

  void LogTime(const Bilingual& lead, Clock::time_point since) {
    r_.Log(Format("%s%dms", T(lead), ElapsedMs(since)));
  }
  void LogElapsed(const Bilingual& lead, Clock::time_point since) {
    r_.Log(Format("%s%s%dms", T(lead), T(steplog::kElapsedTail), ElapsedMs(since)));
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
    const int got =
        Exchange(EncodeReadCode(Cmd(), block.address, static_cast<std::uint16_t>(block.length)), n);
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
    const int got = Exchange(
        EncodeReadData(Cmd(), DataAddress(chip_, offset), static_cast<std::uint16_t>(length)), length);
    if (got < static_cast<int>(length)) {
      StopTransfer(step_text);
      return false;
    }
    if (!sink(offset, Reply(static_cast<int>(length))) || stopped()) return false;
  }
  return true;
}

}  // namespace brenvo::operation_run
