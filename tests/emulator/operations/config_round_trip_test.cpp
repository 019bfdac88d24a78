// The configuration editor's state carried to an emulated chip and back, one
// chip of every configuration family: settings made through the editor's
// handlers are what Program writes (ConfigWriteCount units) and Verify
// compares (under ConfigVerifyMask); a Read shows the chip's cells again. The
// chip keeps only what its family can hold, so bits it has not are refused
// and Verify reports them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../core/operations/recording_reporter.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/config_fields.h"
#include "core/link/identity.h"
#include "core/operations/chip_operations.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

using emu::Area;

const Catalogue& TheCatalogue() {
  static SilentNotifier silent;
  static std::unique_ptr<Catalogue> catalogue = Catalogue::Load(silent, 0);
  return *catalogue;
}

SelectedChip ChipNamed(const std::string& name) {
  std::string error;
  const auto where = TheCatalogue().FindChip(name, &error);
  EXPECT_TRUE(where.has_value()) << error;
  return where ? *TheCatalogue().Record(*where) : SelectedChip{};
}

struct Bench {
  explicit Bench(const SelectedChip& chip) : emulator(1, {}, chip) {
    wb.programmers.transport = emulator.transport();
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
    SelectChip(wb, chip);
  }
  // Every configuration write keeps to what the firmware accepts.
  ~Bench() { EXPECT_EQ(emulator.Violations(), 0u) << emulator.ViolationReport(); }

  // Only the configuration areas the chip offers, as the dialog would tick them.
  bool Run(OperationCode code) {
    const AreaChoices offered = DefaultAreas(code, wb.chip);
    OperationRequest req;
    req.code = code;
    req.areas.config = offered.config;
    req.areas.lock = offered.lock;
    req.areas.user_id = offered.user_id;
    req.options.erase_before = false;
    req.options.check_id = false;
    SetWholeRange(wb.chip, req.options);
    reporter = testing::RecordingReporter();
    state = OperationState();
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    if (StartOperation(wb, ch, req, reporter, state)) RunOperationWorker(wb, ch, req, reporter, state);
    return !state.StopFlag;
  }
  std::vector<std::uint8_t> Cells(Area a) {
    return emulator.With(1, [a](emu::EmulatedProgrammer& p) { return p.area(a); });
  }

  Workbench wb;
  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  testing::RecordingReporter reporter;
  OperationState state;
};

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s, std::size_t n) {
  return {s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(n, s.size()))};
}

struct Case {
  SelectedChip chip;
  std::vector<std::string> settings;
  std::vector<std::uint8_t> config;  // what the chip then holds from config byte 0
  int lock = -1;                     // lock byte 0 it holds, -1 not checked
};

