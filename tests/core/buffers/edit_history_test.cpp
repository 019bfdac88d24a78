// Undo and redo of buffer edits: each kind of edit (typed cell, typed
// character, paste, fill) undone and redone with BufferSum matching a full
// recount and the change marks as they were after every step; configuration
// edits undone and redone with the block and state; the history holding only the changed bytes of a
// large image; a new edit clearing the redo steps; the clean point after a
// save; the digits of one cell making one step; a no-op edit leaving no step; the limit dropping the oldest
// steps.
#include "core/buffers/edit_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "../support/test_chips.h"
#include "core/buffers/cell_edit.h"
#include "core/buffers/edit_commands.h"

namespace brenvo {
namespace {

using test::ChipBench;
using test::MakeChip;

std::vector<std::uint8_t> Code(Workbench& wb) {
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, kAreaCode);
  return {view.data, view.data + view.length};
}

std::vector<std::uint8_t> Marks(Workbench& wb) {
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, kAreaCode);
  return {view.marks, view.marks + view.length};
}

TEST(EditHistory, EachEditUndoesAndRedoesWithTheSum) {
  struct Case {
    const char* what;
    std::function<void(Workbench&)> edit;
  };
  const Case cases[] = {
      {"typed cell", [](Workbench& wb) { EXPECT_EQ(WriteHexCell(wb, kAreaCode, 0x11, "A5"), ""); }},
      {"typed character", [](Workbench& wb) { WriteCharacter(wb, kAreaCode, 0x12, 'Q'); }},
      {"paste",
       [](Workbench& wb) {
         wb.hex_editor.CurrentAddress = 0xFE;  // cut at the area's end
         const std::uint8_t bytes[] = {1, 2, 3, 4};
         EXPECT_EQ(PasteBlock(wb, wb.hex_editor, kAreaCode, bytes).written, 2u);
       }},
      {"fill",
       [](Workbench& wb) {
         FillRequest fill;
         fill.region = kFillRegionCode;
         fill.start = 0x20;
         fill.end = 0x5F;
         fill.value = 0x00C3;
         fill.pattern = kFillTwoBytes;
         EXPECT_TRUE(FillBlock(wb, fill, 1).ok);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChipBench wb(MakeChip("27C02", 2, 0x100));
    for (std::uint32_t i = 0; i < 0x100; ++i)
      wb.buffers.CodeBuffer.data()[i] = static_cast<std::uint8_t>(i * 7);
    ShowBufferSum(wb.buffers, wb.chip);
    wb.edits.Reset();
    // An earlier edit's mark stays through this edit's undo and redo.
    wb.buffers.CodeMarks.data()[0x13] = kMarkChanged;
    const std::vector<std::uint8_t> before = Code(wb);
    const std::vector<std::uint8_t> marks_before = Marks(wb);
    const std::uint32_t sum_before = wb.buffers.BufferSum;

    c.edit(wb);
    const std::vector<std::uint8_t> after = Code(wb);
    const std::vector<std::uint8_t> marks_after = Marks(wb);
    ASSERT_NE(after, before);
    EXPECT_TRUE(wb.edits.Modified());
    EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));

    EditHistory::Step step;
    ASSERT_TRUE(wb.edits.Undo(wb, &step));
    EXPECT_EQ(Code(wb), before);
    EXPECT_EQ(Marks(wb), marks_before);
    EXPECT_EQ(wb.buffers.BufferSum, sum_before);
    EXPECT_EQ(step.area, kAreaCode);
    EXPECT_FALSE(wb.edits.Modified());
    EXPECT_FALSE(wb.edits.Undo(wb));

    ASSERT_TRUE(wb.edits.Redo(wb));
    EXPECT_EQ(Code(wb), after);
    EXPECT_EQ(Marks(wb), marks_after);
    EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));
    EXPECT_FALSE(wb.edits.Redo(wb));
  }
}

// Undo gives back the changed bit of the marks only: a block selected after
// the edit stays selected.
TEST(EditHistory, UndoKeepsTheBlockSelectionShown) {
  ChipBench wb(MakeChip("27C02", 2, 0x100));
  wb.edits.Reset();
  WriteHexCell(wb, kAreaCode, 0x40, "00");
  ASSERT_NE(wb.buffers.CodeMarks.data()[0x40] & kMarkChanged, 0);
  wb.buffers.CodeMarks.data()[0x40] |= kMarkSelected;
  ASSERT_TRUE(wb.edits.Undo(wb));
  EXPECT_EQ(wb.buffers.CodeMarks.data()[0x40], kMarkSelected);
}

