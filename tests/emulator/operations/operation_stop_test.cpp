// How a running operation meets a failing link and a request to stop: nothing
// reaches the user (reporter or notifier) while the worker holds the slot, a
// failed slot-1 read is the operation's to report, and a stop asked for from
// outside ends the run after the block in flight, closes the transaction and
// names the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <vector>

#include "../../core/operations/recording_reporter.h"
#include "../../support/tracing_transport.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/link/identity.h"
#include "core/operations/chip_operations.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

// Counts every call made while this thread holds slot 1.
class LockCheck {
 public:
  explicit LockCheck(const ProgrammerSlots& slots) : slots_(&slots) {}
  void operator()() {
    if (slots_->locks[0].HeldByThisThread()) ++under_lock;
  }
  int under_lock = 0;

 private:
  const ProgrammerSlots* slots_;
};

class CheckingReporter final : public testing::RecordingReporter {
 public:
  explicit CheckingReporter(const ProgrammerSlots& slots) : check(slots) {}
  void SetStatus(std::string_view text, bool stopped) override {
    check();
    RecordingReporter::SetStatus(text, stopped);
  }
  void Log(std::string_view line) override {
    check();
    RecordingReporter::Log(line);
  }
  // `at_step` runs at the given progress step, just before that block's exchange.
  void StepProgress() override {
    check();
    RecordingReporter::StepProgress();
    if (++steps == at_step && then) then();
  }
  void Beep() override {
    check();
    RecordingReporter::Beep();
  }
  void ShowMessage(std::string_view text) override {
    check();
    RecordingReporter::ShowMessage(text);
  }
  MismatchChoice AskMismatch(std::string_view text) override {
    check();
    return RecordingReporter::AskMismatch(text);
  }
  LockCheck check;
  int steps = 0;
  int at_step = -1;
  std::function<void()> then;
};

class CheckingNotifier final : public Notifier {
 public:
  explicit CheckingNotifier(const ProgrammerSlots& slots) : check(slots) {}
  void ShowMessage(std::string_view text) override {
    check();
    messages.emplace_back(text);
  }
  LockCheck check;
  std::vector<std::string> messages;
};

SelectedChip ChipNamed(const char* name) {
  static SilentNotifier silent;
  static std::unique_ptr<Catalogue> catalogue = Catalogue::Load(silent, kLanguageEnglish);
  std::string error;
  const auto where = catalogue ? catalogue->FindChip(name, &error) : std::nullopt;
  EXPECT_TRUE(where.has_value()) << error;
  return where ? *catalogue->Record(*where) : SelectedChip{};
}

struct Bench {
  explicit Bench(const char* chip)
      : emulator(1, {}, ChipNamed(chip)),
        tracer(std::make_shared<testing::TracingTransport>(emulator.transport())),
        notifier(wb.programmers),
        reporter(wb.programmers) {
    wb.programmers.transport = tracer;
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
    SelectChip(wb, ChipNamed(chip));
    for (std::uint32_t i = 0; i < wb.chip.code_size; ++i)
      wb.buffers.CodeBuffer.data()[i] = static_cast<std::uint8_t>(i);
    ShowBufferSum(wb.buffers, wb.chip);
  }
  // Stopped or failed, the application still spoke the protocol exactly.
  ~Bench() { EXPECT_EQ(emulator.Violations(), 0u) << emulator.ViolationReport(); }
  void Fault(const std::string& fault) {
    emulator.With(1, [&](emu::EmulatedProgrammer& p) { return p.ApplyFault(fault, nullptr); });
  }
  bool Run(OperationCode code) {
    OperationRequest req;
    req.code = code;
    req.areas = DefaultAreas(code, wb.chip);
    req.options.erase_before = (wb.chip.flags & chip_flags::kErasable) != 0;
    req.options.check_id = wb.chip.id_length > 0;
    SetWholeRange(wb.chip, req.options);
    req.stop_requested = &stop;
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    state = OperationState();
    tracer->sent.clear();
    if (StartOperation(wb, ch, req, reporter, state)) RunOperationWorker(wb, ch, req, reporter, state);
    return !state.StopFlag;
  }

