// Chip selection fills ConfigBlock with the family defaults and derives the
// counts, verify mask, reserved range and chip ID the operations rely on.
#include <gtest/gtest.h>

#include <vector>

#include "config_fixture.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/config_tables.h"

namespace brenvo {
namespace {

using testing::Select;

struct DefaultsCase {
  const char* what;
  std::uint8_t kind;
  std::uint32_t param_d;
  std::uint32_t config_index;
  std::uint8_t variant;
  std::vector<std::uint8_t> config;  // leading config bytes
  int lock0;                         // -1: not checked
  std::uint32_t units, writes;
  std::vector<std::uint8_t> mask;  // leading verify-mask bytes
};

TEST(ConfigSelection, FamilyDefaultsCountsAndMasks) {
  const std::vector<DefaultsCase> cases = {
      {"AVR layout 4", config_kind::kAvrFuses, 4, 0, 0, {0xE1, 0x99, 0xFD}, 0xFF, 3, 3, {0xFF, 0xFF, 0xFF}},
      {"AVR layout 17, no high byte",
       config_kind::kAvrFuses,
       17,
       0,
       0,
       {0xF2, 0xFF, 0xFF},
       0xFF,
       1,
       1,
       {0xFF}},
      {"AVR layout 16, no extended byte",
       config_kind::kAvrFuses,
       16,
       0,
       0,
       {0xE1, 0xF7, 0xFF},
       0xFF,
       2,
       2,
       {0xFF}},
      {"small AVR layout 4", config_kind::kAvrOneFuse, 4, 0, 0, {0x1C}, 0xFF, 1, 1, {0xFF}},
      {"PIC14 one word, no calibration",
       config_kind::kPic14,
       4,
       0,
       0,
       {0xFF, 0x3F, 0xFF, 0x3F},
       -1,
       1,
       1,
       {0xFF, 0xFF}},
      {"PIC14 one word, two calibration words", config_kind::kPic14, 5, 0, 0, {0xFF, 0x3F}, -1, 3, 1, {0xFF}},
      {"PIC14 two words, three extra",
       config_kind::kPic14,
       67,
       0,
       0,
       {0xFF, 0x3F, 0xFF, 0x3F},
       -1,
       4,
       2,
       {0xFF, 0xFF}},
      {"PIC14 two words, no calibration", config_kind::kPic14, 42, 0, 0, {0xFF, 0x3F}, -1, 2, 2, {0xFF}},
      {"PIC14 band-gap layout", config_kind::kPic14, 63, 0, 0, {0xFF, 0x3F}, -1, 1, 1, {0xFF, 0x01, 0xFF}},
      {"PIC14 default 0x3FBF", config_kind::kPic14, 134, 0, 0, {0xBF, 0x3F}, -1, 1, 1, {0xFF}},
      {"PIC12 layout 1",
       config_kind::kPic12,
       1,
       0,
       0,
       {0xFF, 0x0F, 0xFF, 0x0F},
       -1,
       1,
       1,
       {0x0F, 0x00, 0xFF}},
      {"PIC12 layout 38", config_kind::kPic12, 38, 0, 0, {0xFF, 0x0F}, -1, 2, 1, {0xFF, 0x0F}},
      {"PIC12 layout 17", config_kind::kPic12, 17, 0, 0, {0x0F, 0x00}, -1, 1, 1, {0x1F, 0x00}},
      {"PIC18 layout 1",
       config_kind::kPic18,
       1,
       0,
       0,
       {0x00, 0x07, 0x1F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
       -1,
       1,
       1,
       {0x00}},  // verified in the implemented bits only: this part has no CONFIG1L bits
      {"PIC18-J layout 45",
       config_kind::kPic18Short,
       45,
       0,
       0,
       {0xE1, 0xF4, 0xC7, 0xFF, 0xF2, 0xF1, 0xFF, 0xFF},
       -1,
       1,
       1,
       {0xE1}},  // DEBUG, XINST, STVREN, WDTEN
      {"8051 lock, variant 4 (inverted: 0x07 is no lock)",
       config_kind::k8051FourLocks,
       0,
       0,
       4,
       {0xFA},
       0x07,
       1,
       1,
       {0xFF}},
      {"8051 lock, variant 5", config_kind::k8051ThreeLocks, 0, 0, 5, {0x00}, 0x07, 1, 1, {0xFF}},
      {"8051 lock, ordinary", config_kind::k8051ThreeLocks, 0, 0, 0, {0x00}, 0x00, 1, 1, {0xFF}},
      {"8051 security register", config_kind::k8051SecurityRegister, 0, 0, 0, {0xFF}, -1, 1, 1, {0xFF}},
      {"8051 ISP pages", config_kind::k8051LockedBitIsp, 0, 0, 0, {0x00}, 0x00, 1, 1, {0xFF}},
      {"8051 options record 0",
       config_kind::k8051OptionLists,
       0,
       0,
       0,
       {0xFF, 0xFF, 0x55, 0x7F, 0xF0, 0xFF, 0xFF, 0x02, 0x00, 0xFF, 0xFF, 0xFF},
       -1,
       12,
       12,
       {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}},
      {"8051 options record 13",
       config_kind::k8051OptionLists,
       0,
       13,
       0,
       {0xFF, 0x02 | 0x10 | 0x20 | 0x80},
       -1,
       2,
       2,
       {0xA0, 0xFF, 0x00}},
      {"status register record 6", config_kind::kStatusRegister, 0, 6, 0, {0xF0}, -1, 1, 1, {0x0C, 0xFF}},
      {"status register record 1", config_kind::kStatusRegister, 0, 1, 0, {0x00}, -1, 1, 1, {0x8C}},
      {"two status bytes record 1",
       config_kind::kStatusTwoBytes,
       0,
       1,
       0,
       {0x00, 0x00},
       -1,
       2,
       2,
       {0xFC, 0x03, 0xFF}},
      {"three status bytes",
       config_kind::kStatusThreeBytes,
       0,
       1,
       0,
       {0x00, 0x00, 0x00},
       -1,
       3,
       3,
       {0xFC, 0x00, 0x00, 0xFF}},
      {"DataFlash record 1, power of 2", config_kind::kDataFlash, 0, 1, 0, {0x01, 0x00}, -1, 4, 4, {0xFF}},
      {"DataFlash record 8", config_kind::kDataFlash, 0, 8, 0, {0x00, 0x00}, -1, 16, 16, {0xFF}},
  };
  for (const DefaultsCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = Select(c.kind, c.param_d, c.config_index, c.variant);
    for (std::size_t i = 0; i < c.config.size(); ++i)
      EXPECT_EQ(s.block.config()[i], c.config[i]) << "byte " << i;
    if (c.lock0 >= 0) {
      EXPECT_EQ(s.block.lock()[0], c.lock0);
    }
    EXPECT_EQ(s.state.ConfigUnitCount, c.units);
    EXPECT_EQ(s.state.ConfigWriteCount, c.writes);
    for (std::size_t i = 0; i < c.mask.size(); ++i)
      EXPECT_EQ(s.state.ConfigVerifyMask[i], c.mask[i]) << "mask " << i;
  }
}

TEST(ConfigSelection, PicWordsAndUserIdsAreBlankForTheirWidth) {
  auto pic14 = Select(config_kind::kPic14, 1);
  auto pic12 = Select(config_kind::kPic12, 4);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(pic14.block.UserIdWord(k), 0x3FFF);
    EXPECT_EQ(pic12.block.UserIdWord(k), 0x0FFF);
  }
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(pic14.block.ConfigWord(k), 0x3FFF);
    EXPECT_EQ(pic12.block.ConfigWord(k), 0x0FFF);
  }
  auto pic18 = Select(config_kind::kPic18, 2);
  for (auto b : pic18.block.user_id()) EXPECT_EQ(b, 0xFF);
}

// The clear commands run SetConfigDefaults alone: it writes only the bytes the
// family owns, so the AVR lock byte and calibration fields survive.
TEST(ConfigSelection, SetConfigDefaultsTouchesOnlyTheFamilysBytes) {
  SelectedChip chip;
  chip.config_kind = config_kind::kAvrFuses;
  chip.param_d = 4;
  ConfigBlock block;
  block.bytes.fill(0xAA);
  SetConfigDefaults(chip, block);
  EXPECT_EQ(block.config()[0], 0xE1);
  EXPECT_EQ(block.config()[2], 0xFD);
  EXPECT_EQ(block.config()[3], 0xAA);
  EXPECT_EQ(block.lock()[0], 0xAA);
  EXPECT_EQ(block.calib_value(), 0xAA);

  chip.config_kind = 1;  // no configuration family
  ConfigBlock untouched;
  untouched.bytes.fill(0x5A);
  SetConfigDefaults(chip, untouched);
  for (auto b : untouched.bytes) EXPECT_EQ(b, 0x5A);
}

TEST(ConfigSelection, ResetsTheStateOfThePreviousChip) {
  ConfigBlock block;
  ConfigState state;
  SelectedChip chip;
  chip.config_kind = config_kind::k8051OptionLists;
  chip.flags = chip_flags::kReservedRange;
  ApplyConfigSelection(chip, block, state);
  EXPECT_EQ(state.ReservedStart, 0x8000u);
  EXPECT_EQ(state.ReservedEnd, 0xF000u);
  EXPECT_EQ(state.ConfigUnitCount, 12u);

  chip = SelectedChip{};
  chip.config_kind = config_kind::kSectorProtect;
  ApplyConfigSelection(chip, block, state);
  EXPECT_EQ(state.ReservedStart, 0u);
  EXPECT_EQ(state.ReservedEnd, 0u);
  EXPECT_EQ(state.ConfigUnitCount, 1u);
  EXPECT_EQ(state.ConfigWriteCount, 1u);
  for (auto m : state.ConfigVerifyMask) EXPECT_EQ(m, 0xFF);
}

TEST(ConfigSelection, ReservedRangeOnlyForChipsThatDeclareIt) {
  auto s = Select(config_kind::k8051OptionLists, 0, 0);
  EXPECT_EQ(s.state.ReservedStart, 0u);
  EXPECT_EQ(s.state.ReservedEnd, 0u);
}

TEST(ConfigSelection, ChipIdFromThePic18LayoutKeepsCatalogueIdWhenUnknown) {
  SelectedChip chip;
  chip.config_kind = config_kind::kPic18;
  chip.param_d = 4;  // PIC18F4520: DEVID2 0x10, DEV<2:0> 100
  chip.chip_id = 0x1234;
  ConfigBlock block;
  ConfigState state;
  ApplyConfigSelection(chip, block, state);
  EXPECT_EQ(chip.chip_id, 0x1080u);
  EXPECT_EQ(ConfigLayoutChipId(config_kind::kPic18, 1), 0x1140u);

  chip.param_d = 12;  // ID not entered: the catalogue's value stays
  chip.chip_id = 0x0420;
  ApplyConfigSelection(chip, block, state);
  EXPECT_EQ(chip.chip_id, 0x0420u);
}

TEST(ConfigSelection, ProtectRegisterDefaultsOfKind5) {
  auto s = Select(5, 0);
  s.chip.code_size = 512;
  ApplyConfigSelection(s.chip, s.block, s.state);
  EXPECT_EQ(s.block.bytes[0], 1);
  EXPECT_EQ(s.block.bytes[1], 0xFF);
}

TEST(ConfigSelection, MissingLayoutChangesNothingAndNeverReadsOutside) {
  for (std::uint8_t kind :
       {config_kind::kAvrFuses, config_kind::kPic18, config_kind::kPic14, config_kind::kPic12,
        config_kind::kPic18Short, config_kind::kAvrOneFuse, config_kind::kStatusRegister,
        config_kind::k8051OptionLists, config_kind::kDataFlash, config_kind::kStatusTwoBytes,
        config_kind::kStatusThreeBytes}) {
    SelectedChip chip;
    chip.config_kind = kind;
    chip.param_d = 0xFFFFFFFF;
    chip.config_index = 0xFFFFFFFF;
    ConfigBlock block;
    block.bytes.fill(0x5A);
    ConfigState state;
    ApplyConfigSelection(chip, block, state);
    EXPECT_EQ(state.ConfigUnitCount, 1u) << int(kind);
    EXPECT_EQ(block.config()[0], 0x5A) << int(kind);  // word 0 of a PIC keeps its value too
  }
}

TEST(ConfigLayoutFacts, ContractQueries) {
  EXPECT_TRUE(Pic14TwoWordLayout(37));
  EXPECT_TRUE(Pic14TwoWordLayout(80));
  EXPECT_FALSE(Pic14TwoWordLayout(36));
  EXPECT_FALSE(Pic14TwoWordLayout(0));
  EXPECT_FALSE(Pic14TwoWordLayout(146));
  EXPECT_EQ(Pic12WordCount(1), 1);
  EXPECT_EQ(Pic12WordCount(16), 3);
  EXPECT_EQ(Pic12WordCount(38), 2);
  EXPECT_EQ(Pic12WordCount(41), 1);
  EXPECT_EQ(Pic12WordCount(47), 0);
  EXPECT_EQ(AvrCalibrationByteCount(1), 4);
  EXPECT_EQ(AvrCalibrationByteCount(15), 2);
  EXPECT_EQ(AvrCalibrationByteCount(22), 1);
  EXPECT_EQ(AvrCalibrationByteCount(23), 0);
  EXPECT_EQ(Pic14IdWidth(999), 0);
}

}  // namespace
}  // namespace brenvo
