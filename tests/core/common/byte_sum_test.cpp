// The vectorised byte sum agrees with a plain loop for every start alignment
// and every tail length, and keeps 32-bit wrap-around.
#include <gtest/gtest.h>

#include <vector>

#include "core/common/checksum.h"

namespace brenvo {
namespace {

TEST(ByteSum, MatchesAPlainLoopAtEveryAlignmentAndLength) {
  std::vector<std::uint8_t> bytes(4096 + 64);
  std::uint32_t x = 7;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 23);
  }
  for (std::size_t start = 0; start < 17; ++start) {
    for (std::size_t len : {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 1000, 4096}) {
      std::uint32_t plain = 0x12345678u;
      for (std::size_t i = 0; i < len; ++i) plain += bytes[start + i];
      EXPECT_EQ(ByteSum(std::span<const std::uint8_t>(bytes).subspan(start, len), 0x12345678u), plain)
          << start << "+" << len;
    }
  }
  EXPECT_EQ(ByteSum(std::vector<std::uint8_t>(64, 0xFF), 0xFFFFFFFFu), 64u * 0xFF - 1);
}

}  // namespace
}  // namespace brenvo