std::vector<Case> Cases() {
  return {
      {ChipNamed("ATmega328P"), {"CKSEL=2", "CKDIV8=1", "BODLEVEL=5", "LB1=0"}, {0xE2, 0xD9, 0xFD}, 0xFE},
      {ChipNamed("PIC18F4550"), {"WDTEN=0", "PLLDIV=4", "CP0=0"}, {0x04, 0x05, 0x1F, 0x1E}},
      {ChipNamed("PIC16F628A"), {"FOSC=4", "WDTE=0", "USER ID0=1234"}, {0xF8, 0x3F}},
      {ChipNamed("PIC16F84A"), {"CP=0", "WDTEN=0", "FOSC=2"}, {0x0A, 0x00}},
      {ChipNamed("PIC16F886"), {"LVP=0", "BOR4V=0"}, {0xFF, 0x2F, 0xFF, 0x3E}},
      {ChipNamed("PIC12F508"), {"MCLRE=0", "FOSC=2"}, {0xEE, 0x0F}},
      {ChipNamed("PIC18F25J10"), {"WDTEN=0", "FOSC=5"}, {0xE0, 0xF4, 0xC5}},
      {ChipNamed("AT90S2313"), {"FSTRT=0", "Lock Bit Byte=Lock LB1"}, {0xDE}, 0xFD},
      {ChipNamed("AT89S8253"), {"x2 ClockEnable=0", "Lock Byte=NO Lock Bit"}, {0xF8}, 0x07},
      {ChipNamed("AT89C2051"), {"Lock Byte=Lock LB1 LB2"}, {0x00}, 0x03},
      {ChipNamed("P89V51RD2"), {"SB2=1", "Enable Clock Double=1"}, {0x04}, 0x02},
      {ChipNamed("W78E52"), {"B0=0", "B7=0"}, {0x7E}},
      {ChipNamed("AT25010A"), {"Set Write Protection=2", "Status Reg.Write Protection=1"}, {0x88}},
      {ChipNamed("W25X40"), {"BP=5", "TB=1"}, {0x34}},
      {ChipNamed("P89C51RB2"), {"Locked Bit=1"}, {0x00}, 0x01},
      {ChipNamed("P89C660"), {"Locked Bit=1", "ISP Pages=8"}, {0x08}, 0x01},
      // Watch Dog on (its default) and ISP block 5 in option byte 1.
      {ChipNamed("P89V660"), {"ISP Block (N)=N = 05"}, {0xFF, 0xB5}},
      {ChipNamed("AT45DB011D"),
       {"Sec.0a Protect=1", "Sec.1 Protect=1", "Sec.0b Lock Down=1"},
       {0x00, 0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x30}},
      {ChipNamed("W25Q80DV"), {"BP=7", "SRP0=1", "QE=1"}, {0x9C, 0x02}},
      {ChipNamed("W25Q256JV"), {"BP=31"}, {0x7C, 0x00, 0x00}},
  };
}

TEST(ConfigRoundTrip, EveryFamilyProgramsWhatTheEditorShowsAndReadsItBack) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.chip.Name()));
    Bench b(c.chip);
    for (const std::string& s : c.settings) {
      const ConfigSettingResult r = ApplyConfigSetting(s, b.wb.chip, b.wb.config_block, b.wb.config);
      ASSERT_TRUE(r.ok) << s << ": " << r.message;
    }
    ASSERT_EQ(Bytes(b.wb.config_block.config(), c.config.size()), c.config) << "the editor's bytes";
    const ConfigBlock edited = b.wb.config_block;

    ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
    EXPECT_EQ(Bytes(b.Cells(Area::kConfig), c.config.size()), c.config);
    if (c.lock >= 0) {
      EXPECT_EQ(b.Cells(Area::kLock)[0], c.lock);
    }

    // A fresh selection shows the defaults; Read brings the chip's cells back.
    SelectChip(b.wb, c.chip);
    ASSERT_TRUE(b.Run(OperationCode::kRead)) << b.reporter.status;
    EXPECT_EQ(Bytes(b.wb.config_block.config(), c.config.size()), c.config);
    if (c.lock >= 0) {
      EXPECT_EQ(b.wb.config_block.lock()[0], c.lock);
    }
    EXPECT_EQ(Bytes(b.wb.config_block.user_id(), 8), Bytes(edited.user_id(), 8));

    ASSERT_TRUE(b.Run(OperationCode::kVerify)) << b.reporter.status;
    EXPECT_EQ(b.reporter.status, "Verify Result: Successful! ");
  }
}

