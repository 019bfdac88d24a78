// The production slots against four emulated programmers: four slots
// program their own chips at the same time from their own copies; a fault on
// one programmer (gone, silent, overcurrent) stops that slot alone while the
// other three finish and verify; a re-open of the slots in the middle of a
// run fails the running slot without a command reaching another programmer;
// automatic serial numbers give four chips four consecutive numbers and the
// record file four lines.
#include "core/operations/multi_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <thread>

#include "../../core/operations/recording_reporter.h"
#include "../../core/support/fixed_time.h"
#include "../../core/support/test_chips.h"
#include "../support/emulated_bench.h"
#include "core/buffers/buffers.h"
#include "core/link/identity.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

using testing::ChipNamed;
using testing::RecordingReporter;

constexpr const char* kChip = "AT28C256";  // 32 KiB EEPROM with an ID: 512 pages of 64 bytes

struct Bench {
  Bench() : emulator(kSlotCount, {}, ChipNamed(kChip)) {
    wb.programmers.transport = emulator.transport();
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    SelectChip(wb, ChipNamed(kChip));
    for (std::uint32_t i = 0; i < wb.chip.code_size; ++i) {
      wb.buffers.CodeBuffer.data()[i] = static_cast<std::uint8_t>((i * 13 + i / 97) & 0x7F);
    }
    ShowBufferSum(wb.buffers, wb.chip);
    request.code = OperationCode::kProgram;
    request.areas = DefaultAreas(request.code, wb.chip);
    request.options.check_id = true;
    SetWholeRange(wb.chip, request.options);
    for (int k = 1; k <= kSlotCount; ++k) {
      slots[k - 1] = std::make_unique<ProgramSlot>(wb, shared, k);
      slots[k - 1]->TakeCopies();
    }
  }
  // Every slot at once, each on its own thread; true per slot that programmed.
  std::array<bool, kSlotCount> RunAll() {
    std::array<bool, kSlotCount> ok{};
    std::vector<std::thread> workers;
    for (int i = 0; i < kSlotCount; ++i) {
      workers.emplace_back([&, i] { ok[i] = slots[i]->StartAndRun(request, reporters[i]); });
    }
    for (auto& t : workers) t.join();
    return ok;
  }
  bool ChipHoldsImage(int n) {
    return emulator.With(n, [&](emu::EmulatedProgrammer& p) {
      const auto& code = p.area(emu::Area::kCode);
      return code.size() == wb.chip.code_size &&
             std::equal(code.begin(), code.end(), wb.buffers.CodeBuffer.data());
    });
  }
  std::uint64_t Transfers(int n) {
    return emulator.With(n, [](emu::EmulatedProgrammer& p) { return p.transfers(); });
  }

  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  Workbench wb;
  MultiProgramShared shared;
  OperationRequest request;
  std::array<std::unique_ptr<ProgramSlot>, kSlotCount> slots;
  std::array<RecordingReporter, kSlotCount> reporters;
};

TEST(MultiProgram, FourSlotsProgramTheirChipsAtOnceAndCountThem) {
  Bench b;
  const std::uint32_t sum = b.wb.buffers.BufferSum;
  const auto ok = b.RunAll();
  for (int k = 1; k <= kSlotCount; ++k) {
    SCOPED_TRACE(k);
    const RecordingReporter& r = b.reporters[k - 1];
    EXPECT_TRUE(ok[k - 1]);
    EXPECT_FALSE(b.slots[k - 1]->failed());
    EXPECT_TRUE(b.ChipHoldsImage(k));
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back(), "Programming Successful! ");
    // The status texts go into the list.
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(),
                         std::string(OperationText(texts::kProgrammingCode, kLanguageEnglish))),
              1);
    EXPECT_TRUE(r.messages.empty());
  }
  EXPECT_EQ(b.shared.ProgramCount.load(), 4u);
  EXPECT_EQ(b.wb.buffers.BufferSum, sum);
  EXPECT_EQ(b.emulator.Violations(), 0u) << b.emulator.ViolationReport();
  // A second round counts on.
  b.RunAll();
  EXPECT_EQ(b.shared.ProgramCount.load(), 8u);
}

TEST(MultiProgram, AFaultOnOneProgrammerStopsThatSlotAlone) {
  for (const char* fault : {"vanish=60", "timeout", "overcurrent-transfer=60"}) {
    SCOPED_TRACE(fault);
    Bench b;
    ASSERT_TRUE(b.emulator.With(2, [&](emu::EmulatedProgrammer& p) { return p.ApplyFault(fault, nullptr); }));
    const auto ok = b.RunAll();
    EXPECT_FALSE(ok[1]);
    EXPECT_TRUE(b.slots[1]->failed());
    // A silent programmer fails at the start, one that goes away or trips on the way stops the run.
    const auto& log = b.reporters[1].log;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "Programming Successful! "), 0);
    if (std::string(fault) != "timeout") {
      EXPECT_EQ(log.back(), "Programming Stopped! ");
    }
    EXPECT_TRUE(b.reporters[1].messages.empty());  // a slot never opens a message box for the link
    for (int k : {1, 3, 4}) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(ok[k - 1]);
      EXPECT_TRUE(b.ChipHoldsImage(k));
      EXPECT_EQ(b.reporters[k - 1].log.back(), "Programming Successful! ");
    }
    EXPECT_EQ(b.shared.ProgramCount.load(), 3u);
    EXPECT_EQ(b.emulator.Violations(), 0u) << b.emulator.ViolationReport();
  }
}

