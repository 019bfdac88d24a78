#include "core/common/checksum.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t total = sum;
#if defined(__SSE2__)
  // PSADBW adds 8 bytes into a 64-bit lane in one instruction, so the sum
  // runs at the speed memory delivers the bytes.
  const __m128i zero = _mm_setzero_si128();
  __m128i acc0 = zero;
  __m128i acc1 = zero;
  for (; n >= 32; p += 32, n -= 32) {
    acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
    acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero));
  }
  const __m128i acc = _mm_add_epi64(acc0, acc1);
  total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#else
  // Rows of 64 bytes are added into 64 16-bit lanes, which the compiler turns
  // into wide vector adds; 256 rows of 0xFF (65280) still fit a lane, so the
  // lanes are folded into the 64-bit total every 256 rows.
  constexpr std::size_t kRow = 64;
  constexpr std::size_t kRowsPerFold = 256;
  while (n >= kRow) {
    const std::size_t rows = std::min(n / kRow, kRowsPerFold);
    std::uint16_t lanes[kRow] = {};
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t k = 0; k < kRow; ++k) lanes[k] = static_cast<std::uint16_t>(lanes[k] + p[r * kRow + k]);
    }
    for (std::uint16_t lane : lanes) total += lane;
    p += rows * kRow;
    n -= rows * kRow;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) total += p[i];
  return static_cast<std::uint32_t>(total);
}

}  // namespace brenvo