// Bits a chip does not have cannot be stored: a verify after programming
// reports the first such byte, unless ConfigVerifyMask leaves it out.
TEST(ConfigRoundTrip, BitsTheChipCannotHoldAreRefused) {
  struct Refusal {
    const char* chip;
    const char* bytes;
    bool verified;  // the refused bits are inside ConfigVerifyMask
    std::vector<std::uint8_t> held;
  } cases[] = {
      // ATmega328P extended fuse: only BODLEVEL2..0 exist, the rest read 1.
      {"ATmega328P", "62D905", true, {0x62, 0xD9, 0xFD}},
      // PIC16F628A: bits 12-9 read 1 and a 14-bit word has no bits 14-15.
      {"PIC16F628A", "00C0", true, {0x00, 0x1E}},
      // W25Q80DV: BUSY and WEL are latches; the verify mask leaves them out.
      {"W25Q80DV", "FF03", false, {0xFC, 0x03}},
      // PIC12F508: only MCLRE, /CP, WDTE, FOSC1:0 exist, the rest read 1; the mask leaves them out.
      {"PIC12F508", "0000", false, {0xE0, 0x0F}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.chip);
    Bench b(ChipNamed(c.chip));
    ASSERT_TRUE(ApplyConfigBytes(c.bytes, b.wb.config_block).ok);
    EXPECT_EQ(b.Run(OperationCode::kProgram), !c.verified) << b.reporter.status;
    if (c.verified) {
      EXPECT_NE(b.reporter.status.find("CONFIG"), std::string::npos) << b.reporter.status;
    }
    EXPECT_EQ(Bytes(b.Cells(Area::kConfig), c.held.size()), c.held);
  }
}

// The PIC calibration-disable box decides whether Program touches the
// factory calibration words: ticked (the default) they survive, unticked
// the editor's values are written.
TEST(ConfigRoundTrip, CalibrationWordsAreWrittenOnlyWithTheBoxUnticked) {
  Bench b(ChipNamed("PIC16F684"));  // one configuration word and one calibration word
  const std::vector<std::uint8_t> factory = Bytes(b.Cells(Area::kConfig), 4);
  ASSERT_TRUE(ApplyConfigSetting("FOSC=4", b.wb.chip, b.wb.config_block, b.wb.config).ok);
  ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
  EXPECT_EQ(b.wb.config.ConfigWriteCount, 1u);
  EXPECT_EQ(b.Cells(Area::kConfig)[2], factory[2]);
  EXPECT_EQ(b.Cells(Area::kConfig)[3], factory[3]);

  ASSERT_TRUE(
      ApplyConfigSetting("Programming Calibration Word Disable=0", b.wb.chip, b.wb.config_block, b.wb.config)
          .ok);
  EXPECT_EQ(b.wb.config.ConfigWriteCount, 2u);
  ASSERT_TRUE(
      ApplyConfigSetting("CalibrationWord(2008H)=3412", b.wb.chip, b.wb.config_block, b.wb.config).ok);
  ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
  EXPECT_EQ(Bytes(b.Cells(Area::kConfig), 4)[2], 0x12);
  EXPECT_EQ(Bytes(b.Cells(Area::kConfig), 4)[3], 0x34);
}

// A chip erase resets what the family's erase resets: PIC configuration
// words and user IDs, AVR and 8051 lock bits; AVR fuses and the status
// register stay.
TEST(ConfigRoundTrip, ChipEraseResetsOnlyWhatTheChipErases) {
  struct Erase {
    const char* chip;
    const char* settings;
    bool config_kept;
  } cases[] = {{"ATmega328P", "CKSEL=0", true}, {"PIC16F628A", "WDTE=0", false}, {"W25Q80DV", "BP=1", true}};
  for (const Erase& c : cases) {
    SCOPED_TRACE(c.chip);
    Bench b(ChipNamed(c.chip));
    ASSERT_TRUE(ApplyConfigSetting(c.settings, b.wb.chip, b.wb.config_block, b.wb.config).ok);
    ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
    const std::vector<std::uint8_t> programmed = Bytes(b.Cells(Area::kConfig), 2);
    ASSERT_TRUE(b.Run(OperationCode::kErase)) << b.reporter.status;
    EXPECT_EQ(Bytes(b.Cells(Area::kConfig), 2) == programmed, c.config_kept);
    if (b.wb.chip.config_kind == config_kind::kAvrFuses) {
      EXPECT_EQ(b.Cells(Area::kLock)[0], 0xFF);
    }
  }
}

}  // namespace
}  // namespace brenvo
