// The configuration state that the chip selection derives from the chip's
// family tables and the operations read: how many configuration units the chip
// has and how many Program writes, which configuration bits Verify compares,
// and the code range that belongs to the chip's own firmware.
#pragma once

#include <array>
#include <cstdint>

namespace brenvo {

struct ConfigState {
  std::uint32_t ConfigUnitCount = 1;
  std::uint32_t ConfigWriteCount = 1;
  std::array<std::uint8_t, 32> ConfigVerifyMask = FullMask();
  // Offsets into CodeBuffer, end exclusive; both 0 when the chip has no reserved range.
  std::uint32_t ReservedStart = 0;
  std::uint32_t ReservedEnd = 0;

  // What every chip change starts from, before the family defaults apply.
  void Reset() { *this = ConfigState{}; }

 private:
  static constexpr std::array<std::uint8_t, 32> FullMask() {
    std::array<std::uint8_t, 32> mask{};
    for (auto& b : mask) b = 0xFF;
    return mask;
  }
};

}  // namespace brenvo
