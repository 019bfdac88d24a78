// The hex editor's commands on an area: find next with its two passes, go to,
// block define, fill patterns and masks, and the text of a saved block.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/test_chips.h"
#include "core/buffers/edit_commands.h"

namespace brenvo {
namespace {

using test::MakeChip;
using test::ChipBench;

// A 256-byte data area shown in the hex view.
struct DataChip : test::ChipBench {
  DataChip() : ChipBench(MakeChip("EE", 1, 0x100, 0x100, 0x40)) { buffers.ActiveArea = kAreaData; }
};

void Put(Workbench& wb, std::uint32_t at, std::string_view bytes) {
  std::memcpy(wb.buffers.DataBuffer.data() + at, bytes.data(), bytes.size());
}

TEST(FindNext, CasesOnA256ByteDataArea) {
  struct Case {
    const char* what;
    std::uint32_t current;
    std::string text;
    int mode;
    std::optional<std::uint32_t> found;
    std::string stored_text;  // after the command
  };
  const Case cases[] = {
      {"from the last byte wraps to 0", 255, "\x11\x22", kSearchCharacters, 0x00, "\x11\x22"},
      {"odd hex text gets a leading 0", 0, "ABC", kSearchHex, 0x40, "0ABC"},
      {"only before the position: second pass", 0x50, "1122", kSearchHex, 0x00, "1122"},
      {"forward pass first", 0x00, "CAFE", kSearchHex, 0x80, "CAFE"},
      {"case-sensitive characters", 0, "abc", kSearchCharacters, std::nullopt, "abc"},
      {"upper-case characters", 0, "ABC", kSearchCharacters, 0x60, "ABC"},
      {"would run past the end", 0, "EE77", kSearchHex, std::nullopt, "EE77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataChip wb;
    Put(wb, 0x00, "\x11\x22");
    Put(wb, 0x40, "\x0A\xBC");
    Put(wb, 0x60, "ABC");
    Put(wb, 0x80, "\xCA\xFE");
    Put(wb, 0xFF, "\xEE");  // 0xEE then the end of the area
    wb.buffers.DataBuffer[0x100] = 0x77;  // beyond the in-use length
    wb.buffers.DataMarks[0x10] = kMarkSelected | kMarkChanged;
    HexEditorState state;
    state.CurrentAddress = c.current;
    state.SearchText = c.text;
    state.SearchMode = c.mode;
    const EditResult r = FindNext(wb, state);
    EXPECT_EQ(state.SearchText, c.stored_text);
    EXPECT_EQ(wb.buffers.DataMarks[0x10], kMarkChanged);  // old selection cleared, changes kept
    if (c.found) {
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.scroll_to, c.found);
      EXPECT_EQ(state.CurrentAddress, *c.found);
      EXPECT_EQ(wb.buffers.DataMarks[*c.found], kMarkSelected);
      EXPECT_TRUE(r.message.empty());
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, (c.mode == kSearchHex ? "The HEX  can't be found : " : "The characters can't be found : ") +
                               c.stored_text);
    }
  }
}

TEST(FindText, HexModeRejectsNonHexCharacters) {
  Workbench wb;
  EXPECT_EQ(CheckFindText(wb.LanguageFlag, "12G4", kSearchHex), "these characters is invalid HEX! ");
  EXPECT_EQ(CheckFindText(wb.LanguageFlag, "12aF", kSearchHex), "");
  EXPECT_EQ(CheckFindText(wb.LanguageFlag, "12G4", kSearchCharacters), "");
}

TEST(GotoAndBlock, WordLayoutAndRangeChecks) {
  test::ChipBench wb(test::Avr328());  // words: limit 0x4000
  HexEditorState state;
  EditResult r = GotoAddress(wb, state, 0x10);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.scroll_to, 0x20u);
  EXPECT_EQ(state.LastGotoAddress, 0x10u);
  EXPECT_EQ(wb.buffers.CodeMarks[0x20], kMarkSelected);
  EXPECT_EQ(wb.buffers.CodeMarks[0x21], kMarkSelected);
  EXPECT_EQ(wb.buffers.CodeMarks[0x22], 0);

