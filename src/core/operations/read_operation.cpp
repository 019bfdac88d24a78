// Read: code, data, extra area, configuration, user ID and lock into the buffers.
#include "core/operations/operation_run.h"

namespace brenvo::operation_run {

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
      LogTime(steplog::kReadCodeTime, t);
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
      LogTime(steplog::kReadDataTime, t);
    }
  }
  std::span<const std::uint8_t> payload;
  if (!stopped() && req_.areas.config) {
    Status(T(texts::kReadingConfig));
    t = Clock::now();
    if (ReadRegister(
            EncodeReadConfig(Cmd(), static_cast<std::uint16_t>(wb_.config.ConfigUnitCount), chip_.code_size),
            kRegisterReplySize, texts::kReadingConfig, payload)) {
      // The payload goes to the start of the configuration block.
      std::copy_n(payload.begin(), std::min(payload.size(), kConfigBlockSize),
                  wb_.config_block.bytes.begin());
      LogTime(steplog::kReadCfgTime, t);
    }
  }
  if (!stopped() && req_.areas.user_id) {
    Status(T(texts::kReadingUserId));
    t = Clock::now();
    if (ReadRegister(EncodeReadUserId(Cmd()), kRegisterReplySize, texts::kReadingUserId, payload)) {
      std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 32),
                  wb_.config_block.user_id().begin());
      LogElapsed(steplog::kReadUserId, t);
    }
  }
  if (!stopped() && req_.areas.lock) {
    Status(T(texts::kReadingLock));
    t = Clock::now();
    if (ReadRegister(EncodeReadLock(Cmd()), kRegisterReplySize, texts::kReadingLock, payload)) {
      std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 32),
                  wb_.config_block.lock().begin());
      LogElapsed(steplog::kReadLockBits, t);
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
      LogElapsed(steplog::kReadUserRow, t);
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

}  // namespace brenvo::operation_run
