// The main window's chip-dependent rules without widgets: which commands each
// kind of chip enables, the size text, the range text and row count of each display unit,
// the address checks of word-addressed chips, and page rounding that neither
// divides by a zero page size nor writes a doubled address back.
#include <gtest/gtest.h>

#include <cstring>

#include "core/shell/command_ids.h"
#include "core/shell/view_rules.h"
#include "core/workbench.h"

namespace brenvo {
namespace {

SelectedChip Chip(std::uint8_t protocol, std::uint32_t chip_type, std::uint32_t code_size, std::uint32_t flags = 0) {
  SelectedChip chip;
  chip.protocol = protocol;
  chip.chip_type = chip_type;
  chip.code_size = code_size;
  chip.flags = flags;
  return chip;
}

TEST(CommandEnabled, FollowsTheChipTheProjectAndTheArea) {
  struct Case {
    const char* what;
    SelectedChip chip;
    bool project_open;
    int area;
    int command;
    std::optional<bool> enabled;
  };
  const SelectedChip eeprom = Chip(3, 1, 0x8000, 0x10 | 0x20);
  const SelectedChip logic = Chip(0, 5, 0);
  const SelectedChip sram = Chip(215, 4, 0x8000);
  const SelectedChip gal = Chip(230, 3, 2194);
  const Case cases[] = {
      {"memory reads", eeprom, false, kAreaCode, cmd::kRead, true},
      {"memory has no tester", eeprom, false, kAreaCode, cmd::kTest, false},
      {"logic cannot be read", logic, false, kAreaCode, cmd::kProgram, false},
      {"logic is tested", logic, false, kAreaCode, cmd::kTest, true},
      {"SRAM protocols 208-223 are tested", sram, false, kAreaCode, cmd::kBlankCheck, false},
      {"erase needs its flag", logic, false, kAreaCode, cmd::kErase, false},
      {"erase flag", eeprom, false, kAreaCode, cmd::kErase, true},
      {"read ID flag", eeprom, false, kAreaCode, cmd::kReadId, true},
      {"no multi-programming for PLDs", gal, false, kAreaCode, cmd::kMultiProgramming, false},
      {"multi-programming for memories", eeprom, false, kAreaCode, cmd::kMultiProgramming, true},
      {"no project to close", eeprom, false, kAreaCode, cmd::kProjectClose, false},
      {"a project to close", eeprom, true, kAreaCode, cmd::kProjectPassword, true},
      {"find in code", eeprom, false, kAreaCode, cmd::kFind, true},
      {"no find in the configuration", eeprom, false, kAreaConfig, cmd::kGoTo, false},
      {"no paste into a fuse map", gal, false, kAreaCode, cmd::kPaste, false},
      {"copy needs a block", eeprom, false, kAreaCode, cmd::kCopy, false},
      {"the spacer never", eeprom, false, kAreaCode, cmd::kToolbarSpacer, false},
      {"open file is not decided here", eeprom, false, kAreaCode, cmd::kOpenFile, std::nullopt},
  };
  for (const Case& c : cases) {
    CommandContext context;
    context.chip = &c.chip;
    context.project_open = c.project_open;
    context.active_area = c.area;
    EXPECT_EQ(CommandEnabled(c.command, context), c.enabled) << c.what;
  }
}

TEST(RangeAndRows, FollowTheDisplayUnit) {
  struct Case {
    SelectedChip chip;
    const char* end_text;
    std::uint32_t code_rows;
  };
  const Case cases[] = {
      {Chip(3, 1, 0x8000), "00007FFF", 0x800},
      {Chip(3, 1, 0x8008), "00008007", 0x801},                          // a part row counts
      {Chip(40, 2, 0x4000, chip_flags::kDisplayWords), "00001FFF", 0x400},  // 8 words a row
      {Chip(230, 3, 2194, chip_flags::kDisplayBits), "00002193", 69},       // fuse numbers in decimal
      {Chip(0, 5, 0), "00000000", 0},                                      // no code area
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RangeEndText(c.chip), c.end_text);
    EXPECT_EQ(AreaRows(c.chip, kAreaCode), c.code_rows) << c.end_text;
  }
}

// The size text names the code area in its display unit (less a reserved
// range), adds every other area, and is empty without a chip.
TEST(ChipCapacityText, FollowsTheUnitTheAreasAndTheReservedRange) {
  struct Case {
    SelectedChip chip;
    std::uint32_t reserved_start, reserved_end;
    std::int32_t language;
    const char* text;
  };
  auto with = [](SelectedChip c, std::uint32_t data, std::uint32_t extra) {
    c.data_size = data;
    c.extra_size = extra;
    return c;
  };
  const Case cases[] = {
      {Chip(0, 0, 0), 0, 0, 0, ""},
      {with(Chip(11, 2, 0x8000), 0x400, 0), 0, 0, 0, "0x8000 Bytes + 0x400 Bytes"},
      {with(Chip(13, 2, 0x1000, chip_flags::kDisplayWords), 0x80, 0), 0, 0, 0, "0x800 Words + 0x80 Bytes"},
      {with(Chip(13, 2, 0x1000, chip_flags::kDisplayWords), 0x80, 0), 0, 0, 1, "0x800 字 + 0x80 字节"},
      {Chip(224, 3, 2194, chip_flags::kDisplayBits), 0, 0, 0, "2194 Bits"},
      {with(Chip(17, 2, 0x3000), 0x800, 0x40), 0, 0, 0, "0x3000 Bytes + 0x800 Bytes + 0x40 Bytes"},
      {Chip(4, 2, 0x10000, chip_flags::kReservedRange), 0x8000, 0xF000, 0, "0x9000 Bytes"},
      {Chip(4, 2, 0x10000), 0x8000, 0xF000, 0, "0x10000 Bytes"},  // no reserved range without its flag
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChipCapacityText(c.chip, c.reserved_start, c.reserved_end, c.language), c.text);
  }
}

