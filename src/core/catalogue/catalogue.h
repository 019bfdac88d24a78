// The chip catalogue as the rest of the core sees it: libpellora.so loaded
// with dlopen, its exports checked before any is called, and lookups that
// never read a record through an index outside the library's lists.
//
// This header is the contract other subsystems build on; the catalogue
// subsystem implements it (catalogue.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/selected_chip.h"
#include "core/common/notifier.h"

namespace brenvo {

struct ChipLocation {
  std::int32_t mfc = 0;   // manufacturer index
  std::int32_t chip = 0;  // index into that manufacturer's chips
};

struct ManufacturerInfo {
  std::uint16_t logo_id = 0;
  std::string short_name;
  std::string full_name;
  std::int32_t chip_count = 0;
};

class Catalogue {
 public:
  virtual ~Catalogue() = default;

  // Loads libpellora.so by name (or the absolute path in $BRENVO_CATALOGUE;
  // a relative path there is ignored).
  // On any failure the library is closed, "IC List Dll file error!" goes to
  // `notifier` and nullptr is returned: no export is ever called.
  static std::unique_ptr<Catalogue> Load(Notifier& notifier, std::int32_t language_flag);

  virtual std::int32_t ChipTotal() const = 0;
  virtual std::int32_t ManufacturerCount() const = 0;
  virtual std::optional<ManufacturerInfo> Manufacturer(std::int32_t mfc) const = 0;

  // The library's search: blanks already removed by the caller; type filter
  // 0 all or a chip_type 1-5. Manufacturers in display order (at most 300),
  // then one manufacturer's matching chips in display order (at most 4000).
  virtual std::vector<std::int32_t> MatchingManufacturers(std::string_view text, std::int32_t type_filter) const = 0;
  virtual std::vector<std::int32_t> MatchingChips(std::string_view text, std::int32_t mfc,
                                                  std::int32_t type_filter) const = 0;

  // The record at (mfc, chip) copied into a SelectedChip the way the
  // application copies it (the name over the previous block's name bytes);
  // nullopt when either index lies outside the library's lists.
  virtual std::optional<SelectedChip> Record(ChipLocation where, const SelectedChip& previous = {}) const = 0;

  // A chip by name, case-insensitive and exact, or "SHORTNAME:NAME". On no
  // match or an ambiguous name, nullopt and `error` lists the candidates.
  virtual std::optional<ChipLocation> FindChip(std::string_view name, std::string* error) const = 0;
};

}  // namespace brenvo
