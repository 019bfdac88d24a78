#include "core/buffers/cell_edit.h"

#include <algorithm>

#include "core/common/hex_digits.h"
#include "core/common/little_endian.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

// One typed byte: the sum moves by the difference, the byte is marked changed.
void StoreTyped(Workbench& wb, const AreaView& view, std::uint32_t index, std::uint8_t value) {
  wb.buffers.BufferSum += static_cast<std::uint32_t>(value) - view.data[index];
  view.data[index] = value;
  view.marks[index] = kMarkChanged;
}

void SetSelectionMarks(const AreaView& view, std::uint64_t first, std::uint64_t last, bool on) {
  if (view.length == 0) return;
  last = std::min<std::uint64_t>(last, view.length - 1);
  for (std::uint64_t i = first; i <= last; ++i) {
    if (on) {
      view.marks[i] |= kMarkSelected;
    } else {
      view.marks[i] &= static_cast<std::uint8_t>(~kMarkSelected);
    }
  }
}

// The bytes of the block between anchor and current, through the high byte
// of the last word in the word layout.
void MarkBlock(Buffers& buffers, const SelectedChip& chip, const HexEditorState& state, int area, bool on) {
  const std::uint64_t extra = LayoutOfArea(chip, area) == CellLayout::kWords ? 1 : 0;
  SetSelectionMarks(AreaBuffer(buffers, chip, area), std::min(state.SelectionAnchor, state.SelectionCurrent),
                    std::uint64_t{std::max(state.SelectionAnchor, state.SelectionCurrent)} + extra, on);
}

}  // namespace

CellLayout LayoutOfArea(const SelectedChip& chip, int area) {
  if (IsWordLayout(chip, area)) return CellLayout::kWords;
  if (IsBitLayout(chip, area)) return CellLayout::kBits;
  return CellLayout::kBytes;
}

int CellDigits(CellLayout layout) {
  switch (layout) {
    case CellLayout::kWords:
      return 4;
    case CellLayout::kBits:
      return 1;
    default:
      return 2;
  }
}

int CellsPerRow(CellLayout layout) {
  switch (layout) {
    case CellLayout::kWords:
      return 8;
    case CellLayout::kBits:
      return 32;
    default:
      return 16;
  }
}

bool IsCellDigit(CellLayout layout, char c) {
  if (layout == CellLayout::kBits) return c == '0' || c == '1';
  return HexDigitValue(c) >= 0;
}

std::string CellText(const Buffers& buffers, const SelectedChip& chip, int area, std::uint32_t cell) {
  if (cell >= AreaLimit(chip, area)) return {};
  const AreaView view = AreaBuffer(const_cast<Buffers&>(buffers), chip, area);
  switch (LayoutOfArea(chip, area)) {
    case CellLayout::kWords:
      return Format("%.2X%.2X", view.data[2 * std::size_t{cell} + 1], view.data[2 * std::size_t{cell}]);
    case CellLayout::kBits:
      return view.data[cell] & 1 ? "1" : "0";
    default:
      return Format("%.2X", view.data[cell]);
  }
}

std::string WriteHexCell(Workbench& wb, int area, std::uint32_t cell, std::string_view text) {
  if (cell >= AreaLimit(wb.chip, area)) return {};
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  const CellLayout layout = LayoutOfArea(wb.chip, area);
  if (layout == CellLayout::kBits) {
    StoreTyped(wb, view, cell, text == "1" ? 1 : 0);
    return {};
  }

  std::string message;
  std::uint32_t value = 0;
  const bool hex = text.size() <= static_cast<std::size_t>(CellDigits(layout)) &&
                   std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
  if (!hex) {
    message = Pick(texts::kForbiddenHexCell, wb.LanguageFlag);
  } else {
    for (char c : text) value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(c));
  }

  if (layout == CellLayout::kWords) {
    const std::uint32_t low = 2 * cell;
    wb.edits.Record(wb.buffers, wb.chip, area, low, 2, /*merge=*/true);
    if (hex && text.empty()) {
      StoreTyped(wb, view, low, view.data[low]);
      StoreTyped(wb, view, low + 1, view.data[low + 1]);
    } else {
      StoreTyped(wb, view, low, static_cast<std::uint8_t>(value));
      StoreTyped(wb, view, low + 1, static_cast<std::uint8_t>(value >> 8));
    }
  } else {
    wb.edits.Record(wb.buffers, wb.chip, area, cell, 1, /*merge=*/true);
    StoreTyped(wb, view, cell, hex && text.empty() ? view.data[cell] : static_cast<std::uint8_t>(value));
  }
  wb.edits.DropIfUnchanged(wb);
  return message;
}

