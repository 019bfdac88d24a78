// The main window's rules that depend only on the selected chip and a few
// view flags: the address pane text, the range edits, the interface choice,
// the area radios, the option boxes and which commands are enabled. Kept out
// of the widgets so every shell and every test reads the same answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/buffers/buffers.h"  // ActiveArea values
#include "core/catalogue/selected_chip.h"
#include "core/common/text.h"

namespace brenvo {

// Display units of the code area (SelectedChip::DisplayUnit).
inline constexpr int kUnitBytes = 0;
inline constexpr int kUnitWords = 1;
inline constexpr int kUnitBits = 2;

// Cells per row of the buffer list: 16 bytes, 8 words or 32 fuses.
int RowWidthFor(int display_unit);

// The status bar's address pane: "  %.4X %.4X" of the two halves, or six
// decimal digits (fuse numbers) for programmable logic.
std::string AddressPaneText(std::uint32_t current_address, std::uint8_t protocol);

// The text of the end-address edit when the whole chip is the range: the last
// word or byte address in hexadecimal, the last fuse number in decimal.
std::string RangeEndText(const SelectedChip& chip);
inline constexpr const char* kRangeStartText = "00000000";

// What the hexadecimal range edits keep of a typed character: 0-9 and A-F,
// a-f raised to upper case; nullopt for everything else.
std::optional<char> FilterHexKey(char typed);

// Whether the typed start (or end) address lies outside the chip. The start
// is doubled for word-addressed chips, the end when the display unit is
// words; the end is not checked for the bit unit. Texts that are not
// hexadecimal count as 0.
bool StartAddressOutOfRange(const SelectedChip& chip, const std::string& text);
bool EndAddressOutOfRange(const SelectedChip& chip, const std::string& text);

// Page-size rounding of the end address for chips that program whole pages.
struct EndRounding {
  bool adjusted = false;  // the message is shown and the text replaced
  std::string text;       // lower-case hexadecimal without leading zeros
};
EndRounding RoundEndAddress(const SelectedChip& chip, const std::string& text);
// The page-size message, formatted with the page size.
std::string PageSizeMessage(std::uint32_t page_size, std::int32_t language_flag);

// The interface controls right after a chip change.
struct InterfaceChoice {
  bool zif_checked = false, zif_enabled = true;
  bool icsp_checked = false, icsp_enabled = true;
  bool vcc_checked = false, vcc_enabled = true;
  std::uint8_t interface_byte = 0;  // InterfaceByte
};
InterfaceChoice ChooseInterface(const SelectedChip& chip);
// The InterfaceByte of a choice made without the view (a command line, a
// project made there): the chip's default, or the ICSP port with (`vcc`) or
// without power when `icsp` asks for it; nothing when the chip has no ICSP
// port.
std::optional<std::uint8_t> RequestedInterface(const SelectedChip& chip, bool icsp, bool vcc);

// The area radios shown for a chip, from the right edge of their group to the
// left, without gaps for hidden ones.
std::vector<int> VisibleAreas(const SelectedChip& chip);
Bilingual ExtraAreaCaption(const SelectedChip& chip);

// The option boxes right after a chip change.
struct OptionState {
  bool skip_ff_enabled = false;
  bool erase_checked = false, erase_enabled = false;
  bool check_id_checked = false;       // also its enabled state
  bool protect_options_shown = false;  // 1092 / 1093, shown and ticked together
  bool unprotect_shown = false;
  bool serial_enabled = false;
};
OptionState ChooseOptions(const SelectedChip& chip);

// Rows of an area in the buffer list (the scroll bar's range).
std::uint32_t AreaRows(const SelectedChip& chip, int area);

// The chip information texts.
Bilingual ChipTypeText(std::uint32_t chip_type);
// The size text: the code area in its display unit ("0x8000 Bytes", "0x800
// Words", "2194 Bits"; bytes less the reserved range [reserved_start,
// reserved_end) of a chip with one), then " + 0x... Bytes" for the data and
// for the extra area; empty without a chip (protocol 0).
std::string ChipCapacityText(const SelectedChip& chip, std::uint32_t reserved_start,
                             std::uint32_t reserved_end, std::int32_t language_flag);
std::string ChecksumText(std::uint32_t buffer_sum);

// Command enabling of the main window. nullopt for commands that are always
// enabled (or decided elsewhere).
struct CommandContext {
  const SelectedChip* chip = nullptr;
  bool project_open = false;
  int active_area = kAreaCode;
  bool firmware_upgrade_allowed = false;
  bool block_selected = false;
};
std::optional<bool> CommandEnabled(int command_id, const CommandContext& context);

inline constexpr Bilingual kMultiProgRefused{"多机烧录不支持此类器件！",
                                             "Not Support This kind of Device for multi prog.!"};
// Multi-programming refuses PLDs, SRAMs and logic ICs.
inline bool MultiProgrammingAllowed(const SelectedChip& chip) {
  return chip.chip_type != 3 && chip.chip_type != 4 && chip.chip_type != 5;
}
// SRAMs and logic ICs open their tester as soon as they are chosen.
inline bool OpensTestAtOnce(const SelectedChip& chip) { return chip.chip_type == 4 || chip.chip_type == 5; }

}  // namespace brenvo
