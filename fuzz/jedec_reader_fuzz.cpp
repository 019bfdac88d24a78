// JEDEC reader over arbitrary text into a GAL16V8-sized fuse map held at
// exactly its size, so ASan catches any fuse written past the map.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/files/jedec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> fuses(2194);
  bool protect = false;
  const std::size_t used = brenvo::ReadJedec({data, size}, fuses.data(), static_cast<std::uint32_t>(fuses.size()), protect);
  if (used > size) __builtin_trap();
  return 0;
}
