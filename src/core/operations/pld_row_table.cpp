#include "core/operations/pld_row_table.h"

#include <array>

namespace brenvo {

namespace {

// GAL16V8 architecture row: 82 bits in transfer order.
constexpr auto kGal16V8Arch = [] {
  std::array<std::int32_t, 82> a{};
  std::size_t i = 0;
  for (int f = 2128; f <= 2159; ++f) a[i++] = f;
  for (int f = 2048; f <= 2051; ++f) a[i++] = f;
  a[i++] = 2193;
  for (int f = 2120; f <= 2127; ++f) a[i++] = f;
  a[i++] = 2192;
  for (int f = 2052; f <= 2055; ++f) a[i++] = f;
  for (int f = 2160; f <= 2191; ++f) a[i++] = f;
  return a;
}();

// Records 2-11: fuse and pin counts are fixed by the JEDEC files of those
// devices; their row geometry is filled in with the emulator and operations.
const std::array<PldRowRecord, 12> kTable = {{
    {},
    {2194, 20, 32, 64, 32, 2056, 8, 60, std::span<const std::int32_t>(kGal16V8Arch), 1},
    {2194, 20, 0, 0, 0, 0, 0, 0, {}, 2},
    {3540, 20, 0, 0, 0, 0, 0, 0, {}, 3},
    {2706, 24, 0, 0, 0, 0, 0, 0, {}, 4},
    {2706, 24, 0, 0, 0, 0, 0, 0, {}, 5},
    {3274, 24, 0, 0, 0, 0, 0, 0, {}, 6},
    {1671, 24, 0, 0, 0, 0, 0, 0, {}, 7},
    {5892, 24, 0, 0, 0, 0, 0, 0, {}, 8},
    {6432, 28, 0, 0, 0, 0, 0, 0, {}, 9},
    {8294, 24, 0, 0, 0, 0, 0, 0, {}, 10},
    {8330, 24, 0, 0, 0, 0, 0, 0, {}, 11},
}};

}  // namespace

std::int32_t PldRowRecord::MainRows(std::uint32_t code_size) const {
  if (row_fuses <= 0) return 0;
  const std::int64_t rest = static_cast<std::int64_t>(code_size) - 8 * ues_bytes -
                            static_cast<std::int64_t>(arch_fuses.size());
  return rest > 0 ? static_cast<std::int32_t>(rest / row_fuses) : 0;
}

const PldRowRecord* PldRowTable(std::uint8_t variant) {
  return variant >= 1 && variant < kTable.size() ? &kTable[variant] : nullptr;
}

}  // namespace brenvo
