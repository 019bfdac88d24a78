// DataFlash options (config_kind 143): sector-protection and lockdown counts,
// the one-time power-of-2 page size and the configuration-unit count.
#include "core/config/config_tables.h"

namespace brenvo {
namespace {

// index, protect sectors, lockdown sectors, power-of-2 flag, page size, units
constexpr DataFlashLayout kDataFlashLayouts[] = {
    {0, 0, 0, 0, 0, 0},         {1, 5, 5, 1, 256, 4},       {2, 5, 5, 0, 264, 4},      {3, 9, 9, 1, 256, 8},
    {4, 9, 9, 0, 264, 8},       {5, 9, 9, 1, 256, 8},       {6, 9, 9, 0, 264, 8},      {7, 17, 17, 1, 256, 16},
    {8, 17, 17, 0, 264, 16},    {9, 17, 17, 1, 512, 16},    {10, 17, 17, 0, 512, 16},
};

}  // namespace

std::span<const DataFlashLayout> DataFlashLayouts() { return kDataFlashLayouts; }

const DataFlashLayout* FindDataFlashLayout(std::uint32_t config_index) {
  if (config_index == 0 || config_index >= std::size(kDataFlashLayouts)) return nullptr;
  return &kDataFlashLayouts[config_index];
}

}  // namespace brenvo