TEST(MultiProgram, ASlotWithoutProgrammerFailsAtOnce) {
  Bench b;
  b.emulator.Unplug(3);
  b.emulator.Unplug(4);
  OpenProgrammers(b.wb.programmers);  // the device event: programmers 1 and 2 remain
  const std::uint64_t before = b.Transfers(1) + b.Transfers(2);
  EXPECT_FALSE(b.slots[2]->StartAndRun(b.request, b.reporters[2]));
  EXPECT_EQ(b.reporters[2].log, std::vector<std::string>{Pick(kDeviceNotAvailableText, kLanguageEnglish)});
  EXPECT_EQ(b.reporters[2].beeps, 1);
  EXPECT_EQ(b.Transfers(1) + b.Transfers(2), before);
}

// A reporter that runs `hook` at the n-th progress step, between two
// exchanges, as a device event on the user-interface thread would.
class HookedReporter final : public RecordingReporter {
 public:
  void StepProgress() override {
    RecordingReporter::StepProgress();
    if (++steps == hook_at) hook();
  }
  int steps = 0;
  int hook_at = -1;
  std::function<void()> hook;
};

TEST(MultiProgram, AReopenInTheMiddleOfARunFailsTheSlotWithoutReachingAnotherProgrammer) {
  Bench b;
  // Programmer 1 goes away in the middle of slot 2's pages: the re-open puts
  // programmer 3 into slot 2, and slot 2's worker must not talk to it.
  HookedReporter reporter;
  reporter.hook_at = 200;
  reporter.hook = [&] {
    b.emulator.Unplug(1);
    OpenProgrammers(b.wb.programmers);
  };
  const std::uint64_t third_before = b.Transfers(3);
  EXPECT_FALSE(b.slots[1]->StartAndRun(b.request, reporter));
  EXPECT_EQ(reporter.steps, 200);  // nothing was written after the re-open
  EXPECT_TRUE(b.slots[1]->failed());
  EXPECT_EQ(reporter.log.back(), "Programming Stopped! ");
  EXPECT_EQ(b.Transfers(3), third_before);
  EXPECT_EQ(b.shared.ProgramCount.load(), 0u);
}

TEST(MultiProgram, FourSlotsNumberFourChipsConsecutively) {
  test::TempDir home;
  Bench b;
  b.wb.serials.local_time = [] { return test::FixedTime(2026, 7, 1, 12, 0, 0); };
  b.wb.serials.sleep = [](std::chrono::milliseconds) {};
  b.wb.serials.settings_dir = home.path();
  SerialSettings& s = b.wb.settings.serial;
  s.enabled = 1;
  s.length = 4;
  s.start_address = 0x100;
  s.code = kSerialCodeAscii;
  s.increment_format = kSerialFormatDecimal;
  s.from_high_address = 1;
  s.SetCurrentValue("0998");
  s.SetRecordFile((home.path() / "serials.txt").string());
  b.request.options.auto_serial = true;
  const auto ok = b.RunAll();
  std::set<std::string> numbers;
  for (int k = 1; k <= kSlotCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(ok[k - 1]) << (b.reporters[k - 1].log.empty() ? "" : b.reporters[k - 1].log.back());
    const std::string chip_text = b.emulator.With(k, [](emu::EmulatedProgrammer& p) {
      const auto& code = p.area(emu::Area::kCode);
      return std::string(code.begin() + 0x100, code.begin() + 0x104);
    });
    EXPECT_EQ(chip_text.size(), 4u);
    numbers.insert(chip_text);
    EXPECT_TRUE(b.slots[k - 1]->SerialRecorded());
  }
  // Four different, consecutive numbers: 0998, 0999, 1000, 1001 in some order.
  EXPECT_EQ(numbers, (std::set<std::string>{"0998", "0999", "1000", "1001"}));
  const std::string record = test::ReadText(home.path() / "serials.txt");
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 4);
  EXPECT_EQ(std::count(record.begin(), record.end(), 'S'), 4 + 4);  // "SERIAL" and "Succeeded" per line
  EXPECT_EQ(b.wb.settings.serial.CurrentValue(), "1002");
  // The main buffers never got a number.
  EXPECT_EQ(b.wb.buffers.CodeBuffer.data()[0x100],
            static_cast<std::uint8_t>((0x100 * 13 + 0x100 / 97) & 0x7F));
}

TEST(MultiProgram, SlotLogLinesHaveTheirShortForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"Check CODE MEMORY empty............Elapsed time: 12ms", "Chk Code Empty...time: 12ms"},
      {"Check Data MEMORY empty............Elapsed time: 3ms", "Chk Data Empty...Time: 3ms"},
      {"Check User Row empty............Elapsed time: 0ms", "Chk User Row empty...Time: 0ms"},
      {"Software Data Protection Disable......OK!", "Data Protect Disable...OK!"},
      {"Programming User row............Elapsed time: 7ms", "Prog.User.row...Time: 7ms"},
      {"Verify USER ID ............Elapsed time: 1ms", "Verify USERID...Time: 1ms"},
      {"Programming Lock bits............Elapsed time: 2ms", "Prog.Lockbits...Time: 2ms"},
      {"Verify Lock bits.........Elapsed time: 2ms", "Verify Lockbits...Time: 2ms"},
      {"Software Data Protection Enable......OK!", "Software Data Prot.En...OK!"},
      {"Programme Code..Time: 40ms", "Programme Code..Time: 40ms"},
  };
  for (const auto& [line, short_line] : cases) EXPECT_EQ(ShortSlotLogLine(line), short_line) << line;
}

}  // namespace
}  // namespace brenvo
