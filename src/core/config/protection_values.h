// The values of the serial-memory protection panel that do not talk to the
// chip: the sector layout of kinds 2-4 and the lock mask read from the list
// cells, the kind-5 protect-register defaults and edit rule, the kind-130
// user-ID field, and the kind-129 calibration-byte text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/buffers/config_block.h"
#include "core/catalogue/selected_chip.h"

namespace brenvo {

struct SectorTitles {
  std::array<const char*, 9> titles;  // column 0 is always "X"
  int width;                          // pixels of columns 1..n
};

struct SectorLayout {
  std::array<std::uint32_t, 8> starts;  // byte addresses, unused slots 0
  int count;                            // 0-8
  const SectorTitles* titles;
};

// Row `param_d` (0-14) of the sector table; nullptr outside it.
const SectorLayout* FindSectorLayout(std::uint32_t param_d);
std::span<const SectorLayout> SectorLayouts();

// The cell texts a freshly built list shows: "NO" in columns 0..n.
inline constexpr const char* kSectorUnlocked = "NO";
inline constexpr const char* kSectorLocked = "LOCK";

// A click on a cell: "NO" becomes "LOCK", anything else "NO".
std::string ToggleLockCell(std::string_view cell);

// The write mask: bit i-1 for every column i = 1..8 whose text contains "LOCK".
// `cells` holds the columns of row 0, column 0 first.
std::uint8_t LockMaskFromCells(std::span<const std::string> cells);

// Kind 5: protect register disabled (byte 0 = 1) and the address byte the
// low byte of code_size / 2 - 1.
void ApplyProtectRegisterDefaults(const SelectedChip& chip, ConfigBlock& block);
// Kind 5, edit 8030: at most two characters into ConfigBlock byte 1.
void ApplyProtectAddressText(std::string_view text, ConfigBlock& block);

// Kind 130, edit 8030: at most 16 characters, two per user_id byte; a last
// single character weighs 16; the bytes after the last one typed become 0.
void ApplyPic18UserIdText(std::string_view text, ConfigBlock& block);
// The field's text: the eight user_id bytes as upper-case hexadecimal.
std::string Pic18UserIdText(const ConfigBlock& block);

// Kind 129: the calibration bytes read from the chip as the panel shows them,
// "(LOW)" first when there are 4 or 2 of them.
std::string CalibrationBytesText(std::span<const std::uint8_t> bytes);

}  // namespace brenvo
