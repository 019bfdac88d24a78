// What typing, dragging and the clipboard do to the buffers: a cell's text
// in each layout (values, marks, the running BufferSum, the forbidden text),
// the character column's bytes, the drag selection's marks, the clipboard
// block's layout and a paste cut at the area's end.
#include "core/buffers/cell_edit.h"

#include <gtest/gtest.h>

#include <numeric>

#include "../support/test_chips.h"
#include "core/common/little_endian.h"

namespace brenvo {
namespace {

using test::ChipBench;
using test::MakeChip;

// A byte chip with a 64-byte data area, a word chip whose blank words read
// 0x3FFF, and a fuse map.
SelectedChip ByteChip() { return MakeChip("27C64", 2, 0x2000, 64); }
SelectedChip WordChip() { return test::Pic628(); }
SelectedChip BitChip() { return test::Gal16V8(); }

TEST(WriteHexCell, EachLayoutStoresMarksAndKeepsTheSum) {
  struct Case {
    const char* what;
    SelectedChip chip;
    std::uint32_t cell;
    std::uint16_t before;  // the cell's value (bytes: low 8 bits)
    std::string text;
    std::uint16_t after;
    bool forbidden;
  };
  const Case cases[] = {
      {"two digits", ByteChip(), 0x21, 0x5C, "AC", 0xAC, false},
      {"one digit", ByteChip(), 0x21, 0x5C, "7", 0x07, false},
      {"empty keeps the byte", ByteChip(), 0x21, 0x5C, "", 0x5C, false},
      {"not hexadecimal", ByteChip(), 0x21, 0x5C, "G1", 0x00, true},
      {"too long for a byte", ByteChip(), 0x21, 0x5C, "123", 0x00, true},
      {"word, first digit typed", WordChip(), 5, 0x3FFF, "1FFF", 0x1FFF, false},
      {"word, second digit typed", WordChip(), 5, 0x1FFF, "12FF", 0x12FF, false},
      {"word, three digits", WordChip(), 5, 0x3FFF, "ABC", 0x0ABC, false},
      {"word, whole text replaced by 7", WordChip(), 5, 0x3FFF, "7", 0x0007, false},
      {"word, forbidden", WordChip(), 5, 0x3FFF, "3F-F", 0x0000, true},
      {"bit 1", BitChip(), 40, 0, "1", 1, false},
      {"bit, anything else is 0", BitChip(), 40, 1, "x", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChipBench wb(c.chip);
    const bool words = LayoutOfArea(wb.chip, kAreaCode) == CellLayout::kWords;
    const std::uint32_t first = words ? 2 * c.cell : c.cell;
    std::uint8_t* code = wb.buffers.CodeBuffer.data();
    code[first] = static_cast<std::uint8_t>(c.before);
    if (words) code[first + 1] = static_cast<std::uint8_t>(c.before >> 8);
    ShowBufferSum(wb.buffers, wb.chip);

    const std::string message = WriteHexCell(wb, kAreaCode, c.cell, c.text);

    EXPECT_EQ(message.empty(), !c.forbidden) << message;
    if (c.forbidden) {
      EXPECT_EQ(message, texts::kForbiddenHexCell.en);
    }
    const std::uint16_t now = words ? LoadU16(code + first) : code[first];
    EXPECT_EQ(now, c.after);
    const CellLayout layout = LayoutOfArea(wb.chip, kAreaCode);
    const std::string shown = layout == CellLayout::kWords  ? Format("%.4X", c.after)
                              : layout == CellLayout::kBits ? std::to_string(c.after)
                                                            : Format("%.2X", c.after);
    EXPECT_EQ(CellText(wb.buffers, wb.chip, kAreaCode, c.cell), shown);
    for (std::uint32_t b = first; b < first + (words ? 2u : 1u); ++b)
      EXPECT_EQ(wb.buffers.CodeMarks[b], 1) << b;
    EXPECT_EQ(wb.buffers.CodeMarks[first + (words ? 2 : 1)], 0) << "the next cell is not marked";
    EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));
  }
}

TEST(WriteHexCell, BeyondTheAreaNothingIsWritten) {
  ChipBench wb(ByteChip());
  wb.buffers.ActiveArea = kAreaData;
  const std::uint32_t sum = wb.buffers.BufferSum;
  EXPECT_EQ(WriteHexCell(wb, kAreaData, 64, "00"), "");
  EXPECT_EQ(wb.buffers.DataBuffer[64], 0xFF);
  EXPECT_EQ(wb.buffers.DataMarks[64], 0);
  EXPECT_EQ(wb.buffers.BufferSum, sum);
  EXPECT_EQ(CellText(wb.buffers, wb.chip, kAreaData, 64), "");
  EXPECT_EQ(CellText(wb.buffers, wb.chip, kAreaData, 63), "FF");
}

TEST(CharacterColumn, BytesUnderTheCharactersAndTheirWrite) {
  ChipBench words(WordChip());
  // Row 1 holds words 8..15: character 0 is word 8's high byte, 1 its low byte.
  std::uint32_t cell = 0;
  EXPECT_EQ(CharacterByte(words.chip, kAreaCode, 1, 0, &cell), 17u);
  EXPECT_EQ(cell, 8u);
  EXPECT_EQ(CharacterByte(words.chip, kAreaCode, 1, 1), 16u);
  EXPECT_EQ(CharacterByte(words.chip, kAreaCode, 1, 15), 30u);
  EXPECT_EQ(CharacterByte(words.chip, kAreaCode, 4096 / 16, 0), std::nullopt) << "beyond the last word";

  ChipBench bytes(ByteChip());
  EXPECT_EQ(CharacterByte(bytes.chip, kAreaData, 3, 15), 63u);
  EXPECT_EQ(CharacterByte(bytes.chip, kAreaData, 4, 0), std::nullopt);
  WriteCharacter(bytes, kAreaData, 63, 'Z');
  EXPECT_EQ(bytes.buffers.DataBuffer[63], 'Z');
  EXPECT_EQ(bytes.buffers.DataMarks[63], 1);
  EXPECT_EQ(bytes.buffers.BufferSum, ComputeBufferSum(bytes.buffers, bytes.chip));

  ChipBench bits(BitChip());
  EXPECT_EQ(CharacterByte(bits.chip, kAreaCode, 0, 0), std::nullopt)
      << "the fuse map's characters are not edited";
}

TEST(DragSelection, MarksFollowTheDraggedEnd) {
  ChipBench wb(WordChip());
  AreaView code = AreaBuffer(wb.buffers, wb.chip, kAreaCode);
  code.marks[100] = kMarkSelected;  // a block defined earlier
  code.marks[3] = kMarkChanged;
  HexEditorState state;

  BeginDragSelection(wb.buffers, wb.chip, state, kAreaCode, SelectionIndex(wb.chip, kAreaCode, 5));
  EXPECT_TRUE(state.BlockSelected);
  EXPECT_EQ(code.marks[100], 0) << "an older block ends with the new drag";
  ExtendDragSelection(wb.buffers, wb.chip, state, kAreaCode, SelectionIndex(wb.chip, kAreaCode, 1));
  ExtendDragSelection(wb.buffers, wb.chip, state, kAreaCode, SelectionIndex(wb.chip, kAreaCode, 2));
  // Words 2..5 are bytes 4..11; the low end shrank back from word 1.
  for (std::uint32_t i = 0; i < 14; ++i) {
    const bool selected = i >= 4 && i <= 11;
    EXPECT_EQ((code.marks[i] & kMarkSelected) != 0, selected) << i;
  }
  EXPECT_EQ(code.marks[3], kMarkChanged) << "changed marks stay";
  const auto block = SelectedBytes(wb.buffers, wb.chip, state, kAreaCode);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->first, 4u);
  EXPECT_EQ(block->last, 11u);