  Workbench wb;
  emu::InProcessEmulator emulator;
  std::shared_ptr<testing::TracingTransport> tracer;
  CheckingNotifier notifier;
  CheckingReporter reporter;
  OperationState state;
  std::atomic<bool> stop{false};
};

TEST(OperationStop, FailedReadsReachTheReporterOnceTheSlotIsFree) {
  struct Case {
    const char* name;
    OperationCode code;
    int at_step;  // 0: before the start
    const char* fault;
    std::string status;
    int error;
  };
  const Case cases[] = {
      {"open", OperationCode::kRead, 0, "timeout", kDeviceNotAvailableText.en, ETIMEDOUT},
      {"read block", OperationCode::kRead, 3, "timeout", "Transfer failed: Reading Code Memory...",
       ETIMEDOUT},
      {"verify block", OperationCode::kVerify, 5, "vanish=1", "Transfer failed: Verifying Code Memory...",
       ECONNRESET},
      // Pages have no reply: the status poll after page 20 is the read that fails.
      {"program poll", OperationCode::kProgram, 3, "timeout", kDeviceNotAvailableText.en, ETIMEDOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b("W25Q80DV");
    if (c.code == OperationCode::kVerify) {
      ASSERT_TRUE(b.Run(OperationCode::kProgram));
    }
    b.reporter = CheckingReporter(b.wb.programmers);
    if (c.at_step == 0) {
      b.Fault(c.fault);
    } else {
      b.reporter.at_step = c.at_step;
      b.reporter.then = [&] { b.Fault(c.fault); };
    }
    EXPECT_FALSE(b.Run(c.code));
    EXPECT_EQ(b.reporter.status, c.status);
    EXPECT_EQ(b.reporter.messages, std::vector<std::string>{Format("Read Error Code:(%d)!", c.error)});
    EXPECT_TRUE(b.notifier.messages.empty());
    EXPECT_EQ(b.reporter.check.under_lock, 0);
    EXPECT_EQ(b.notifier.check.under_lock, 0);
  }
}

// Outside an operation the notifier gets the read error, also only once the
// caller's exchange has let go of the slot (the identify holds it throughout).
TEST(OperationStop, IdentifyReportsItsReadErrorAfterTheExchange) {
  Bench b("W25Q80DV");
  b.Fault("timeout");
  EXPECT_EQ(IdentifyProgrammer(b.wb).pane_text, kInterfaceErrorText.en);
  EXPECT_EQ(b.notifier.messages, std::vector<std::string>{Format("Read Error Code:(%d)!", ETIMEDOUT)});
  EXPECT_EQ(b.notifier.check.under_lock, 0);
}

TEST(OperationStop, StopRequestEndsTheRunAfterTheBlockInFlight) {
  struct Case {
    OperationCode code;
    int at_step;
    std::uint8_t block_code;
    const char* status;
    const char* last_log;  // nullptr: the operation logs no end line
  };
  const Case cases[] = {
      {OperationCode::kRead, 5, 0x21, "Interrupted: Reading Code Memory...", "Read Stpped!"},
      {OperationCode::kProgram, 30, 0x20, "Interrupted: Programming Code Memory...", "Programming Stopped! "},
      {OperationCode::kVerify, 2, 0x21, "Interrupted: Verifying Code Memory...", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Bench b("W25Q80DV");
    if (c.code == OperationCode::kVerify) {
      ASSERT_TRUE(b.Run(OperationCode::kProgram));
    }
    b.reporter = CheckingReporter(b.wb.programmers);
    b.reporter.at_step = c.at_step;
    b.reporter.then = [&] { b.stop = true; };
    EXPECT_FALSE(b.Run(c.code));
    EXPECT_TRUE(b.state.StopFlag);
    EXPECT_EQ(b.reporter.status, c.status);
    if (c.last_log != nullptr) {
      EXPECT_EQ(b.reporter.log.back(), c.last_log);
    }
    // The block whose step asked for the stop still goes out; none after it.
    EXPECT_EQ(b.tracer->Count(c.block_code), c.at_step);
    // The transaction is closed, and nothing follows the close.
    ASSERT_FALSE(b.tracer->sent.empty());
    EXPECT_EQ(b.tracer->sent.back().at(0), 0x04);
    EXPECT_TRUE(b.reporter.messages.empty());
    b.stop = false;
  }
}

}  // namespace
}  // namespace brenvo
