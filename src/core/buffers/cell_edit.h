// What the hex editor does to the buffers: a cell or a character typed in
// place, the block selected by dragging, and the block that travels through
// the clipboard. Plain functions on the workbench, so the widgets only route
// keys and mouse moves. Every typed byte is marked changed and BufferSum is
// moved by the difference of that byte alone: a keystroke costs the same in a
// 128 MiB code area as in a 64-byte one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/buffers/edit_commands.h"
#include "core/common/text.h"

namespace brenvo {

struct Workbench;

namespace texts {
inline constexpr Bilingual kForbiddenHexCell{
    "十六进制数值中含有非法字符，或者单字节的长度不正确！",
    " The HEX value contains the forbidden character or the single byte length is wrong  !"};
inline constexpr Bilingual kClipboardAllocation{"剪贴板全局内存分配错误！",
                                                " Clipboard global memory allocation Error!"};
}  // namespace texts

// The private clipboard format of a copied block.
inline constexpr const char* kClipboardFormat = "MY_CUSTOM_FORMAT";

// How a shown area is laid out: the code area by its display unit, the data
// and extra areas always in bytes.
enum class CellLayout { kBytes, kWords, kBits };
CellLayout LayoutOfArea(const SelectedChip& chip, int area);
// Characters of a cell: 2 bytes, 4 words, 1 bit.
int CellDigits(CellLayout layout);
// Cells per row: 16 bytes, 8 words, 32 bits.
int CellsPerRow(CellLayout layout);
// What the hex cell editor accepts: hexadecimal digits, only 0 and 1 for bits.
bool IsCellDigit(CellLayout layout, char c);

// The cell's text as the list shows it ("5C", "3FFF", "1"); empty when the
// cell lies at or beyond the area's end. `cell` counts in view units.
std::string CellText(const Buffers& buffers, const SelectedChip& chip, int area, std::uint32_t cell);

// Writes the hex cell editor's text into `cell`: the text read as a
// hexadecimal number gives the byte or the little-endian word (so "7" in a
// word is 0x0007 and "12FF" is high byte 0x12, low byte 0xFF); for bits "1"
// stores 1 and anything else 0; an empty text leaves the value but still
// marks it. Every byte of the cell gets mark 1 and BufferSum follows.
// Returns the message for a text that is not hexadecimal or too long, in
// which case 0 is stored. Nothing happens beyond the area.
std::string WriteHexCell(Workbench& wb, int area, std::uint32_t cell, std::string_view text);

// The byte under character `column` (0..15) of the character column in area
// row `row`: the byte itself in the byte layout; in the word layout the even
// characters are the high bytes and the odd ones the low bytes of the words.
// nullopt in the bit layout (its characters cannot be edited) and beyond the
// area. `cell` receives the cell the character belongs to.
std::optional<std::uint32_t> CharacterByte(const SelectedChip& chip, int area, std::uint32_t row, int column,
                                           std::uint32_t* cell = nullptr);
// Stores a typed character code at `byte` with mark 1 and BufferSum adjusted.
void WriteCharacter(Workbench& wb, int area, std::uint32_t byte, std::uint8_t value);
// The character the list shows for a byte: itself when printable, else '.'.
char PrintableCharacter(std::uint8_t byte);

// Drag selection. `cell` is the cell under the pointer; the selection keeps
// byte indexes (a word's low byte) clamped to the last byte of the area (the
// last word's low byte in the word layout).
std::uint32_t SelectionIndex(const SelectedChip& chip, int area, std::uint64_t cell);
// Starts a drag at `anchor` (a SelectionIndex): every selection mark of the
// area is cleared, the block is the anchor's cell.
void BeginDragSelection(Buffers& buffers, const SelectedChip& chip, HexEditorState& state, int area,
                        std::uint32_t anchor);
// Moves the dragged end: the marks of the old block are cleared and the new
// block [min, max] (through the last word's high byte) is marked.
void ExtendDragSelection(Buffers& buffers, const SelectedChip& chip, HexEditorState& state, int area,
                         std::uint32_t current);

// The selected block's first and last byte, clamped to the area; nullopt
// without a block or in an area without bytes.
struct ByteRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};
std::optional<ByteRange> SelectedBytes(Buffers& buffers, const SelectedChip& chip,
                                       const HexEditorState& state, int area);

// The clipboard block: a little-endian u32 length, then the bytes.
std::vector<std::uint8_t> EncodeClipboardBlock(std::span<const std::uint8_t> bytes);
// The bytes of a clipboard block. A length beyond the data that came with it
// is cut to what is there; fewer than 4 bytes is no block at all.
std::optional<std::span<const std::uint8_t>> DecodeClipboardBlock(std::span<const std::uint8_t> block);

// The bytes as hexadecimal text, 16 a line ("DE AD BE EF"), for programs
// that do not know the private format.
std::string ClipboardHexText(std::span<const std::uint8_t> bytes);
// Hexadecimal text as bytes: pairs of digits, blanks, commas and line ends
// between them, an optional "0x" before each; nullopt for anything else or
// an empty text.
std::optional<std::vector<std::uint8_t>> ParseClipboardHexText(std::string_view text);

struct PasteResult {
  std::uint32_t start = 0;    // first byte written (the view positions on it)
  std::uint32_t written = 0;  // bytes written
};
// Writes `bytes` from CurrentAddress on (in the word layout from byte
// 2 × CurrentAddress), stopping at the area's end; pasted bytes get no marks.
// BufferSum is moved by the difference of the overwritten bytes.
PasteResult PasteBlock(Workbench& wb, const HexEditorState& state, int area,
                       std::span<const std::uint8_t> bytes);

}  // namespace brenvo