  // Beyond the end the index stops at the last word's low byte.
  EXPECT_EQ(SelectionIndex(wb.chip, kAreaCode, 1u << 30), 4096u - 2);
  ChipBench bytes(ByteChip());
  EXPECT_EQ(SelectionIndex(bytes.chip, kAreaData, 70), 63u);
  state.BlockSelected = false;
  EXPECT_FALSE(SelectedBytes(wb.buffers, wb.chip, state, kAreaCode));
}

TEST(ClipboardBlock, LengthThenBytesAndShortBlocksAreCut) {
  const std::vector<std::uint8_t> bytes{0xDE, 0xAD, 0xBE};
  const std::vector<std::uint8_t> block = EncodeClipboardBlock(bytes);
  EXPECT_EQ(block, (std::vector<std::uint8_t>{3, 0, 0, 0, 0xDE, 0xAD, 0xBE}));

  struct Case {
    std::vector<std::uint8_t> block;
    std::optional<std::size_t> length;
  };
  const Case cases[] = {
      {block, 3},
      {{0x10, 0x01, 0, 0, 1, 2}, 2},  // claims 272 bytes, brings 2
      {{1, 0, 0, 0, 9, 9, 9}, 1},     // trailing bytes beyond the length are not pasted
      {{3, 0, 0}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto decoded = DecodeClipboardBlock(c.block);
    ASSERT_EQ(decoded.has_value(), c.length.has_value());
    if (decoded) {
      EXPECT_EQ(decoded->size(), *c.length);
    }
  }
}

TEST(PasteBlock, StopsAtTheAreaEndWithoutMarks) {
  ChipBench wb(ByteChip());
  std::vector<std::uint8_t> hundred(100);
  std::iota(hundred.begin(), hundred.end(), std::uint8_t{1});
  HexEditorState state;
  state.CurrentAddress = 44;

  const PasteResult r = PasteBlock(wb, state, kAreaData, hundred);

  EXPECT_EQ(r.start, 44u);
  EXPECT_EQ(r.written, 20u);
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(wb.buffers.DataBuffer[44 + i], i + 1);
  EXPECT_EQ(wb.buffers.DataBuffer[43], 0xFF);
  EXPECT_EQ(wb.buffers.DataBuffer[64], 0xFF) << "nothing beyond the in-use length";
  for (std::uint32_t i = 0; i < 128; ++i) EXPECT_EQ(wb.buffers.DataMarks[i], 0);
  EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));

  // Words paste from the byte of the current word; a start beyond the end writes nothing.
  ChipBench words(WordChip());
  state.CurrentAddress = 3;
  EXPECT_EQ(PasteBlock(words, state, kAreaCode, hundred).start, 6u);
  EXPECT_EQ(words.buffers.CodeBuffer[6], 1);
  state.CurrentAddress = 64;
  EXPECT_EQ(PasteBlock(wb, state, kAreaData, hundred).written, 0u);
}

}  // namespace
}  // namespace brenvo