// Configuration edits: clicks are one step each, the characters typed into
// one field merge, and undo/redo bring back the block and the state beside
// it without touching BufferSum; an edit that changed nothing leaves no step.
TEST(EditHistory, ConfigurationEditsUndoAndRedo) {
  ChipBench wb(MakeChip("27C02", 2, 0x100));
  wb.edits.Reset();
  const std::uint32_t sum = wb.buffers.BufferSum;
  const ConfigBlock original = wb.config_block;

  wb.edits.RecordConfig(wb.config_block, wb.config, 7001);
  wb.edits.DropIfUnchanged(wb);
  EXPECT_FALSE(wb.edits.CanUndo());

  wb.edits.RecordConfig(wb.config_block, wb.config, 7001);
  wb.config_block.bytes[0] ^= 0x80;
  wb.config.ConfigWriteCount = 3;
  wb.edits.DropIfUnchanged(wb);
  const ConfigBlock clicked = wb.config_block;
  for (const char* typed : {"1", "12"}) {
    wb.edits.RecordConfig(wb.config_block, wb.config, 7002, /*merge=*/true);
    wb.config_block.bytes[40] = static_cast<std::uint8_t>(std::strtoul(typed, nullptr, 16));
    wb.edits.DropIfUnchanged(wb);
  }
  EXPECT_TRUE(wb.edits.Modified());

  EditHistory::Step step;
  ASSERT_TRUE(wb.edits.Undo(wb, &step));
  EXPECT_EQ(step.area, kAreaConfig);
  EXPECT_EQ(wb.config_block.bytes, clicked.bytes) << "the typed field is one step";
  ASSERT_TRUE(wb.edits.Undo(wb));
  EXPECT_EQ(wb.config_block.bytes, original.bytes);
  EXPECT_EQ(wb.config.ConfigWriteCount, 1u);
  EXPECT_FALSE(wb.edits.Modified());
  ASSERT_TRUE(wb.edits.Redo(wb));
  EXPECT_EQ(wb.config_block.bytes, clicked.bytes);
  EXPECT_EQ(wb.config.ConfigWriteCount, 3u);
  EXPECT_EQ(wb.buffers.BufferSum, sum);
}

TEST(EditHistory, KeepsOnlyTheChangedBytesOfALargeImage) {
  ChipBench wb(MakeChip("BIG", 2, 16u << 20));
  wb.edits.Reset();
  for (std::uint32_t cell : {0u, 0x800000u, (16u << 20) - 1}) WriteHexCell(wb, kAreaCode, cell, "00");
  EXPECT_EQ(wb.edits.BytesHeld(), 6u);  // each byte and its mark
  // Undone steps keep the same bytes for their redo.
  ASSERT_TRUE(wb.edits.Undo(wb));
  EXPECT_EQ(wb.edits.BytesHeld(), 6u);
  // A new edit drops what could have been redone.
  WriteHexCell(wb, kAreaCode, 5, "01");
  EXPECT_FALSE(wb.edits.CanRedo());
  EXPECT_EQ(wb.edits.BytesHeld(), 6u);
}

TEST(EditHistory, SavePointAndNoOpEdits) {
  ChipBench wb(MakeChip("27C02", 2, 0x100));
  wb.edits.Reset();
  // Typing a cell's own value is no edit.
  WriteHexCell(wb, kAreaCode, 3, "FF");
  EXPECT_FALSE(wb.edits.CanUndo());
  EXPECT_FALSE(wb.edits.Modified());

  // The digits typed into one cell make one step, also across a save.
  WriteHexCell(wb, kAreaCode, 3, "1F");
  WriteHexCell(wb, kAreaCode, 3, "12");
  wb.edits.MarkSaved();
  WriteHexCell(wb, kAreaCode, 3, "13");
  EXPECT_TRUE(wb.edits.Modified());
  ASSERT_TRUE(wb.edits.Undo(wb));
  EXPECT_EQ(wb.buffers.CodeBuffer.data()[3], 0xFF);
  EXPECT_FALSE(wb.edits.CanUndo());
  ASSERT_TRUE(wb.edits.Redo(wb));
  WriteHexCell(wb, kAreaCode, 3, "12");
  wb.edits.MarkSaved();
  EXPECT_FALSE(wb.edits.Modified());
  WriteHexCell(wb, kAreaCode, 4, "34");
  EXPECT_TRUE(wb.edits.Modified());
  ASSERT_TRUE(wb.edits.Undo(wb));
  EXPECT_FALSE(wb.edits.Modified());  // back at what was saved
  ASSERT_TRUE(wb.edits.Undo(wb));
  EXPECT_TRUE(wb.edits.Modified());  // before the save: differs from the file

  wb.edits.MarkModified();
  wb.edits.Reset();
  EXPECT_FALSE(wb.edits.Modified());
  EXPECT_FALSE(wb.edits.CanRedo());
}

TEST(EditHistory, TheLimitDropsTheOldestSteps) {
  ChipBench wb(MakeChip("27C02", 2, 0x100));
  wb.edits.Reset();
  wb.edits.SetLimit(4);  // two one-byte steps, each a byte and its mark
  for (std::uint32_t cell = 0; cell < 4; ++cell) WriteHexCell(wb, kAreaCode, cell, "00");
  EXPECT_EQ(wb.edits.BytesHeld(), 4u);
  EXPECT_TRUE(wb.edits.Undo(wb));
  EXPECT_TRUE(wb.edits.Undo(wb));
  EXPECT_FALSE(wb.edits.Undo(wb));
  EXPECT_EQ(wb.buffers.CodeBuffer.data()[1], 0x00);  // beyond what was kept
  EXPECT_EQ(wb.buffers.CodeBuffer.data()[2], 0xFF);
  EXPECT_TRUE(wb.edits.Modified());  // the clean state cannot be reached any more
}

TEST(ClipboardHexText, RoundTripsAndRefusesWhatIsNotBytes) {
  std::vector<std::uint8_t> bytes(18);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
  const std::string text = ClipboardHexText(bytes);
  EXPECT_EQ(text.substr(0, 12), "F0 F1 F2 F3 ");
  EXPECT_EQ(text.substr(text.size() - 8), "FF\n00 01");
  EXPECT_EQ(ParseClipboardHexText(text), bytes);
  EXPECT_EQ(ParseClipboardHexText("0xde, 0xAD\r\nbe"), (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE}));
  for (const char* bad : {"", "  ", "ABC", "A", "GG", "12 3", "0x", "hello"}) {
    EXPECT_FALSE(ParseClipboardHexText(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace brenvo
