// What the configuration families decide when a chip is selected, for the
// buffers, the file formats and the operations. This header is the contract
// other subsystems build on; the configuration subsystem implements it.
#pragma once

#include <cstdint>

#include "core/buffers/config_block.h"
#include "core/catalogue/selected_chip.h"
#include "core/config/config_state.h"

namespace brenvo {

// Fills ConfigBlock with the defaults of the chip's family (by config_kind),
// writing only the bytes that family owns; other kinds leave it unchanged.
void SetConfigDefaults(const SelectedChip& chip, ConfigBlock& block);

// Every configuration side effect of a chip selection, in the order the chip
// change runs them: ConfigState reset, family defaults into ConfigBlock,
// ConfigUnitCount/ConfigWriteCount, ConfigVerifyMask, the reserved range, and
// the chip_id some PIC families derive from their layout record.
void ApplyConfigSelection(SelectedChip& chip, ConfigBlock& block, ConfigState& state);

// PIC layout facts the HEX "All  Memory" maps and writers need:
// family 131 (14-bit): whether the layout of `param_d` has two configuration words;
// family 132 (12-bit): the word count of the layout of `param_d` (1-3, 0 if none).
bool Pic14TwoWordLayout(std::uint32_t param_d);
int Pic12WordCount(std::uint32_t param_d);

// The ID shift (9 or 10) of a family-131 layout, for the chip-ID check; 0 if none.
int Pic14IdWidth(std::uint32_t param_d);

// Calibration-byte count of the AVR layout `param_d` (family 129), 0 if none.
int AvrCalibrationByteCount(std::uint32_t param_d);

}  // namespace brenvo
