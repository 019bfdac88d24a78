// Program: erase and blank check first where asked, then each area, then verify.
#include "core/operations/operation_run.h"

namespace brenvo::operation_run {

bool Run::EraseForProgram() {
  Status(T(texts::kErasing));
  const Clock::time_point t = Clock::now();
  r_.SetProgressRange(0, 100);
  r_.SetProgressStep(1);
  r_.SetProgressPosition(0);
  r_.StartTimedStepping(std::chrono::milliseconds(100));
  const int got = Exchange(EncodeEraseChip(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigWriteCount)),
                           32, kLongReplyTimeoutMs);
  r_.StopTimedStepping();
  r_.SetProgressPosition(100);
  if (got < 0) {
    StopTransfer(texts::kErasing);
    return false;
  }
  LogTime(steplog::kEraseChipTime, t);
  return Reopen();
}

bool Run::BlankCheckForProgram() {
  Clock::time_point t = Clock::now();
  Status(T(texts::kBlankCheckingCode));
  if (!ScanCode(texts::kBlankCheckingCode)) return false;
  LogElapsed(steplog::kCheckCodeEmpty, t);
  if (req_.areas.data && chip_.data_size != 0) {
    if (!Reopen()) return false;
    Status(T(texts::kBlankCheckingData));
    t = Clock::now();
    if (!ScanData()) return false;
    LogElapsed(steplog::kCheckDataEmpty, t);
  }
  if (req_.areas.extra && chip_.extra_size != 0 && (chip_.flags & chip_flags::kNoExtraReadBack) == 0) {
    Status(T(texts::kBlankCheckingUserRow));
    t = Clock::now();
    if (!ScanExtra(true)) return false;
    LogElapsed(steplog::kCheckUserRowEmpty, t);
  }
  if (req_.areas.user_id) {
    Status(T(texts::kBlankCheckingUserId));
    t = Clock::now();
    if (!ScanUserId()) return false;
    LogElapsed(steplog::kCheckUserIdEmpty, t);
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
  const std::uint32_t count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(f64, capacity > first_byte ? capacity - first_byte : 0));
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
    return word_addressed ? static_cast<std::uint64_t>(p) * page + 2ull * s
                          : s + static_cast<std::uint64_t>(p) * page;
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
    const std::uint32_t address =
        word_addressed ? static_cast<std::uint32_t>((static_cast<std::uint64_t>(p) * h + 2ull * s) / 2)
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
      const std::uint32_t address =
          word_addressed ? static_cast<std::uint32_t>(start / 2) : static_cast<std::uint32_t>(start);
      if (Exchange(EncodeWriteCode(Cmd(), address, Window(Code(), start, rest)), 0) < 0) {
        StopTransfer(texts::kProgrammingCode);
        return;
      }
    }
  }
  r_.SetProgressPosition(0);
  LogTime(steplog::kProgramCodeTime, t);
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
    LogTime(steplog::kVerifyCodeTime, t);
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
  LogTime(steplog::kProgramDataTime, t);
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
  LogTime(steplog::kVerifyDataTime, t);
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
  LogElapsed(steplog::kProgramUserRow, t);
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
  LogElapsed(steplog::kVerifyUserRow, t);
}

void Run::ProgramUserId() {
  Status(T(texts::kProgrammingUserId));
  Clock::time_point t = Clock::now();
  if (Exchange(EncodeWriteUserId(Cmd(), wb_.config_block.user_id()), 0) < 0) {
    StopTransfer(texts::kProgrammingUserId);
    return;
  }
  LogElapsed(steplog::kProgramUserId, t);
  if (!req_.options.verify_after) return;
  Status(T(texts::kVerifyingUserId));
  t = Clock::now();
  std::span<const std::uint8_t> payload;
  if (!ReadRegister(EncodeReadUserId(Cmd()), 39, texts::kVerifyingUserId, payload)) return;
  std::string message;
  const auto user_id = wb_.config_block.user_id();
  const std::size_t n = std::min(payload.size(), user_id.size());
  if (!CompareFirst(Setup(), std::span<const std::uint8_t>(user_id.data(), n), payload.first(n),
                    AreaKind::kUserId, 0, message, r_)) {
    Stop(message, false);
    return;
  }
  LogElapsed(steplog::kVerifyUserId, t);
}

void Run::ProgramConfig() {
  Status(T(texts::kProgrammingConfig));
  Clock::time_point t = Clock::now();
  const auto count = static_cast<std::uint16_t>(wb_.config.ConfigWriteCount);
  if (Exchange(EncodeWriteConfig(Cmd(), count, chip_.code_size, wb_.config_block.config()), 0) < 0) {
    StopTransfer(texts::kProgrammingConfig);
    return;
  }
  LogTime(steplog::kProgramCfgTime, t);
  if (!req_.options.verify_after || (chip_.flags & chip_flags::kNoConfigReadBack) != 0) return;
  Status(T(texts::kVerifyingConfig));
  t = Clock::now();
  std::span<const std::uint8_t> payload;
  if (!ReadRegister(EncodeReadConfig(Cmd(), count, chip_.code_size), kRegisterReplySize,
                    texts::kVerifyingConfig, payload))
    return;
  std::string message;
  const auto config = wb_.config_block.config();
  const std::size_t n = std::min(payload.size(), config.size());
  if (!CompareFirst(Setup(), std::span<const std::uint8_t>(config.data(), n), payload.first(n),
                    AreaKind::kConfig, 0, message, r_)) {
    Stop(message, false);
    return;
  }
  LogTime(steplog::kVerifyCfgTime, t);
}

void Run::ProgramLock() {
  Status(T(texts::kProgrammingLock));
  Clock::time_point t = Clock::now();
  if (Exchange(EncodeWriteLock(Cmd(), wb_.config_block.lock().first(3)), 0) < 0) {
    StopTransfer(texts::kProgrammingLock);
    return;
  }
  LogElapsed(steplog::kProgramLockBits, t);
  if (!req_.options.verify_after || (chip_.flags & chip_flags::kNoLockReadBack) != 0) return;
  Status(T(texts::kVerifyingLock));
  t = Clock::now();
  std::span<const std::uint8_t> payload;
  if (!ReadRegister(EncodeReadLock(Cmd()), kRegisterReplySize, texts::kVerifyingLock, payload)) return;
  std::string message;
  const auto lock = wb_.config_block.lock();
  const std::size_t n = std::min(payload.size(), lock.size());
  if (!CompareFirst(Setup(), std::span<const std::uint8_t>(lock.data(), n), payload.first(n), AreaKind::kLock,
                    0, message, r_)) {
    Stop(message, false);
    return;
  }
  LogElapsed(steplog::kVerifyLockBitsAfterProgram, t);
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

}  // namespace brenvo::operation_run
