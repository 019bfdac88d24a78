// The information panes, the `info` lines, the voltage options and the
// protection-panel values that never talk to the chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/config_model.h"
#include "core/config/protection_values.h"
#include "core/config/voltage_options.h"

namespace brenvo {
namespace {

using testing::Select;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ConfigSummary, EveryFamilyFillsAPaneInBothLanguages) {
  struct Case {
    std::uint8_t kind;
    std::uint32_t param_d, config_index;
  } cases[] = {{9, 0, 0},
               {config_kind::kAvrFuses, 4, 0},
               {config_kind::kPic18, 1, 0},
               {config_kind::kPic14, 67, 0},
               {config_kind::kPic12, 6, 0},
               {config_kind::kPic18Short, 45, 0},
               {config_kind::kAvrOneFuse, 1, 0},
               {config_kind::k8051FourLocks, 0, 0},
               {config_kind::k8051ThreeLocks, 0, 0},
               {config_kind::k8051LockOptions, 0, 0},
               {config_kind::k8051SecurityRegister, 0, 0},
               {config_kind::kStatusRegister, 0, 4},
               {config_kind::k8051LockedBit, 0, 0},
               {config_kind::k8051LockedBitIsp, 0, 0},
               {config_kind::k8051OptionLists, 0, 0},
               {config_kind::kDataFlash, 0, 1},
               {config_kind::kStatusTwoBytes, 0, 1},
               {config_kind::kStatusThreeBytes, 0, 1}};
  for (const Case& c : cases) {
    auto s = Select(c.kind, c.param_d, c.config_index);
    const ConfigSummary en = BuildConfigSummary(s.chip, s.block, s.state, kLanguageEnglish);
    const ConfigSummary zh = BuildConfigSummary(s.chip, s.block, s.state, kLanguageChinese);
    EXPECT_FALSE(en.first.empty() && en.second.empty()) << int(c.kind);
    EXPECT_FALSE(zh.first.empty() && zh.second.empty()) << int(c.kind);
  }
  auto none = Select(3, 0);
  const ConfigSummary empty = BuildConfigSummary(none.chip, none.block, none.state, kLanguageEnglish);
  EXPECT_TRUE(empty.first.empty() && empty.second.empty());
}

TEST(ConfigSummary, FixedTexts) {
  auto pic18 = Select(config_kind::kPic18, 1);
  ConfigSummary s = BuildConfigSummary(pic18.chip, pic18.block, pic18.state, kLanguageEnglish);
  EXPECT_TRUE(
      Contains(s.first,
               "CONFIG:(0x300000-0x30000D)\n---------------------------\n 00 07 1F 1F 00 83 85 \n 00 03 "
               "C0 03 E0 03 40 "));
  EXPECT_TRUE(Contains(
      s.second, " USERID:(0x200000-0x200007)\n----------------------------\n  FF FF FF FF FF FF FF FF"));

  auto pic14 = Select(config_kind::kPic14, 5);
  pic14.block.SetUserIdWord(2, 0x0123);
  s = BuildConfigSummary(pic14.chip, pic14.block, pic14.state, kLanguageEnglish);
  EXPECT_TRUE(Contains(s.first, "\n   USER ID2 (2002H): 0x0123"));
  EXPECT_TRUE(Contains(s.second,
                       "     Config Word (2007H): 0x3FFF\nCalibration Word (2008H): 0x3FFF\nCalibration Word "
                       "(2009H): 0x3FFF"));

  auto pic12 = Select(config_kind::kPic12, 6);
  s = BuildConfigSummary(pic12.chip, pic12.block, pic12.state, kLanguageEnglish);
  EXPECT_TRUE(Contains(s.first, "\n   USER ID3 : 0x0FFF"));
  EXPECT_TRUE(Contains(s.second,
                       "\n    Reset Vector Word: 0x0FFF\n   Backup OSCCAL Word: 0x0FFF\n Reset Vector "
                       "Programming: "));

  auto status = Select(config_kind::kStatusThreeBytes, 0, 1);
  s = BuildConfigSummary(status.chip, status.block, status.state, kLanguageEnglish);
  EXPECT_EQ(s.second, "Status register Bytes: 0x00 0x00 0x00");

  auto flash = Select(config_kind::kDataFlash, 0, 1);
  flash.block.config()[2] = 0x01;
  flash.block.config()[14] = 0x80;
  s = BuildConfigSummary(flash.chip, flash.block, flash.state, kLanguageEnglish);
  EXPECT_TRUE(Contains(s.first, "Config: 0x01 0x00 0x00000001 0x00 0x80000000"));

  // Variant 5 locks everything with 0: its default is the unlocked 0x07.
  auto lock = Select(config_kind::k8051FourLocks, 0, 0, 5);
  s = BuildConfigSummary(lock.chip, lock.block, lock.state, kLanguageEnglish);
  EXPECT_EQ(s.first, "\n  Lock Byte: 0x07\nConfig Byte: 0x00");
}

TEST(ConfigSummary, OptionBytesAndAddressMap) {
  auto s = Select(config_kind::k8051OptionLists, 0, 0);
  s.chip.flags = chip_flags::kReservedRange;
  s.chip.code_size = 0x10000;
  ApplyConfigSelection(s.chip, s.block, s.state);
  const ConfigSummary summary = BuildConfigSummary(s.chip, s.block, s.state, kLanguageEnglish);
  EXPECT_EQ(summary.first, "\nConfig Optoin Bytes:\n---------------------------\n 55 7F F0 FF FF 02 00 FF");
  EXPECT_EQ(
      summary.second,
      "0x0000-0x7FFF: Chip Flash Address\n0xF000-0xFFFF: Chip ISP Address\n0x8000-0xEFFF: Buff Address is "
      "reserved\nWriter Mode and ICP mode");
}

TEST(ConfigSummary, InfoLines) {
  auto s = Select(config_kind::kAvrFuses, 4);
  const std::vector<std::string> lines = ConfigInfoLines(s.chip, s.block, s.state);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0].rfind("config: E1 99 FD 00", 0), 0u);
  EXPECT_EQ(lines[2], "lock: FF 00 00");
  EXPECT_EQ(lines[3], "ConfigUnitCount: 3");
  EXPECT_EQ(lines[4], "ConfigWriteCount: 3");
  EXPECT_EQ(lines[6], "ReservedStart: 0x00000000");
  bool low_fuse = false;
  for (const std::string& line : lines) low_fuse = low_fuse || Contains(line, "0xE1");
  EXPECT_TRUE(low_fuse);

  SelectedChip pic;
  pic.config_kind = config_kind::kPic12;
  pic.param_d = 38;
  const std::vector<std::string> fresh = ConfigInfoLinesAfterSelection(pic);
  EXPECT_EQ(fresh[0].rfind("config: FF 0F FF 0F FF 0F FF 0F 00", 0), 0u);
  EXPECT_EQ(fresh[3], "ConfigUnitCount: 2");
  EXPECT_EQ(fresh[5].rfind("ConfigVerifyMask: FF 0F FF", 0), 0u);
}

