// Where the emulator gets the chip it puts into a socket. The true geometry,
// ID and family of the chip come from here, whatever header the application
// sends, so a wrong chip selection shows up as an ID mismatch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/selected_chip.h"

namespace brenvo::emu {

// A chip by name, case-insensitive. Until the catalogue library is linked in,
// the emulator knows a small set of common parts from their datasheets.
std::optional<SelectedChip> FindChip(std::string_view name, std::string* error);
std::vector<std::string> KnownChipNames();

}  // namespace brenvo::emu
