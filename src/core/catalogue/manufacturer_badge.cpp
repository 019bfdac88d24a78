#include "core/catalogue/manufacturer_badge.h"

#include <array>
#include <cctype>

namespace brenvo {

namespace {
// Muted colours that all carry white text legibly.
constexpr std::array<std::uint32_t, 12> kPalette = {0x1F4E79, 0x7B2C2C, 0x2E6B30, 0x5B3A8C, 0x8C5A1E, 0x245E66,
                                                    0x6B2D5C, 0x3D4F7A, 0x4F6B1F, 0x7A3F00, 0x2F4858, 0x5C4033};
}  // namespace

ManufacturerBadge BadgeFor(std::string_view short_name, std::uint16_t logo_id) {
  ManufacturerBadge badge;
  for (char c : short_name) {
    if (badge.text.size() == 4) break;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      badge.text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  if (badge.text.empty()) badge.text = "?";
  badge.rgb = kPalette[logo_id % kPalette.size()];
  return badge;
}

}  // namespace brenvo