TEST(VoltageOptions, SelectionFollowsAndWritesNibbles) {
  SelectedChip chip;
  chip.config_kind = config_kind::kVoltageLists;
  chip.voltage_a = 0x47;
  chip.voltage_b = 0x20;
  chip.param_d = 300;
  std::vector<VoltageList> lists = BuildVoltageOptions(chip);
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_STREQ(lists[0].entries[lists[0].selected].text, "10.00V");
  EXPECT_STREQ(lists[1].entries[lists[1].selected].text, "3.30V");
  EXPECT_STREQ(lists[2].entries[lists[2].selected].text, "5.00V");
  EXPECT_EQ(lists[3].selected, -1) << "300 us is not offered";

  EXPECT_TRUE(ApplyVoltageChoice(kVppList, 5, chip));  // 21.00V
  EXPECT_EQ(chip.voltage_a, 0x27);
  EXPECT_TRUE(ApplyVoltageChoice(kVccList, 5, chip));  // 6.25V
  EXPECT_EQ(chip.voltage_b, 0x23);
  EXPECT_TRUE(ApplyVoltageChoice(kPulseList, 4, chip));
  EXPECT_EQ(chip.param_d, 500u);
  EXPECT_FALSE(ApplyVoltageChoice(kPulseList, 6, chip));
  EXPECT_FALSE(ApplyVoltageChoice(kVpp7List, 0, chip)) << "the seven-level list belongs to kind 7";

  chip.config_kind = config_kind::kVppProtect;
  lists = BuildVoltageOptions(chip);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].entries.size(), 7u);
  EXPECT_TRUE(ApplyVoltageChoice(kVpp7List, 5, chip));  // 18.00V
  EXPECT_EQ(chip.voltage_a, 0x67);
}

