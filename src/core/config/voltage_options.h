// Programming-voltage and pulse options (config_kind 6 and 7): the lists the
// main view shows, the entries that match the chip's current parameters, and
// the nibble or value a selection writes back into SelectedChip, from where
// it travels to the programmer with the next operation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/catalogue/selected_chip.h"
#include "core/common/text.h"

namespace brenvo {

struct VoltageEntry {
  const char* text;
  std::uint32_t code;  // voltage code (4 bits) or pulse length in microseconds
};

// List identifiers.
inline constexpr int kVppList = 8434, kVddList = 8435, kVccList = 8436, kPulseList = 8437, kVpp7List = 8454;
inline constexpr int kProtectChipBox = 7274;

struct VoltageList {
  int id;
  Bilingual caption;
  std::span<const VoltageEntry> entries;
  int selected;  // -1 when no entry matches
};

// The lists of the chip's config_kind (6: VPP, VDD, VCC, pulse; 7: VPP with
// seven levels); empty for other kinds.
std::vector<VoltageList> BuildVoltageOptions(const SelectedChip& chip);

// Whether the chip has the protect-chip box: config_kind 7, and every
// programmable-logic chip (its security fuse).
bool HasProtectChipOption(const SelectedChip& chip);

// Caption of the protect-chip check box of config_kind 7 (ticked when built;
// its state is not stored in the chip record).
Bilingual ProtectChipCaption();

// Stores entry `index` of list `id` into the chip: false when the list does
// not belong to the chip's kind or the index is outside it.
bool ApplyVoltageChoice(int id, int index, SelectedChip& chip);

}  // namespace brenvo
