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

// A chip by name as the catalogue (libpellora) knows it, case-insensitive or
// "SHORTNAME:NAME"; when the library cannot be loaded or does not know the
// name, one of the emulator's own parts below.
std::optional<SelectedChip> FindChip(std::string_view name, std::string* error);

// A small fixed set of common parts, described from their datasheets, so tests
// and demonstrations do not depend on the catalogue's contents.
std::optional<SelectedChip> FindBuiltinChip(std::string_view name, std::string* error);
std::vector<std::string> KnownChipNames();

}  // namespace brenvo::emu
