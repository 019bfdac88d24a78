// Catalogue text files (users write catalogue.d/*.toml by hand): any content
// must be accepted or refused without a crash, a refused file must add
// nothing, and an accepted one must give records the searches can walk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pellora::Table table;
  std::string error;
  const bool accepted = table.AddText(text, "fuzz.toml", &error);
  table.Finish();
  if (accepted != error.empty()) std::abort();
  if (!accepted && (table.MakerCount() != 0 || error.rfind("fuzz.toml:", 0) != 0)) std::abort();
  std::vector<std::int32_t> out(PELLORA_MAX_CHIPS);
  for (std::int32_t filter = 0; filter <= 5; ++filter) {
    const std::int32_t makers = table.MatchMakers("", filter, out.data(), PELLORA_MAX_MANUFACTURERS);
    for (std::int32_t i = 0; i < makers; ++i) {
      const pellora::Maker* maker = table.FindMaker(out[static_cast<std::size_t>(i)]);
      if (maker == nullptr) std::abort();
      std::vector<std::int32_t> chips(PELLORA_MAX_CHIPS);
      const std::int32_t n = table.MatchChips("a", out[static_cast<std::size_t>(i)], filter, chips.data(), PELLORA_MAX_CHIPS);
      for (std::int32_t k = 0; k < n; ++k) {
        const ChipRecord& chip = maker->record.chips[chips[static_cast<std::size_t>(k)]];
        if (strnlen(chip.name, sizeof chip.name) >= sizeof chip.name) std::abort();
      }
    }
  }
  return 0;
}