  r = GotoAddress(wb, state, 0x4000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Out of Address of the device!");
  EXPECT_EQ(state.LastGotoAddress, 0x10u);

  r = DefineBlock(wb, state, 0x10, 0x0F);
  EXPECT_EQ(r.message, "The end address is less than start address!");
  EXPECT_FALSE(state.BlockSelected);
  EXPECT_EQ(DefineBlock(wb, state, 0x10, 0x4000).message, "Out of Address of the device!");

  r = DefineBlock(wb, state, 2, 3);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(state.SelectionAnchor, 4u);
  EXPECT_EQ(state.SelectionCurrent, 6u);
  EXPECT_EQ(wb.buffers.CodeMarks[0x20], 0);  // previous marks cleared
  for (int i = 3; i <= 8; ++i) EXPECT_EQ(wb.buffers.CodeMarks[i], i >= 4 && i <= 7 ? kMarkSelected : 0) << i;

  wb.buffers.ActiveArea = kAreaConfig;
  std::string message = "untouched";
  EXPECT_FALSE(CheckAreaIndex(wb.chip, wb.LanguageFlag, kAreaConfig, 0, &message));
  EXPECT_EQ(message, "untouched");
}

TEST(FillBlock, PatternsRegionsAndMasks) {
  DataChip wb;
  FillRequest req{kFillRegionData, 0, 5, 0x123456, kFillThreeBytes};
  ASSERT_TRUE(FillBlock(wb, req, 1).ok);
  const std::uint8_t three[] = {0x56, 0x34, 0x12, 0x56, 0x34, 0x12, 0xFF};
  EXPECT_EQ(0, std::memcmp(wb.buffers.DataBuffer.data(), three, sizeof three));
  EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));

  req = {kFillRegionExtra, 0x3E, 0x3F, 0xAABBCCDD, kFillFourBytes};
  ASSERT_TRUE(FillBlock(wb, req, 1).ok);
  EXPECT_EQ(wb.buffers.ExtraBuffer[0x3E], 0xDD);  // the pattern restarts at the start
  EXPECT_EQ(wb.buffers.ExtraBuffer[0x3F], 0xCC);

  EXPECT_EQ(FillBlock(wb, {kFillRegionExtra, 0, 0x40, 0, kFillOneByte}, 1).message, "Out of Address of the device!");
  EXPECT_EQ(FillBlock(wb, {kFillRegionData, 5, 4, 0, kFillOneByte}, 1).message,
            "The end address is less than start address!");
  EXPECT_EQ(FillBlock(wb, {7, 0, 1, 0, kFillOneByte}, 1).message, "an error region!");
  EXPECT_EQ(FillBlock(wb, {kFillRegionData, 0, 1, 0, 1117}, 1).message, "Error Mode!");
  EXPECT_EQ(wb.buffers.DataBuffer[0], 0x56);  // nothing filled by the failures

  // Random: same tick, same bytes; different tick, different bytes.
  auto random_fill = [&wb](std::uint32_t tick) {
    FillBlock(wb, {kFillRegionData, 0, 0xFF, 0, kFillRandom}, tick);
    return std::vector<std::uint8_t>(wb.buffers.DataBuffer.data(), wb.buffers.DataBuffer.data() + 256);
  };
  EXPECT_EQ(random_fill(42), random_fill(42));
  EXPECT_NE(random_fill(42), random_fill(43));
}

