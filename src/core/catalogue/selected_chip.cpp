#include "core/catalogue/selected_chip.h"

#include <cstring>

#include "core/common/little_endian.h"

namespace brenvo {

namespace {
// Where the padding bytes live in the 104-byte block.
constexpr std::size_t kPadOffsets[9] = {1, 2, 3, 49, 50, 51, 61, 70, 71};
}  // namespace

std::string_view SelectedChip::Name() const {
  const void* end = std::memchr(name.data(), '\0', name.size());
  const std::size_t n = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - name.data())
                                       : name.size();
  return {name.data(), n};
}

int SelectedChip::DisplayUnit() const {
  const std::uint32_t unit = flags >> 24;
  return unit == 1 || unit == 2 ? static_cast<int>(unit) : 0;
}

std::array<std::uint8_t, kSelectedChipSize> EncodeSelectedChip(const SelectedChip& chip) {
  std::array<std::uint8_t, kSelectedChipSize> b{};
  std::uint8_t* p = b.data();
  p[0] = chip.protocol;
  StoreU32(p + 4, chip.code_size);
  std::memcpy(p + 8, chip.name.data(), kChipNameSize);
  p[48] = chip.variant;
  StoreU32(p + 52, chip.data_size);
  StoreU32(p + 56, chip.extra_size);
  p[60] = chip.config_kind;
  StoreU16(p + 62, chip.read_block);
  StoreU32(p + 64, chip.write_block);
  p[68] = chip.voltage_a;
  p[69] = chip.voltage_b;
  StoreU32(p + 72, chip.param_c);
  StoreU32(p + 76, chip.param_d);
  StoreU32(p + 80, chip.chip_id);
  StoreI32(p + 84, chip.id_length);
  StoreU32(p + 88, chip.config_index);
  StoreU32(p + 92, chip.package);
  StoreU32(p + 96, chip.flags);
  StoreU32(p + 100, chip.chip_type);
  for (std::size_t i = 0; i < chip.pad.size(); ++i) p[kPadOffsets[i]] = chip.pad[i];
  return b;
}

SelectedChip DecodeSelectedChip(std::span<const std::uint8_t, kSelectedChipSize> bytes) {
  const std::uint8_t* p = bytes.data();
  SelectedChip chip;
  chip.protocol = p[0];
  chip.code_size = LoadU32(p + 4);
  std::memcpy(chip.name.data(), p + 8, kChipNameSize);
  chip.variant = p[48];
  chip.data_size = LoadU32(p + 52);
  chip.extra_size = LoadU32(p + 56);
  chip.config_kind = p[60];
  chip.read_block = LoadU16(p + 62);
  chip.write_block = LoadU32(p + 64);
  chip.voltage_a = p[68];
  chip.voltage_b = p[69];
  chip.param_c = LoadU32(p + 72);
  chip.param_d = LoadU32(p + 76);
  chip.chip_id = LoadU32(p + 80);
  chip.id_length = LoadI32(p + 84);
  chip.config_index = LoadU32(p + 88);
  chip.package = LoadU32(p + 92);
  chip.flags = LoadU32(p + 96);
  chip.chip_type = LoadU32(p + 100);
  for (std::size_t i = 0; i < chip.pad.size(); ++i) chip.pad[i] = p[kPadOffsets[i]];
  return chip;
}

}  // namespace brenvo
