// Applying a stored chip choice, and the names of the socket adapters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/catalogue/catalogue.h"
#include "core/common/notifier.h"
#include "core/common/text.h"

namespace brenvo {

struct Workbench;

// The first step of every chip change: the record at
// (settings.selected_mfc, settings.selected_chip) is copied into
// workbench.chip. The indexes may come from config.dat or a project file; an
// index outside the library's lists is never used to read a record: the
// problem is reported, the previous chip stays selected and false is returned.
bool ApplySelectedChip(Workbench& workbench, const Catalogue& catalogue, Notifier& notifier);

// Reported when a stored chip choice is not in the catalogue.
inline constexpr Bilingual kStoredChipNotInCatalogue{
    "保存的芯片选择（厂商 %d，芯片 %d）不在芯片库中，仍使用原来的芯片。",
    "The stored chip choice (manufacturer %d, chip %d) is not in the catalogue; the previous chip is kept."};

// Adapter names indexed by byte 0 of `package`; entry 0 is "no adapter".
inline constexpr std::size_t kAdapterNameSize = 16;
inline constexpr std::array<const char*, 8> kAdapterNames = {
    "", "TSOP48", "SOP44", "TSOP40A-8bits", "TSOP40B-16bits", "TSOP32", "SOP56 SV29802", "TQFP64 DIY"};

// The adapter a chip needs, "" when none (or an adapter number the table
// does not know).
std::string_view AdapterNames(std::uint32_t package);

}  // namespace brenvo
