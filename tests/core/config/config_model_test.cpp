// What each control of the configuration editor shows and what acting on it
// writes into ConfigBlock / ConfigWriteCount, family by family.
#include "core/config/config_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/config_control_ids.h"

namespace brenvo {
namespace {

using namespace config_ids;
using testing::Select;
using testing::Selected;

// The control as the editor would show it now (a default control when absent).
ConfigControl Control(const Selected& s, int id) {
  const ConfigControlSet set = BuildConfigControls(s.chip, s.block, s.state);
  const ConfigControl* c = set.Find(id);
  EXPECT_NE(c, nullptr) << "no control " << id;
  return c != nullptr ? *c : ConfigControl{};
}

bool Exists(const Selected& s, int id) {
  return BuildConfigControls(s.chip, s.block, s.state).Find(id) != nullptr;
}

ConfigEditResult Click(Selected& s, int id, bool ticked = true) {
  return ApplyConfigClick(id, ticked, s.chip, s.block, s.state);
}
ConfigEditResult Type(Selected& s, int id, std::string_view text) {
  return ApplyConfigText(id, text, s.chip, s.block, s.state);
}
ConfigEditResult Choose(Selected& s, int id, int index) {
  return ApplyConfigListChoice(id, index, s.chip, s.block, s.state);
}

TEST(HexEntry, ScansFromTheLastCharacter) {
  struct Case {
    const char* text;
    std::uint32_t value;
  } cases[] = {{"", 0},
               {"0", 0},
               {"1FF", 0x1FF},
               {"ff", 0xFF},
               {"4000", 0x4000},
               {"1G", 0x10},
               {"G1", 0x11},
               {"a-", 0xA0},
               {"-a", 0xAA},
               {"FFFFFFFF", 0xFFFFFFFF},
               {"123456789", 0x23456789}};
  for (const Case& c : cases) EXPECT_EQ(ParseHexEntry(c.text), c.value) << c.text;
}

TEST(AvrEditor, FuseAndLockColumnsClearBitsWhenTicked) {
  auto s = Select(config_kind::kAvrFuses, 1);
  // Column 3 is the lock byte: "LB1=0" (bit 0) is kBitBase + 24 + 7.
  EXPECT_EQ(Control(s, kBitBase + 24 + 2).caption, "BLB12=0");
  EXPECT_FALSE(Exists(s, kBitBase + 24 + 0)) << "lock bits 7 and 6 have no name";
  ASSERT_TRUE(Click(s, kBitBase + 31).handled);
  EXPECT_EQ(s.block.lock()[0], 0xFE);
  EXPECT_EQ(s.block.config()[3], 0x00) << "the fourth column never writes config byte 3";
  EXPECT_TRUE(Control(s, kBitBase + 31).checked);
  Click(s, kBitBase + 31, false);
  EXPECT_EQ(s.block.lock()[0], 0xFF);
  // Low byte bit 7 (BODLEVEL) then high byte bit 0 (BOOTRST).
  Click(s, kBitBase);
  EXPECT_EQ(s.block.config()[0], 0x61);
  Click(s, kBitBase + 8 + 7, false);
  EXPECT_EQ(s.block.config()[1], 0xD9 | 0x01);
}

TEST(AvrEditor, RadioLockLayoutAndUnnamedBits) {
  auto s = Select(config_kind::kAvrFuses, 17);
  EXPECT_FALSE(Exists(s, kGroupBase + 1)) << "no high-byte box";
  EXPECT_EQ(Control(s, kGroupBase + 3).rect.right, 705) << "the lock box widens";
  EXPECT_FALSE(Exists(s, kBitBase + 24 + 6)) << "no lock-bit check boxes with the radio group";
  struct Case {
    std::uint8_t lock;
    int selected;
  } cases[] = {{0xFF, kAvrLockBase},
               {0xFB, kAvrLockBase},
               {0xFD, kAvrLockBase + 1},
               {0xF9, kAvrLockBase + 2},
               {0xF8, kAvrLockBase + 2}};
  for (const Case& c : cases) {
    s.block.lock()[0] = c.lock;
    for (int id = kAvrLockBase; id <= kAvrLockBase + 2; ++id)
      EXPECT_EQ(Control(s, id).checked, id == c.selected) << int(c.lock);
  }
  Click(s, kAvrLockBase + 1);
  EXPECT_EQ(s.block.lock()[0], 0xFD);
  // Bit 7 of layout 17's low byte has no name: it can only change by a read or a load.
  s.block.config()[0] = 0x80;
  EXPECT_FALSE(Click(s, kBitBase).handled);
  EXPECT_EQ(s.block.config()[0], 0x80);
}

TEST(AvrEditor, CalibrationOption) {
  auto s = Select(config_kind::kAvrFuses, 4);
  EXPECT_TRUE(Control(s, kCalibDisable).checked);
  EXPECT_FALSE(Control(s, kCalibValueEdit).enabled);
  EXPECT_FALSE(Type(s, kCalibValueEdit, "12").handled) << "disabled edits do not write";
  Click(s, kCalibCode);
  EXPECT_EQ(s.block.calib_target(), 1);
  EXPECT_TRUE(Control(s, kCalibValueEdit).enabled);
  Type(s, kCalibValueEdit, "1FF");
  EXPECT_EQ(s.block.calib_value(), 0xFF);
  Type(s, kCalibAddressEdit, "0001fffe");
  EXPECT_EQ(s.block.calib_address(), 0x1FFFEu);
  EXPECT_EQ(Control(s, kCalibAddressEdit).text, "0001FFFE");
  Click(s, kCalibDisable);
  EXPECT_FALSE(Control(s, kCalibAddressEdit).enabled);
}

TEST(SmallAvrEditor, OneFuseByteAndLockRadios) {
  auto s = Select(config_kind::kAvrOneFuse, 1);
  EXPECT_EQ(Control(s, kBitBase + 2).caption, "SPIEN=0");
  Click(s, kBitBase + 7);  // RCEN=0
  EXPECT_EQ(s.block.config()[0], 0xDE);
  Click(s, kAvrLockBase + 2);
  EXPECT_EQ(s.block.lock()[0], 0xF9);
}

TEST(Pic14Editor, WordEditsMaskAndReport) {
  auto s = Select(config_kind::kPic14, 4);
  ConfigEditResult r = Type(s, kWordEditBase, "4000");
  EXPECT_TRUE(r.handled);
  EXPECT_EQ(r.notify, ConfigNotify::kUserIdChanged);
  EXPECT_EQ(r.message, "The Value must less than 0x3FFF !");
  EXPECT_EQ(s.block.UserIdWord(0), 0x0000);
  EXPECT_EQ(ConfigTextOnFocusLoss(kWordEditBase, s.chip, s.block), "0000");
  r = Type(s, kWordEditBase + 3, "3fff");
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(s.block.UserIdWord(3), 0x3FFF);
  // Bit 0 of word 0 (FOSC0) is kBitBase + 13.
  Click(s, kBitBase + 13);
  EXPECT_EQ(s.block.ConfigWord(0), 0x3FFE);
}

TEST(Pic14Editor, CalibrationWriteDisable) {
  auto s = Select(config_kind::kPic14, 67);
  EXPECT_TRUE(Exists(s, kBitBase + 14)) << "two-word layout edits word 1";
  EXPECT_TRUE(Control(s, kWriteDisable).checked);
  EXPECT_FALSE(Control(s, kWordEditBase + 5).enabled);
  EXPECT_FALSE(Type(s, kWordEditBase + 6, "1234").handled);
  Click(s, kWriteDisable, false);
  EXPECT_EQ(s.state.ConfigWriteCount, 4u);
  EXPECT_FALSE(Control(s, kWriteDisable).checked);
  EXPECT_TRUE(Control(s, kWordEditBase + 6).enabled);
  Type(s, kWordEditBase + 6, "1234");
  EXPECT_EQ(s.block.ConfigWord(3), 0x1234);
  Click(s, kWriteDisable, true);
  EXPECT_EQ(s.state.ConfigWriteCount, 2u);

  auto one = Select(config_kind::kPic14, 5);  // one word, two calibration words
  EXPECT_FALSE(Exists(one, kBitBase + 14));
  Click(one, kWriteDisable, false);
  EXPECT_EQ(one.state.ConfigWriteCount, 3u);
  Click(one, kWriteDisable, true);
  EXPECT_EQ(one.state.ConfigWriteCount, 1u);
  EXPECT_FALSE(Exists(Select(config_kind::kPic14, 4), kWriteDisable)) << "no calibration words, no check box";
}

TEST(Pic14Editor, BandGapBitsAreReadOnly) {
  auto s = Select(config_kind::kPic14, 63);
  EXPECT_EQ(Control(s, kBitBase).caption, "BG1");
  EXPECT_FALSE(Control(s, kBitBase).enabled);
  EXPECT_FALSE(Control(s, kBitBase + 1).enabled);
  EXPECT_FALSE(Click(s, kBitBase).handled);
  EXPECT_EQ(s.block.ConfigWord(0), 0x3FFF);
  EXPECT_TRUE(Control(s, kBitBase + 7).enabled);  // /CP
}

TEST(Pic12Editor, ResetVectorLayoutAndMask) {
  auto s = Select(config_kind::kPic12, 38);
  EXPECT_TRUE(Exists(s, kWordEditBase + 4));
  EXPECT_FALSE(Exists(s, kWordEditBase + 5));
  EXPECT_FALSE(Control(s, kWriteDisable).visible);
  EXPECT_FALSE(Click(s, kWriteDisable, false).handled);

  auto osc = Select(config_kind::kPic12, 6);
  EXPECT_TRUE(Control(osc, kWriteDisable).visible);
  EXPECT_FALSE(Control(osc, kWordEditBase + 4).enabled);
  Click(osc, kWriteDisable, false);
  EXPECT_EQ(osc.state.ConfigWriteCount, 3u);
  EXPECT_TRUE(Control(osc, kWordEditBase + 4).enabled);
  EXPECT_FALSE(Control(osc, kWordEditBase + 5).enabled);
  EXPECT_EQ(Type(osc, kWordEditBase + 1, "1000").message, "The Value must less than 0x0FFF !");
  EXPECT_EQ(osc.block.UserIdWord(1), 0);
  Click(osc, kBitBase + 11);  // FOSC0
  EXPECT_EQ(osc.block.ConfigWord(0), 0x0FFE);
}

TEST(Pic18Editor, GridOfBytes) {
  auto s = Select(config_kind::kPic18, 1);
  for (int id = kBitBase; id < kBitBase + 8; ++id) {
    EXPECT_EQ(Control(s, id).kind, ControlKind::kStatic);
    EXPECT_EQ(Control(s, id).caption, "-");
    EXPECT_FALSE(Control(s, id).enabled);
  }
  EXPECT_EQ(Control(s, kBitBase + 8).caption, "IESO");
  EXPECT_TRUE(Control(s, kBitBase + 8).checked);  // 0x07 has IESO (bit 7) programmed
  EXPECT_FALSE(Control(s, kBitBase + 8 + 7).checked);
  Click(s, kBitBase + 8 + 7);  // FOSC0 of 0x300001
  EXPECT_EQ(s.block.config()[1], 0x06);
}

TEST(Mcs51Editors, LockRadiosAndBitSense) {
  auto ordinary = Select(config_kind::k8051FourLocks, 0);
  auto variant = Select(config_kind::k8051FourLocks, 0, 0, 4);
  // Both start unlocked, whichever way their bits run.
  EXPECT_TRUE(Control(ordinary, kLock51Base).checked);
  EXPECT_TRUE(Control(variant, kLock51Base).checked);
  Click(ordinary, kLock51Base + 3);
  Click(variant, kLock51Base + 3);
  EXPECT_EQ(ordinary.block.lock()[0], 0x07);
  EXPECT_EQ(variant.block.lock()[0], 0x00);
  EXPECT_TRUE(Control(variant, kLock51Base + 3).checked);
  EXPECT_FALSE(Exists(Select(config_kind::k8051ThreeLocks, 0), kLock51Base + 3)) << "three levels only";

  // 137 sets bits when ticked; the others clear them.
  auto sb = Select(config_kind::k8051LockOptions, 0);
  sb.chip.voltage_b = 2;
  Click(sb, kBitBase);
  EXPECT_EQ(sb.block.lock()[0], 0x01);
  EXPECT_EQ(Control(sb, kBitBase + 10).caption, "Enable Clock Double");
  Click(sb, kBitBase + 10);
  EXPECT_EQ(sb.block.config()[0], 0x04);
  auto sec = Select(config_kind::k8051SecurityRegister, 0);
  Click(sec, kBitBase + 7);
  EXPECT_EQ(sec.block.config()[0], 0x7F);
  EXPECT_FALSE(Exists(sec, kBitBase + 3));
  Click(variant, kBitBase + 1);
  EXPECT_EQ(variant.block.config()[0], 0xF8);
}

TEST(Mcs51Editors, LockedBitAndIspPages) {
  auto s = Select(config_kind::k8051LockedBitIsp, 0);
  Click(s, kLockedBit);
  EXPECT_EQ(s.block.lock()[0], 1);
  ConfigEditResult r = Type(s, kIspPagesEdit, "09");
  EXPECT_EQ(s.block.config()[0], 0);
  EXPECT_EQ(r.message, "The Value must less than 0x08H!");
  r = Type(s, kIspPagesEdit, "08");
  EXPECT_EQ(s.block.config()[0], 8);
  EXPECT_TRUE(r.message.empty());
  EXPECT_FALSE(Exists(Select(config_kind::k8051LockedBit, 0), kIspPagesEdit));
}

TEST(Mcs51Options, ListsWriteTheirMaskedField) {
  auto s = Select(config_kind::k8051OptionLists, 0, 0);
  const int speed = kOptionListBase + 4;
  EXPECT_EQ(Control(s, speed).choices[5], "Int.OSC 4M");
  EXPECT_EQ(Control(s, speed).selected, 8);  // Ext.OSC
  Choose(s, speed, 5);
  EXPECT_EQ(s.block.config()[4], 0xFD) << "RTC bit 4 keeps its value";
  EXPECT_EQ(Control(s, speed).selected, 5);
  EXPECT_FALSE(Choose(s, speed, 9).handled);
  EXPECT_FALSE(Exists(s, kOptionListBase + 7)) << "record 0 has no VLR row";
}

TEST(Mcs51Options, PinFunctionOffLocksThePinLists) {
  auto s = Select(config_kind::k8051OptionLists, 0, 0);
  const int pin_func = kOptionListBase + 8, reset = kOptionListBase + 9;
  Choose(s, pin_func, 1);  // on
  EXPECT_EQ(s.block.config()[5], 0x0F);
  EXPECT_TRUE(Control(s, reset).enabled);
  Choose(s, reset, 0);  // Bi-Direction I/O
  EXPECT_EQ(s.block.config()[5], 0x07);
  Choose(s, pin_func, 0);  // off
  EXPECT_EQ(s.block.config()[5], 0xFF);
  for (int k = 9; k <= 12; ++k) EXPECT_FALSE(Control(s, kOptionListBase + k).enabled) << k;
  EXPECT_FALSE(Choose(s, reset, 0).handled);
}

TEST(StatusRegisterEditor, LevelsWpenAndWatchdog) {
  auto s = Select(config_kind::kStatusRegister, 0, 4);
  s.block.config()[0] = 0x88;
  EXPECT_TRUE(Control(s, kLevelBase + 2).checked);  // 1/2
  EXPECT_TRUE(Control(s, kWpenBase + 1).checked);
  EXPECT_FALSE(Control(s, kWpenBase).checked);
  Click(s, kLevelBase + 3);
  EXPECT_EQ(s.block.config()[0], 0x8C);
  Click(s, kWpenBase);
  EXPECT_EQ(s.block.config()[0], 0x0C);

  auto r1 = Select(config_kind::kStatusRegister, 0, 1);
  r1.block.config()[0] = 0x04;  // no level matches
  EXPECT_TRUE(Control(r1, kLevelBase + 1).checked);
  EXPECT_FALSE(Control(r1, kLevelBase).checked);

  auto wd = Select(config_kind::kStatusRegister, 0, 7);
  Click(wd, kWatchdogBase + 2);
  EXPECT_EQ(wd.block.config()[0], 0x20);
  EXPECT_FALSE(Exists(wd, kWpenBase));

  auto bits = Select(config_kind::kStatusRegister, 0, 21);  // mask 0x9C
  EXPECT_FALSE(Control(bits, kStatusBitBase + 1).enabled);
  Click(bits, kStatusBitBase + 3);  // BP2 set when ticked
  EXPECT_EQ(bits.block.config()[0], 0x10);
}

TEST(StatusRegisterEditor, TwoBytesDisableUnimplementedBits) {
  auto s = Select(config_kind::kStatusTwoBytes, 0, 1);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Control(s, kStatusBitBase + 8 + i).enabled) << "S" << 15 - i;
  Click(s, kStatusBitBase + 8 + 6);  // QE
  EXPECT_EQ(s.block.config()[1], 0x02);
}

TEST(DataFlashEditor, PairedSectorBits) {
  auto s = Select(config_kind::kDataFlash, 0, 1);
  Click(s, kFlashProtectBase);
  EXPECT_EQ(s.block.config()[1], 0xC0);
  Click(s, kFlashProtectBase, false);
  EXPECT_EQ(s.block.config()[1], 0x00);
  s.block.config()[1] = 0x80;  // as a chip read may return
  EXPECT_FALSE(Control(s, kFlashProtectBase).checked);
  Click(s, kFlashProtectBase + 2 + 2);  // Sec.3
  EXPECT_EQ(s.block.config()[2], 0x04);
  Click(s, kFlashLockBase + 1);
  EXPECT_EQ(s.block.config()[10], 0x30);
  EXPECT_FALSE(Exists(s, kFlashProtectBase + 2 + 3)) << "five protect sectors: 0a, 0b, 1-3";
  EXPECT_TRUE(Control(s, kFlashPowerOfTwo).checked);
  EXPECT_FALSE(Click(s, kFlashPowerOfTwo, false).handled);
}

TEST(ConfigEditor, KindsWithoutAnEditorBuildNothing) {
  for (std::uint8_t kind : {0, 6, 9, 128, 146}) {
    auto s = Select(kind, 1, 1);
    EXPECT_TRUE(BuildConfigControls(s.chip, s.block, s.state).controls.empty()) << int(kind);
    EXPECT_FALSE(Click(s, kBitBase).handled);
  }
}

}  // namespace
}  // namespace brenvo
