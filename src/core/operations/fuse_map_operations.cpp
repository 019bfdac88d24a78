// Fuse maps of programmable-logic chips: read, program, verify and blank check
// row by row.
#include "core/operations/operation_run.h"

namespace brenvo::operation_run {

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
      const auto bits =
          read_row(static_cast<std::uint16_t>(g->row_fuses), static_cast<std::uint8_t>(r), false);
      for (std::size_t b = 0; b < bits.size(); ++b)
        store(static_cast<std::uint32_t>(r + b * g->stride), bits[b]);
    }
    if (!stopped() && g->ues_bytes > 0) {
      const auto bits = read_row(static_cast<std::uint16_t>(8 * g->ues_bytes),
                                 static_cast<std::uint8_t>(g->ues_row), false);
      for (std::size_t i = 0; i < bits.size(); ++i)
        store(static_cast<std::uint32_t>(g->ues_first_fuse + i), bits[i]);
    }
    if (!stopped() && !g->arch_fuses.empty()) {
      const auto bits = read_row(static_cast<std::uint16_t>(g->arch_fuses.size()),
                                 static_cast<std::uint8_t>(g->arch_row), true);
      for (std::size_t i = 0; i < bits.size(); ++i)
        store(static_cast<std::uint32_t>(g->arch_fuses[i]), bits[i]);
    }
  }
  LogElapsed(steplog::kReadFuseBits, t);
  r_.SetProgressPosition(0);
  CloseTransaction(ch_);
  Status(stopped() ? stop_message_ : std::string(T(texts::kReadOk)));
  r_.RefreshBufferView();
  r_.ConfigChanged();
}

namespace {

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
    for (std::int32_t b = 0; b < g.row_fuses; ++b)
      p.fuses.push_back(static_cast<std::uint32_t>(r + b * g.stride));
    plan.push_back(std::move(p));
  }
  if (g.ues_bytes > 0) {
    RowPlan p{static_cast<std::uint8_t>(g.ues_row), false, {}};
    for (std::int32_t i = 0; i < 8 * g.ues_bytes; ++i)
      p.fuses.push_back(static_cast<std::uint32_t>(g.ues_first_fuse + i));
    plan.push_back(std::move(p));
  }
  if (!g.arch_fuses.empty()) {
    RowPlan p{static_cast<std::uint8_t>(g.arch_row), true, {}};
    for (std::int32_t f : g.arch_fuses) p.fuses.push_back(static_cast<std::uint32_t>(f));
    plan.push_back(std::move(p));
  }
  return plan;
}

}  // namespace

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
      const int got =
          Exchange(EncodeReadRow(Cmd(), static_cast<std::uint16_t>(row.fuses.size()), row.row, row.arch),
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
    LogElapsed(steplog::kCheckMemoryEmpty, t);
    r_.Log(stopped() ? "Check memory empty Stopped!" : "Check memory empty Successful!");
  } else {
    LogElapsed(steplog::kVerifyMemory, t);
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
      LogElapsed(steplog::kEraseChip, t);
      Reopen();
    }
  }
  if (!stopped() && req_.areas.code && g != nullptr && g->row_fuses > 0) {
    if (o.blank_check_before) {
      Status(T(texts::kBlankCheckingCode));
      t = Clock::now();
      for (const RowPlan& row : FuseRows(*g, chip_.code_size)) {
        const int got =
            Exchange(EncodeReadRow(Cmd(), static_cast<std::uint16_t>(row.fuses.size()), row.row, row.arch),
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
      LogElapsed(steplog::kCheckMemoryEmpty, t);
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
        LogElapsed(steplog::kProgramMemory, t);
        if (Reopen() && o.verify_after) {
          Status(T(texts::kVerifyingCode));
          t = Clock::now();
          for (const RowPlan& row : FuseRows(*g, chip_.code_size)) {
            const int got = Exchange(
                EncodeReadRow(Cmd(), static_cast<std::uint16_t>(row.fuses.size()), row.row, row.arch),
                kRowReplySize);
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
          LogElapsed(steplog::kVerifyMemory, t);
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
      LogElapsed(steplog::kProgramLockBit, t);
    }
  }
  CloseAfterWrite();
  if (stopped()) r_.Beep();
  r_.Log(stopped() ? "Programming Stopped!" : "Programming Successful!");
  Status(stopped() ? stop_message_ : std::string(T(texts::kProgramOk)));
}

}  // namespace brenvo::operation_run
