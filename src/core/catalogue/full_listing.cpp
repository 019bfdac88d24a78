#include "core/catalogue/full_listing.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "catalogue/name_folding.h"
#include "catalogue/natural_order.h"
#include "catalogue/pellora.h"

namespace brenvo {

namespace {

// The library's own rule: the folded text is a substring of the folded
// name, and the type filter is 0 or the chip's type.
bool Matches(const SelectedChip& chip, const std::string& folded_text, std::int32_t type_filter) {
  if (type_filter != 0 && chip.chip_type != static_cast<std::uint32_t>(type_filter)) return false;
  return folded_text.empty() || pellora::FoldName(chip.Name()).find(folded_text) != std::string::npos;
}

}  // namespace

std::vector<std::int32_t> AllMatchingManufacturers(const Catalogue& catalogue, std::string_view text,
                                                   std::int32_t type_filter) {
  std::vector<std::int32_t> listed = catalogue.MatchingManufacturers(text, type_filter);
  if (listed.size() < static_cast<std::size_t>(PELLORA_MAX_MANUFACTURERS)) return listed;
  // The list is full, so there may be more: ask every manufacturer.
  struct Entry {
    std::string folded_name;
    std::int32_t mfc;
  };
  std::vector<Entry> found;
  const std::int32_t count = catalogue.ManufacturerCount();
  for (std::int32_t m = 0; m < count; ++m) {
    const auto maker = catalogue.Manufacturer(m);
    if (maker && !catalogue.MatchingChips(text, m, type_filter).empty())
      found.push_back({pellora::FoldName(maker->short_name), m});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Entry& a, const Entry& b) { return a.folded_name < b.folded_name; });
  listed.clear();
  for (const Entry& e : found) listed.push_back(e.mfc);
  return listed;
}

std::vector<std::int32_t> AllMatchingChips(const Catalogue& catalogue, std::string_view text,
                                           std::int32_t mfc, std::int32_t type_filter) {
  std::vector<std::int32_t> listed = catalogue.MatchingChips(text, mfc, type_filter);
  if (listed.size() < static_cast<std::size_t>(PELLORA_MAX_CHIPS)) return listed;
  const auto maker = catalogue.Manufacturer(mfc);
  if (!maker) return listed;
  struct Entry {
    SelectedChip chip;
    std::int32_t index;
  };
  const std::string folded_text = pellora::FoldName(text);
  std::vector<Entry> found;
  for (std::int32_t k = 0; k < maker->chip_count; ++k) {
    auto chip = catalogue.Record({mfc, k});
    if (chip && Matches(*chip, folded_text, type_filter)) found.push_back({*chip, k});
  }
  std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    return pellora::NaturalCompare(a.chip.Name(), b.chip.Name()) < 0;
  });
  listed.clear();
  for (const Entry& e : found) listed.push_back(e.index);
  return listed;
}

}  // namespace brenvo
