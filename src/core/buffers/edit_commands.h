// The commands of the hex editor that act on the active area as a whole or on
// a block of it: find and find next, go to address, block define, fill block
// and save block as text. They are plain functions on the workbench and the
// editor's state; each returns the exact message the user is to see (empty
// when there is none), and the dialogs around them only collect input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/buffers/buffers.h"

namespace brenvo {

struct Workbench;

inline constexpr int kSearchHex = 0;
inline constexpr int kSearchCharacters = 1;

// What the hex editor keeps between commands.
struct HexEditorState {
  std::string SearchText;
  int SearchMode = kSearchHex;
  std::uint32_t LastGotoAddress = 0;
  std::uint32_t CurrentAddress = 0;
  std::uint32_t SelectionAnchor = 0;
  std::uint32_t SelectionCurrent = 0;
  bool BlockSelected = false;
};

struct EditResult {
  bool ok = false;      // false: the dialog stays open / nothing was done
  std::string message;  // shown to the user when not empty
  // Byte index the view is to scroll to (the view's kShowAddress).
  std::optional<std::uint32_t> scroll_to;
};

// The code area in 16-bit words (display unit 1) or in fuses (display unit 2).
bool IsWordLayout(const Workbench& wb, int area);
bool IsBitLayout(const Workbench& wb, int area);

// Highest index + 1 that an address typed for `area` may have, in view units.
std::uint32_t AreaLimit(const Workbench& wb, int area);
// True when `index` < AreaLimit; otherwise "Out of Address of the device!"
// (no message for the configuration area).
bool CheckAreaIndex(const Workbench& wb, int area, std::uint64_t index, std::string* message);

// The find dialog's OK check: in hexadecimal mode every character must be a
// hexadecimal digit. Empty message when the text is acceptable.
std::string CheckFindText(const Workbench& wb, const std::string& text, int mode);

// Next occurrence of SearchText after CurrentAddress, wrapping round once.
EditResult FindNext(Workbench& wb, HexEditorState& state);
EditResult GotoAddress(Workbench& wb, HexEditorState& state, std::uint64_t address);
EditResult DefineBlock(Workbench& wb, HexEditorState& state, std::uint64_t start, std::uint64_t end);

// Fill regions and pattern radios of the fill dialog.
inline constexpr int kFillRegionCode = 0;
inline constexpr int kFillRegionData = 1;
inline constexpr int kFillRegionExtra = 2;
inline constexpr int kFillOneByte = 1112;
inline constexpr int kFillTwoBytes = 1113;
inline constexpr int kFillThreeBytes = 1114;
inline constexpr int kFillFourBytes = 1115;
inline constexpr int kFillRandom = 1116;

struct FillRequest {
  int region = kFillRegionCode;
  std::uint64_t start = 0;  // view units, as typed
  std::uint64_t end = 0;
  std::uint32_t value = 0xFF;  // bytes b0 (lowest) .. b3 form the pattern
  int pattern = kFillOneByte;
};

// The dialog's initial fields for the active area and the current block.
FillRequest FillDefaults(const Workbench& wb, const HexEditorState& state);

// Fills the block; `tick_count` seeds the random pattern.
EditResult FillBlock(Workbench& wb, const FillRequest& request, std::uint32_t tick_count);

// The text of the selected block: 16 bytes (or 8 words, high byte first) a
// line, each followed by a blank, CR LF line ends, no addresses. nullopt and
// `message` asking for a block when none is selected.
std::optional<std::string> BlockText(Workbench& wb, const HexEditorState& state, std::string* message);
// BlockText written to `path`; false (nothing written) when there is no block
// or the file cannot be created.
EditResult SaveBlockAsText(Workbench& wb, const HexEditorState& state, const std::filesystem::path& path);

}  // namespace brenvo
