#include "core/common/checksum.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace brenvo {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // zlib takes a uInt length; feed it in chunks so huge buffers work too.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  uLong state = crc;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kChunk);
    state = ::crc32(state, bytes.data(), static_cast<uInt>(n));
    bytes = bytes.subspan(n);
  }
  return static_cast<std::uint32_t>(state);
}

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes, std::uint32_t sum) {
  // Independent 64-bit lanes let the compiler vectorise; the sum of 2^56 bytes
  // of 0xFF still fits a lane, so no lane can overflow in practice.
  std::uint64_t lanes[8] = {};
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  const std::uint8_t* p = bytes.data();
  for (; i + 8 <= n; i += 8) {
    for (int k = 0; k < 8; ++k) lanes[k] += p[i + k];
  }
  std::uint64_t total = sum;
  for (std::uint64_t lane : lanes) total += lane;
  for (; i < n; ++i) total += p[i];
  return static_cast<std::uint32_t>(total);
}

}  // namespace brenvo
