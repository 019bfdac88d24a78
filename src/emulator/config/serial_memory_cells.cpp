// Status registers of serial EEPROMs and SPI flash (config_kind 139, 144,
// 145) and the DataFlash options (143). Only the implemented bits can be
// written; the busy and write-enable latches and reserved bits read as the
// register's default. Security-register lock bits (LB) and the DataFlash
// lockdown and power-of-2 page size are one-time: once set they stay set.
// A chip erase leaves all of them alone.
#include <algorithm>
#include <cstring>

#include "core/config/config_tables.h"
#include "emulator/config/family_cells.h"

namespace brenvo::emu {

namespace {

bool OneTimeName(const char* name) { return name != nullptr && std::strncmp(name, "LB", 2) == 0; }

void Register(CellRules& r, std::size_t at, std::uint8_t implemented, std::uint8_t default_value,
              const std::array<const char*, 8>& names) {
  NamedByte(r, at, implemented, default_value);
  for (int i = 0; i < 8; ++i) {
    const auto bit = static_cast<std::uint8_t>(0x80u >> i);
    if ((implemented & bit) != 0 && OneTimeName(names[static_cast<std::size_t>(i)])) {
      r.writable[at] = static_cast<std::uint8_t>(r.writable[at] & ~bit);
      r.set_only[at] = static_cast<std::uint8_t>(r.set_only[at] | bit);
    }
  }
}

// Sector bits of a DataFlash group: the 0a/0b pairs in one byte, the other
// sectors one bit each in the four bytes after it.
void Sectors(std::array<std::uint8_t, 32>& mask, std::size_t pair_byte, std::uint32_t sectors) {
  if (sectors == 0) return;
  mask[pair_byte] = sectors >= 2 ? 0xF0 : 0xC0;
  const std::uint32_t rest = sectors > 2 ? std::min<std::uint32_t>(sectors - 2, 32) : 0;
  const std::uint32_t bits = rest >= 32 ? 0xFFFFFFFFu : (1u << rest) - 1;
  for (std::size_t i = 0; i < 4; ++i) mask[pair_byte + 1 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

bool SerialMemoryCells(const SelectedChip& chip, ChipCells& cells) {
  cells.config = CellRules{};
  cells.config_unit_bytes = 1;
  cells.config_whole_block = false;
  switch (chip.config_kind) {
    case config_kind::kStatusRegister: {
      const StatusRegisterLayout* l = FindStatusRegisterLayout(chip.config_index);
      if (l == nullptr) return false;
      cells.config.size = 1;
      Register(cells.config, 0, l->implemented_mask, l->default_value, l->bit_names);
      return true;
    }
    case config_kind::kStatusTwoBytes:
    case config_kind::kStatusThreeBytes: {
      const MultiStatusLayout* l = FindMultiStatusLayout(chip.config_kind, chip.config_index);
      if (l == nullptr) return false;
      cells.config.size = l->byte_count;
      for (std::size_t k = 0; k < l->byte_count; ++k) {
        Register(cells.config, k, l->implemented_mask[k], l->default_value[k], l->names[k]);
      }
      return true;
    }
    case config_kind::kDataFlash: {
      const DataFlashLayout* l = FindDataFlashLayout(chip.config_index);
      if (l == nullptr) return false;
      // Byte 0 bit 0 page size, bytes 1-5 protection, bytes 10-14 lockdown.
      cells.config.size = 15;
      cells.config_whole_block = true;
      cells.config.set_only[0] = 0x01;
      Sectors(cells.config.writable, 1, l->protect_sectors);
      Sectors(cells.config.set_only, 10, l->lockdown_sectors);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace brenvo::emu
