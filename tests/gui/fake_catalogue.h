// A small in-memory catalogue for the GUI tests: manufacturers with their
// chips, matching by case-insensitive substring of the chip name and by type,
// and a record of the texts the searches were given.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"

namespace brenvo::test {

inline SelectedChip MakeChip(const char* name, std::uint32_t chip_type, std::uint8_t protocol,
                             std::uint32_t code_size, std::uint32_t flags = 0) {
  SelectedChip chip;
  std::strncpy(chip.name.data(), name, chip.name.size() - 1);
  chip.chip_type = chip_type;
  chip.protocol = protocol;
  chip.code_size = code_size;
  chip.flags = flags;
  return chip;
}

class FakeCatalogue final : public Catalogue {
 public:
  struct Maker {
    ManufacturerInfo info;
    std::vector<SelectedChip> chips;
  };

  ChipLocation Add(const std::string& short_name, const SelectedChip& chip) {
    auto it = std::find_if(makers.begin(), makers.end(),
                           [&](const Maker& m) { return m.info.short_name == short_name; });
    if (it == makers.end()) {
      makers.push_back({ManufacturerInfo{0, short_name, short_name + " Corporation", 0}, {}});
      it = makers.end() - 1;
    }
    it->chips.push_back(chip);
    ++it->info.chip_count;
    return {static_cast<std::int32_t>(it - makers.begin()), static_cast<std::int32_t>(it->chips.size() - 1)};
  }

  std::int32_t ChipTotal() const override {
    std::int32_t total = 0;
    for (const Maker& m : makers) total += static_cast<std::int32_t>(m.chips.size());
    return total;
  }
  std::int32_t ManufacturerCount() const override { return static_cast<std::int32_t>(makers.size()); }
  std::optional<ManufacturerInfo> Manufacturer(std::int32_t mfc) const override {
    if (mfc < 0 || mfc >= ManufacturerCount()) return std::nullopt;
    return makers[static_cast<std::size_t>(mfc)].info;
  }
  std::vector<std::int32_t> MatchingManufacturers(std::string_view text, std::int32_t type_filter) const override {
    searched_texts.emplace_back(text);
    std::vector<std::int32_t> out;
    for (std::int32_t m = 0; m < ManufacturerCount(); ++m) {
      if (!MatchingChips(text, m, type_filter).empty()) out.push_back(m);
    }
    return out;
  }
  std::vector<std::int32_t> MatchingChips(std::string_view text, std::int32_t mfc,
                                          std::int32_t type_filter) const override {
    std::vector<std::int32_t> out;
    if (mfc < 0 || mfc >= ManufacturerCount()) return out;
    const auto& chips = makers[static_cast<std::size_t>(mfc)].chips;
    for (std::size_t c = 0; c < chips.size(); ++c) {
      if (type_filter != 0 && chips[c].chip_type != static_cast<std::uint32_t>(type_filter)) continue;
      if (!Contains(chips[c].Name(), text)) continue;
      out.push_back(static_cast<std::int32_t>(c));
    }
    return out;
  }
  std::optional<SelectedChip> Record(ChipLocation where, const SelectedChip&) const override {
    if (where.mfc < 0 || where.mfc >= ManufacturerCount()) return std::nullopt;
    const auto& chips = makers[static_cast<std::size_t>(where.mfc)].chips;
    if (where.chip < 0 || where.chip >= static_cast<std::int32_t>(chips.size())) return std::nullopt;
    return chips[static_cast<std::size_t>(where.chip)];
  }
  std::optional<ChipLocation> FindChip(std::string_view, std::string*) const override { return std::nullopt; }

  std::vector<Maker> makers;
  mutable std::vector<std::string> searched_texts;

 private:
  static bool Contains(std::string_view haystack, std::string_view needle) {
    auto lower = [](std::string_view s) {
      std::string out(s);
      for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return out;
    };
    return lower(haystack).find(lower(needle)) != std::string::npos;
  }
};

}  // namespace brenvo::test
