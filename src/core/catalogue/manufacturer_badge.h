// The manufacturer "logo" of the chip-selection dialog. The catalogue ships no
// trademarked artwork: a maker is shown as a neutral badge, its short name's
// first letters on a colour chosen by its logo_id, so the same maker always
// looks the same and neighbours in the list look different.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brenvo {

struct ManufacturerBadge {
  std::string text;        // at most 4 upper-case letters or digits of the short name
  std::uint32_t rgb = 0;   // background 0xRRGGBB, dark enough for white text
};

ManufacturerBadge BadgeFor(std::string_view short_name, std::uint16_t logo_id);

}  // namespace brenvo