TEST(ProtectionPanel, SectorLayouts) {
  const SectorLayout* one = FindSectorLayout(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->count, 8);
  EXPECT_STREQ(one->titles->titles[1], "SEC0");
  EXPECT_STREQ(one->titles->titles[8], "SEC7");
  EXPECT_EQ(one->titles->width, 45);
  EXPECT_EQ(one->starts[7], 0xE000u);
  const SectorLayout* nine = FindSectorLayout(9);
  EXPECT_EQ(nine->count, 1);
  EXPECT_STREQ(nine->titles->titles[1], "Chip Protection State");
  EXPECT_EQ(nine->titles->width, 360);
  EXPECT_EQ(FindSectorLayout(12)->starts[0], 0x3C000u);
  EXPECT_EQ(FindSectorLayout(13)->starts[0], 0xC000u);
  EXPECT_STREQ(FindSectorLayout(12)->titles->titles[1], "Boot Sector Protection State");
  EXPECT_EQ(FindSectorLayout(15), nullptr);
}

TEST(ProtectionPanel, LockCellsAndMask) {
  EXPECT_EQ(ToggleLockCell("NO"), "LOCK");
  EXPECT_EQ(ToggleLockCell("LOCK"), "NO");
  EXPECT_EQ(ToggleLockCell(""), "NO");
  std::vector<std::string> cells = {"X", "LOCK", "NO", "NO", "NO", "NO", "NO", "NO", "LOCK"};
  EXPECT_EQ(LockMaskFromCells(cells), 0x81);
  cells = {"X", "NO"};
  EXPECT_EQ(LockMaskFromCells(cells), 0x00);
  cells = {"LOCK"};  // column 0 never counts
  EXPECT_EQ(LockMaskFromCells(cells), 0x00);
}

TEST(ProtectionPanel, TypedValues) {
  ConfigBlock block;
  ApplyProtectAddressText("1F", block);
  EXPECT_EQ(block.bytes[1], 0x1F);
  ApplyProtectAddressText("A", block);
  EXPECT_EQ(block.bytes[1], 0x0A);
  ApplyProtectAddressText("", block);
  EXPECT_EQ(block.bytes[1], 0x0A);

  block.user_id()[7] = 0x77;
  ApplyPic18UserIdText("123", block);
  const std::uint8_t expected[8] = {0x12, 0x30, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block.user_id()[i], expected[i]) << i;
  ApplyPic18UserIdText("00112233445566778899", block);  // only 16 characters count
  EXPECT_EQ(block.user_id()[7], 0x77);
  EXPECT_EQ(Pic18UserIdText(block), "0011223344556677");
  ApplyPic18UserIdText("ab", block);
  EXPECT_EQ(block.user_id()[0], 0xAB);
}

TEST(ProtectionPanel, CalibrationText) {
  const std::uint8_t bytes[4] = {0x9A, 0x9B, 0x9C, 0x9D};
  EXPECT_EQ(CalibrationBytesText(bytes), "(LOW)9A 9B 9C 9D ");
  EXPECT_EQ(CalibrationBytesText(std::span(bytes, 2)), "(LOW)9A 9B ");
  EXPECT_EQ(CalibrationBytesText(std::span(bytes, 1)), "9A ");
  EXPECT_EQ(CalibrationBytesText({}), "");
}

}  // namespace
}  // namespace brenvo
