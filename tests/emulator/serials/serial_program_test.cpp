// Program with automatic serial numbers against an emulated programmer: each
// chip gets its own number at the address, the record file its line, the
// settings are saved after each chip (config.dat or the open project), and
// every refusal keeps the chip unprogrammed and the numbering unchanged.
#include <gtest/gtest.h>

#include <memory>

#include "../../core/operations/recording_reporter.h"
#include "../../core/support/fixed_time.h"
#include "../../core/support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/link/identity.h"
#include "core/operations/chip_operations.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

using testing::RecordingReporter;

SelectedChip ChipNamed(const char* name) {
  static SilentNotifier silent;
  static std::unique_ptr<Catalogue> catalogue = Catalogue::Load(silent, 0);
  std::string error;
  const auto where = catalogue->FindChip(name, &error);
  EXPECT_TRUE(where.has_value()) << error;
  return where ? *catalogue->Record(*where) : SelectedChip{};
}

std::tm FixedClock() { return test::FixedTime(2026, 7, 1, 12, 0, 0); }

struct Bench {
  explicit Bench(const char* chip = "AT28C256") : emulator(1, {}, ChipNamed(chip)) {
    wb.programmers.transport = emulator.transport();
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
    SelectChip(wb, ChipNamed(chip));
    wb.serials.local_time = FixedClock;
    wb.serials.sleep = [](std::chrono::milliseconds) {};
    wb.serials.settings_dir = home.path();
    SerialSettings& s = wb.settings.serial;
    s.enabled = 1;
    s.length = 4;
    s.start_address = 0x100;
    s.code = kSerialCodeAscii;
    s.increment_format = kSerialFormatDecimal;
    s.from_high_address = 1;
    s.SetCurrentValue("0998");
    s.SetRecordFile((home / "serials.txt").string());
  }

  bool Program() {
    OperationRequest req;
    req.code = OperationCode::kProgram;
    req.areas = DefaultAreas(req.code, wb.chip);
    req.options.check_id = wb.chip.id_length > 0;
    req.options.auto_serial = true;
    SetWholeRange(wb.chip, req.options);
    reporter = RecordingReporter();
    state = OperationState();
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    if (StartOperation(wb, ch, req, reporter, state)) RunOperationWorker(wb, ch, req, reporter, state);
    return !state.StopFlag;
  }
  std::string ChipText(std::uint32_t at, std::uint32_t n) {
    return emulator.With(1, [&](emu::EmulatedProgrammer& p) {
      const auto& code = p.area(emu::Area::kCode);
      return std::string(code.begin() + at, code.begin() + at + n);
    });
  }
  SerialSettings Saved() {
    ConfigFile config;
    LoadConfig(home.path(), config);
    return config.serial;
  }

  test::TempDir home;
  Workbench wb;
  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  RecordingReporter reporter;
  OperationState state;
};

TEST(SerialProgram, EachChipGetsItsNumberItsLineAndTheSettingsAreSaved) {
  Bench b;
  std::string record;
  // The advance strips leading zeros; the chip's four characters keep them.
  const std::pair<const char*, const char*> chips[] = {{"0998", "0998"}, {"0999", "999"}, {"1000", "1000"}};
  for (const auto& [expected, value] : chips) {
    SCOPED_TRACE(expected);
    ASSERT_TRUE(b.Program()) << b.reporter.status;
    EXPECT_EQ(b.ChipText(0x100, 4), expected);
    EXPECT_EQ(b.ChipText(0xFC, 4), "\xFF\xFF\xFF\xFF");
    record += "SERIAL:" + std::string(value) + "  --->Succeeded at 2026-07-01 12:00:00\r\n";
    EXPECT_EQ(test::ReadText(b.home / "serials.txt"), record);
    EXPECT_EQ(b.Saved(), b.wb.settings.serial);
    EXPECT_EQ(b.wb.buffers.BufferSum, ComputeBufferSum(b.wb.buffers, b.wb.chip));
    EXPECT_EQ(b.wb.buffers.CodeMarks[0x100], kSerialMark);
    EXPECT_EQ(b.reporter.positions_shown, 1);
    EXPECT_EQ(b.reporter.serial_saves, 0);
  }
  EXPECT_EQ(b.wb.settings.serial.CurrentValue(), "1001");
}

TEST(SerialProgram, ARecordFileThatCannotBeWrittenStopsBeforeTheChip) {
  Bench b;
  b.wb.settings.serial.SetRecordFile((b.home / "no-folder" / "serials.txt").string());
  EXPECT_FALSE(b.Program());
  EXPECT_EQ(b.reporter.messages, std::vector<std::string>{"Serials Record file Error!"});
  EXPECT_EQ(b.ChipText(0x100, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(b.wb.settings.serial.CurrentValue(), "0998");
  // Nothing was sent after the transaction was closed again.
  EXPECT_FALSE(b.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.transaction_open(); }));
}

TEST(SerialProgram, AFailedGenerationShowsText117AndWhy) {
  Bench b;
  b.wb.settings.serial.start_address = 0x7FFE;  // 4 bytes do not fit in 32 KiB
  EXPECT_FALSE(b.Program());
  EXPECT_EQ(b.reporter.messages,
            std::vector<std::string>{"An error occurred while assigning the automatic serial number!"});
  ASSERT_FALSE(b.reporter.log.empty());
  EXPECT_EQ(b.reporter.log.back(),
            "Serials  addresses over storage size!\nPlease reset  start address or serails length.");
  EXPECT_EQ(b.wb.settings.serial.CurrentValue(), "0998");
}

TEST(SerialProgram, AFailedChipIsRecordedAsAnErrorAndItsNumberIsUsedUp) {
  Bench b;
  b.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("verify-fail=0x100", nullptr); });
  EXPECT_FALSE(b.Program());
  EXPECT_EQ(test::ReadText(b.home / "serials.txt"), "SERIAL:0998  --->ERROR at 2026-07-01 12:00:00\r\n");
  EXPECT_EQ(b.Saved().CurrentValue(), "999");
}

TEST(SerialProgram, AnOpenProjectKeepsTheSettingsInsteadOfConfigDat) {
  Bench b;
  b.wb.ProjectOpen = true;
  ASSERT_TRUE(b.Program());
  EXPECT_EQ(b.reporter.serial_saves, 1);
  EXPECT_FALSE(std::filesystem::exists(b.home / "config.dat"));
}

}  // namespace
}  // namespace brenvo
