// Verify: every area the request names against the buffers.
#include "core/operations/operation_run.h"

namespace brenvo::operation_run {

void Run::Verify() {
  const CompareSetup setup = Setup();
  MismatchChoice choice = MismatchChoice::kNone;
  std::uint32_t& count = state_.differences;
  count = 0;
  bool user_stop = false;
  Clock::time_point t;
  const auto compare = [&](std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> chip_bytes,
                           AreaKind kind, std::uint32_t offset, std::span<std::uint8_t> marks) {
    if (CompareAll(setup, buffer, chip_bytes, kind, offset, marks, count, choice, r_) ==
        MismatchChoice::kStop) {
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
      LogTime(steplog::kVerifyCodeTime, t);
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
      LogTime(steplog::kVerifyDataTime, t);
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
    if (!stopped() && !user_stop) LogElapsed(steplog::kVerifyUserRow, t);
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
      if (!user_stop) LogTime(steplog::kVerifyCfgTime, t);
    }
  }
  if (!stopped() && !user_stop && req_.areas.user_id) {
    Status(T(texts::kVerifyingUserId));
    t = Clock::now();
    if (ReadRegister(EncodeReadUserId(Cmd()), kRegisterReplySize, texts::kVerifyingUserId, payload)) {
      const auto user_id = wb_.config_block.user_id();
      const std::size_t n = std::min(payload.size(), user_id.size());
      compare(std::span<const std::uint8_t>(user_id.data(), n), payload.first(n), AreaKind::kUserId, 0, {});
      if (!user_stop) LogElapsed(steplog::kVerifyUserId, t);
    }
  }
  if (!stopped() && !user_stop && req_.areas.lock) {
    Status(T(texts::kVerifyingLock));
    t = Clock::now();
    if (ReadRegister(EncodeReadLock(Cmd()), kRegisterReplySize, texts::kVerifyingLock, payload)) {
      const auto lock = wb_.config_block.lock();
      const std::size_t n = std::min(payload.size(), lock.size());
      compare(std::span<const std::uint8_t>(lock.data(), n), payload.first(n), AreaKind::kLock, 0, {});
      if (!user_stop) LogElapsed(steplog::kVerifyLockBits, t);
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

}  // namespace brenvo::operation_run