TEST(RangeChecks, DoubleWordAddressesAndSkipTheBitUnit) {
  const SelectedChip words = Chip(40, 2, 0x4000, chip_flags::kWordAddressed | chip_flags::kDisplayWords);
  EXPECT_FALSE(StartAddressOutOfRange(words, "1FFF"));
  EXPECT_TRUE(StartAddressOutOfRange(words, "2000"));
  EXPECT_FALSE(EndAddressOutOfRange(words, "1FFF"));
  EXPECT_TRUE(EndAddressOutOfRange(words, "2000"));
  // Nine digits must not wrap into a small address.
  EXPECT_TRUE(StartAddressOutOfRange(Chip(3, 1, 0x8000), "100000000"));
  EXPECT_FALSE(EndAddressOutOfRange(Chip(230, 3, 2194, chip_flags::kDisplayBits), "99999999"));
}

TEST(RoundEndAddress, WordChipsAndZeroPages) {
  SelectedChip words = Chip(40, 2, 0x4000, chip_flags::kWordAddressed | chip_flags::kPageAlignedRange);
  words.param_c = 64;
  // Word 0x10 is bytes 0x20-0x21: rounded to byte 0x3F, shown as word 0x1f.
  const EndRounding rounded = RoundEndAddress(words, "10");
  EXPECT_TRUE(rounded.adjusted);
  EXPECT_EQ(rounded.text, "1f");
  words.param_c = 0;
  EXPECT_FALSE(RoundEndAddress(words, "10").adjusted);
  EXPECT_EQ(PageSizeMessage(256, kLanguageEnglish).substr(0, 35), "Programming page size is 256 bytes ");
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

// A connection asked for without the view: the chip's default when nothing is
// asked, the ICSP port with or without power only where the chip has one.
TEST(RequestedInterface, DefaultsAndRefusesAPortTheChipLacks) {
  struct Case {
    std::uint32_t flags;
    bool icsp, vcc;
    std::optional<std::uint8_t> want;
  };
  const Case cases[] = {
      {0, false, false, kInterfaceZif},
      {0, true, false, std::nullopt},
      {0, false, true, std::nullopt},
      {chip_flags::kIcspAllowed, false, false, kInterfaceZif},
      {chip_flags::kIcspAllowed, true, false, kInterfaceIcsp},
      {chip_flags::kIcspAllowed, false, true, kInterfaceIcspVcc},
      {chip_flags::kIcspOnly, false, false, kInterfaceIcspVcc},
      {chip_flags::kIcspOnly, true, false, kInterfaceIcsp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RequestedInterface(Chip(3, 2, 0x1000, c.flags), c.icsp, c.vcc), c.want)
        << c.flags << " " << c.icsp << c.vcc;
  }
}

}  // namespace
}  // namespace brenvo