std::optional<std::uint32_t> CharacterByte(const SelectedChip& chip, int area, std::uint32_t row, int column,
                                           std::uint32_t* cell) {
  const CellLayout layout = LayoutOfArea(chip, area);
  if (layout == CellLayout::kBits) return std::nullopt;
  column = std::clamp(column, 0, 15);
  const std::uint64_t limit = AreaLimit(chip, area);
  std::uint64_t c = 0;
  std::uint64_t byte = 0;
  if (layout == CellLayout::kWords) {
    c = std::uint64_t{row} * 8 + static_cast<std::uint64_t>(column / 2);
    byte = 2 * c + (column % 2 == 0 ? 1 : 0);
  } else {
    c = std::uint64_t{row} * 16 + static_cast<std::uint64_t>(column);
    byte = c;
  }
  if (c >= limit) return std::nullopt;
  if (cell != nullptr) *cell = static_cast<std::uint32_t>(c);
  return static_cast<std::uint32_t>(byte);
}

void WriteCharacter(Workbench& wb, int area, std::uint32_t byte, std::uint8_t value) {
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  if (byte >= view.length) return;
  wb.edits.Record(wb.buffers, wb.chip, area, byte, 1);
  StoreTyped(wb, view, byte, value);
  wb.edits.DropIfUnchanged(wb);
}

char PrintableCharacter(std::uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
}

std::uint32_t SelectionIndex(const SelectedChip& chip, int area, std::uint64_t cell) {
  const std::uint64_t limit = AreaLimit(chip, area);
  if (limit == 0) return 0;
  const std::uint64_t last = limit - 1;
  const std::uint64_t clamped = std::min(cell, last);
  return static_cast<std::uint32_t>(LayoutOfArea(chip, area) == CellLayout::kWords ? 2 * clamped : clamped);
}

void BeginDragSelection(Buffers& buffers, const SelectedChip& chip, HexEditorState& state, int area,
                        std::uint32_t anchor) {
  ClearSelectionMarks(AreaBuffer(buffers, chip, area));
  state.SelectionAnchor = anchor;
  state.SelectionCurrent = anchor;
  state.BlockSelected = true;
  MarkBlock(buffers, chip, state, area, true);
}

void ExtendDragSelection(Buffers& buffers, const SelectedChip& chip, HexEditorState& state, int area,
                         std::uint32_t current) {
  // Only the old block can carry marks here (the drag began by clearing the
  // whole area), so a move costs the size of the block, not of the area.
  MarkBlock(buffers, chip, state, area, false);
  state.SelectionCurrent = current;
  MarkBlock(buffers, chip, state, area, true);
}

std::optional<ByteRange> SelectedBytes(Buffers& buffers, const SelectedChip& chip,
                                       const HexEditorState& state, int area) {
  if (!state.BlockSelected) return std::nullopt;
  const AreaView view = AreaBuffer(buffers, chip, area);
  if (view.length == 0) return std::nullopt;
  const std::uint64_t extra = LayoutOfArea(chip, area) == CellLayout::kWords ? 1 : 0;
  const std::uint64_t last = std::min<std::uint64_t>(
      std::uint64_t{std::max(state.SelectionAnchor, state.SelectionCurrent)} + extra, view.length - 1);
  const std::uint64_t first =
      std::min<std::uint64_t>(std::min(state.SelectionAnchor, state.SelectionCurrent), last);
  return ByteRange{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
}

std::vector<std::uint8_t> EncodeClipboardBlock(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> block(4 + bytes.size());
  StoreU32(block.data(), static_cast<std::uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), block.begin() + 4);
  return block;
}

std::optional<std::span<const std::uint8_t>> DecodeClipboardBlock(std::span<const std::uint8_t> block) {
  if (block.size() < 4) return std::nullopt;
  const std::size_t length = std::min<std::size_t>(LoadU32(block, 0), block.size() - 4);
  return block.subspan(4, length);
}

std::string ClipboardHexText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += i % 16 == 0 ? '\n' : ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> ParseClipboardHexText(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  const auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; };
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    if (i >= text.size()) return std::nullopt;  // a "0x" with nothing after it
    const int high = i < text.size() ? HexDigitValue(text[i]) : -1;
    const int low = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    if (i + 2 < text.size() && !separator(text[i + 2])) return std::nullopt;  // three digits: not bytes
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

PasteResult PasteBlock(Workbench& wb, const HexEditorState& state, int area,
                       std::span<const std::uint8_t> bytes) {
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  const std::uint64_t start = LayoutOfArea(wb.chip, area) == CellLayout::kWords
                                  ? 2 * std::uint64_t{state.CurrentAddress}
                                  : state.CurrentAddress;
  PasteResult result;
  result.start = static_cast<std::uint32_t>(std::min<std::uint64_t>(start, UINT32_MAX));
  if (start >= view.length) return result;
  const std::size_t count = std::min<std::size_t>(bytes.size(), view.length - start);
  wb.edits.Record(wb.buffers, wb.chip, area, start, count);
  std::uint32_t sum = wb.buffers.BufferSum;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t& at = view.data[start + i];
    sum += static_cast<std::uint32_t>(bytes[i]) - at;
    at = bytes[i];
  }
  wb.buffers.BufferSum = sum;
  wb.edits.DropIfUnchanged(wb);
  result.written = static_cast<std::uint32_t>(count);
  return result;
}

}  // namespace brenvo
