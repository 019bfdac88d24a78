// The chip-ID check before an operation and the Read ID display: every reply
// format, matching and not.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/operations/chip_id.h"

namespace brenvo {
namespace {

std::array<std::uint8_t, 32> Reply(std::initializer_list<std::uint8_t> head) {
  std::array<std::uint8_t, 32> r{};
  std::copy(head.begin(), head.end(), r.begin());
  return r;
}

TEST(ChipIdVerdict, EveryFormatMatchesAndLogsItsForm) {
  struct Case {
    std::array<std::uint8_t, 32> reply;
    std::uint32_t chip_id;
    int id_length;
    int width;
    std::string line;
  };
  const Case cases[] = {
      {Reply({2, 0, 0x34, 0x12, 0x78, 0x56}), 0x56781234, 4, 0, "ID: 0x1234 5678......OK!"},
      {Reply({3, 0, 0x43, 0x0D}), 0x0D40, 2, 0, "ID: 0x06A Rev=0x03......OK!"},
      // A 14-bit PIC with a 9-bit ID: 0x0E43 -> ID 0x072, revision 3.
      {Reply({4, 0, 0x43, 0x0E}), 0x72, 2, 9, "ID: 0x072 Rev=0x03......OK!"},
      {Reply({4, 0, 0x47, 0x0E}), 0xE4, 2, 10, "ID: 0x0E4 Rev=0x07......OK!"},
      {Reply({0x11, 0, 0xEF, 0x40, 0x18}), 0x1840EF, 3, 0, "ID: 0x EF 40 18 ......OK!"},
  };
  for (const Case& c : cases) {
    SelectedChip chip;
    chip.chip_id = c.chip_id;
    chip.id_length = c.id_length;
    const ChipIdVerdict r = EvaluateChipId(c.reply, chip, c.width, 0);
    EXPECT_TRUE(r.match) << c.line;
    EXPECT_EQ(r.log, std::vector<std::string>{c.line});
  }
}

TEST(ChipIdVerdict, MismatchLogsExpectedAndReadInTheReplyForm) {
  SelectedChip chip;
  chip.chip_id = 0x1740EF;
  chip.id_length = 3;
  const ChipIdVerdict r = EvaluateChipId(Reply({1, 0, 0xEF, 0x40, 0x18}), chip, 0, 0);
  EXPECT_FALSE(r.match);
  ASSERT_EQ(r.log.size(), 4u);
  EXPECT_EQ(r.log[0], "Check ID Error!");
  EXPECT_EQ(r.log[1], "The Chip's ID should be:0x EF 40 17 ");
  EXPECT_EQ(r.log[2], "Checked ID is:0x EF 40 18 ");
  const ChipIdVerdict zh = EvaluateChipId(Reply({3, 0, 0x43, 0x0D}), chip, 0, 1);
  EXPECT_FALSE(zh.match);
  EXPECT_EQ(zh.log[2], "读到的ID为：0x06A");
}

TEST(ChipIdVerdict, ProductionSlotsUseTheShortForms) {
  SelectedChip chip;
  chip.chip_id = 0x0D40;
  EXPECT_EQ(EvaluateChipId(Reply({3, 0, 0x43, 0x0D}), chip, 0, 0, true).log.at(0), "ID: 0x06A Rev=0x03...OK!");
}

TEST(ReadIdDisplay, FormsByFirstByte) {
  EXPECT_EQ(FormatReadIdDisplay(Reply({1, 3, 0xEF, 0x40, 0x18, 0x99}), 0), "EF 40 18 ");
  EXPECT_EQ(FormatReadIdDisplay(Reply({5, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0),
            "01 02 03 04 05 06 07 08 09 0A ");
  EXPECT_EQ(FormatReadIdDisplay(Reply({2, 0, 0x34, 0x12, 0x78, 0x56}), 0), "1234  5678");
  EXPECT_EQ(FormatReadIdDisplay(Reply({3, 0, 0x43, 0x0D}), 0), "0x06A Rev=03 ");
  EXPECT_EQ(FormatReadIdDisplay(Reply({4, 0, 0x47, 0x0E}), 10), "0x0E4 Rev=07 ");
  EXPECT_EQ(FormatReadIdDisplay(Reply({9}), 0), std::nullopt);
}

}  // namespace
}  // namespace brenvo
