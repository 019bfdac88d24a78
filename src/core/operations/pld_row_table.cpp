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

// GAL20V8: the same layout as the 16V8 on a 40-input array (XOR 2560-2567,
// UES 2568-2631, AC1 2632-2639, PTD 2640-2703, SYN 2704, AC0 2705), sent in
// the same order.
constexpr auto kGal20V8Arch = [] {
  std::array<std::int32_t, 82> a{};
  std::size_t i = 0;
  for (int f = 2640; f <= 2671; ++f) a[i++] = f;
  for (int f = 2560; f <= 2563; ++f) a[i++] = f;
  a[i++] = 2705;
  for (int f = 2632; f <= 2639; ++f) a[i++] = f;
  a[i++] = 2704;
  for (int f = 2564; f <= 2567; ++f) a[i++] = f;
  for (int f = 2672; f <= 2703; ++f) a[i++] = f;
  return a;
}();

// The other devices keep their output-cell configuration fuses in one run
// right after the AND array; the architecture row sends them in fuse order.
template <int First, int Count>
constexpr auto Run = [] {
  std::array<std::int32_t, Count> a{};
  for (int i = 0; i < Count; ++i) a[static_cast<std::size_t>(i)] = First + i;
  return a;
}();

constexpr auto& k18V10Arch = Run<3456, 20>;    // S0/S1 of ten output cells
constexpr auto& k20RA10Arch = Run<3200, 10>;   // one polarity fuse per output
constexpr auto& k20XV10Arch = Run<1600, 7>;    // XOR and mode fuses
constexpr auto& k22V10Arch = Run<5808, 20>;    // S0/S1 of ten output cells
constexpr auto& k26CV12Arch = Run<6344, 24>;   // S0/S1 of twelve output cells
constexpr auto& k6001Arch = Run<8192, 38>;     // macrocell and clock fuses
constexpr auto& k6002Arch = Run<8192, 74>;

// Main rows are columns of the AND array: bit b of row r is fuse r + b * stride,
// so one row carries one input line across every product term. The UES row
// follows the main rows; the architecture row keeps address 60 where that is
// free. Every fuse of a device is covered by exactly one row (checked by the
// tests), so a row-by-row copy moves the whole fuse map.
const std::array<PldRowRecord, 12> kTable = {{
    {},
    {2194, 20, 32, 64, 32, 2056, 8, 60, std::span<const std::int32_t>(kGal16V8Arch), 1},
    {2194, 20, 32, 64, 32, 2056, 8, 60, std::span<const std::int32_t>(kGal16V8Arch), 2},
    {3540, 20, 36, 96, 36, 3476, 8, 60, std::span<const std::int32_t>(k18V10Arch), 3},
    {2706, 24, 40, 64, 40, 2568, 8, 60, std::span<const std::int32_t>(kGal20V8Arch), 4},
    {2706, 24, 40, 64, 40, 2568, 8, 60, std::span<const std::int32_t>(kGal20V8Arch), 5},
    {3274, 24, 40, 80, 40, 3210, 8, 60, std::span<const std::int32_t>(k20RA10Arch), 6},
    {1671, 24, 40, 40, 40, 1607, 8, 60, std::span<const std::int32_t>(k20XV10Arch), 7},
    {5892, 24, 44, 132, 44, 5828, 8, 60, std::span<const std::int32_t>(k22V10Arch), 8},
    {6432, 28, 52, 122, 52, 6368, 8, 60, std::span<const std::int32_t>(k26CV12Arch), 9},
    {8294, 24, 64, 128, 64, 8230, 8, 65, std::span<const std::int32_t>(k6001Arch), 10},
    {8330, 24, 64, 128, 64, 8266, 8, 65, std::span<const std::int32_t>(k6002Arch), 11},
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