TEST(FillBlock, WordLayoutKeepsPicWordsAndFusesMasked) {
  test::ChipBench pic(test::Pic628());
  ASSERT_TRUE(FillBlock(pic, {kFillRegionCode, 0, 3, 0xFFFF, kFillTwoBytes}, 1).ok);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(pic.buffers.CodeBuffer[2 * w + 1], 0x3F) << w;
  // Word 0x7FF is the last; 0x800 is one past the end in words.
  EXPECT_EQ(FillBlock(pic, {kFillRegionCode, 0, 0x800, 0, kFillOneByte}, 1).message,
            "Out of Address of the device!");

  test::ChipBench gal(test::Gal16V8());
  ASSERT_TRUE(FillBlock(gal, {kFillRegionCode, 0, 3, 0xFE, kFillOneByte}, 1).ok);
  EXPECT_EQ(gal.buffers.CodeBuffer[0], 0x00);
  ASSERT_TRUE(FillBlock(gal, {kFillRegionCode, 0, 3, 0x03, kFillOneByte}, 1).ok);
  EXPECT_EQ(gal.buffers.CodeBuffer[3], 0x01);
}

TEST(FillBlock, DefaultsFollowTheBlockAndLayout) {
  test::ChipBench wb(test::Pic628());
  HexEditorState state;
  FillRequest d = FillDefaults(wb.buffers, wb.chip, state);
  EXPECT_EQ(d.end, 0x7FFu);
  EXPECT_EQ(d.value, 0xFFFFu);
  EXPECT_EQ(d.pattern, kFillTwoBytes);
  state.BlockSelected = true;
  state.SelectionAnchor = 0x20;
  state.SelectionCurrent = 0x10;  // dragged backwards
  d = FillDefaults(wb.buffers, wb.chip, state);
  EXPECT_EQ(d.start, 0x10u);
  EXPECT_EQ(d.end, 0x08u);
}

TEST(SaveBlockAsText, LinesOfSixteenBytesOrEightWords) {
  DataChip wb;
  HexEditorState state;
  std::string message;
  EXPECT_FALSE(BlockText(wb, state, &message));
  EXPECT_FALSE(message.empty());

  for (int i = 0; i < 20; ++i) wb.buffers.DataBuffer[i] = static_cast<std::uint8_t>(0xA0 + i);
  state.BlockSelected = true;
  state.SelectionAnchor = 19;  // backwards drag: min..max
  state.SelectionCurrent = 0;
  EXPECT_EQ(*BlockText(wb, state, nullptr),
            "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF \r\nB0 B1 B2 B3 \r\n");

  test::ChipBench words(test::Avr328());
  for (int i = 0; i < 18; ++i) words.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i);
  state.SelectionAnchor = 0;
  state.SelectionCurrent = 16;  // word 8: one byte more for its high byte
  EXPECT_EQ(*BlockText(words, state, nullptr), "0100 0302 0504 0706 0908 0B0A 0D0C 0F0E \r\n1110 \r\n");

  test::TempDir dir;
  EXPECT_TRUE(SaveBlockAsText(wb, state, dir / "block.txt").ok);
  EXPECT_EQ(test::ReadText(dir / "block.txt"), "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF \r\nB0 \r\n");
  EXPECT_FALSE(SaveBlockAsText(wb, state, dir / "missing" / "block.txt").ok);
}

// A block whose text runs past a megabyte is written in pieces; the file
// holds exactly the whole text, the last partial line included.
TEST(SaveBlockAsText, LargeBlockWrittenWhole) {
  test::ChipBench wb(test::Eprom(0x80000));
  for (std::uint32_t i = 0; i < 0x80000; ++i) wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i * 7);
  HexEditorState state;
  state.BlockSelected = true;
  state.SelectionAnchor = 3;
  state.SelectionCurrent = 0x7FFFA;  // 0x7FFF8 bytes: the last line holds 8
  const std::string expected = *BlockText(wb, state, nullptr);
  ASSERT_EQ(expected.size(), 0x7FFFu * 50 + 8 * 3 + 2);
  test::TempDir dir;
  ASSERT_TRUE(SaveBlockAsText(wb, state, dir / "big.txt").ok);
  EXPECT_TRUE(test::ReadText(dir / "big.txt") == expected);
}

}  // namespace
}  // namespace brenvo
