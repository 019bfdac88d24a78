#include "emulator/config/config_cells.h"

#include <algorithm>

#include "catalogue/algorithm_codes.h"
#include "core/catalogue/config_kinds.h"
#include "emulator/config/family_cells.h"

namespace brenvo::emu {

CellRules CellRules::Plain(std::size_t size, std::uint8_t fresh_value) {
  CellRules r;
  r.size = size;
  for (std::size_t i = 0; i < size; ++i) {
    r.writable[i] = 0xFF;
    r.fresh[i] = fresh_value;
  }
  return r;
}

void CellRules::Write(std::span<std::uint8_t> cells, std::span<const std::uint8_t> data,
                      std::size_t count) const {
  const std::size_t n = std::min({count, size, cells.size(), data.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t now = cells[i], d = data[i];
    const auto free = static_cast<std::uint8_t>(~(writable[i] | set_only[i] | clear_only[i]));
    cells[i] = static_cast<std::uint8_t>((d & writable[i]) | ((now | d) & set_only[i]) |
                                         ((now & d) & clear_only[i]) | (fixed[i] & free));
  }
}

void CellRules::Erase(std::span<std::uint8_t> cells) const {
  for (std::size_t i = 0; i < std::min(size, cells.size()); ++i) {
    cells[i] = static_cast<std::uint8_t>((cells[i] & ~erase_mask[i]) | (erased[i] & erase_mask[i]));
  }
}

void CellRules::Normalise(std::span<std::uint8_t> cells) const {
  for (std::size_t i = 0; i < std::min(size, cells.size()); ++i) {
    const auto held = static_cast<std::uint8_t>(writable[i] | set_only[i] | clear_only[i]);
    cells[i] = static_cast<std::uint8_t>((cells[i] & held) | (fixed[i] & ~held));
  }
}

void CellRules::Fill(std::span<std::uint8_t> cells) const {
  for (std::size_t i = 0; i < std::min(size, cells.size()); ++i) cells[i] = fresh[i];
  Normalise(cells);
}

std::size_t ChipCells::ConfigBytes(std::size_t count) const {
  if (config_whole_block) return config.size;
  return std::min(count * config_unit_bytes, config.size);
}

ChipCells ChipCellsOf(const SelectedChip& chip) {
  // Chips without a family model: every byte is kept as written; the PIC
  // families count words, a PIC18 moves its whole block.
  ChipCells cells;
  cells.config = CellRules::Plain(32);
  cells.lock = CellRules::Plain(3);
  cells.user_id = CellRules::Plain(32);
  for (std::size_t i = 0; i < 3; ++i) cells.lock.erase_mask[i] = 0xFF, cells.lock.erased[i] = 0xFF;
  for (std::size_t i = 0; i < 32; ++i) cells.user_id.erase_mask[i] = 0xFF, cells.user_id.erased[i] = 0xFF;
  if (chip.protocol == kAlgoPic14 || chip.protocol == kAlgoPic12 || chip.protocol == kAlgoPic18J) {
    cells.config_unit_bytes = 2;
  }
  if (chip.protocol == kAlgoPic18 || chip.protocol == kAlgoPic18J) {
    cells.config_whole_block = true;
    cells.config.size = chip.protocol == kAlgoPic18 ? 14 : 8;
  }

  ChipCells model = cells;
  bool known = false;
  switch (chip.config_kind) {
    case config_kind::kAvrFuses:
    case config_kind::kAvrOneFuse:
      known = AvrCells(chip, model);
      break;
    case config_kind::kPic18:
    case config_kind::kPic14:
    case config_kind::kPic12:
    case config_kind::kPic18Short:
      known = PicCells(chip, model);
      break;
    case config_kind::k8051FourLocks:
    case config_kind::k8051ThreeLocks:
    case config_kind::k8051LockOptions:
    case config_kind::k8051SecurityRegister:
    case config_kind::k8051LockedBit:
    case config_kind::k8051LockedBitIsp:
    case config_kind::k8051OptionLists:
      known = Mcs51Cells(chip, model);
      break;
    case config_kind::kStatusRegister:
    case config_kind::kDataFlash:
    case config_kind::kStatusTwoBytes:
    case config_kind::kStatusThreeBytes:
      known = SerialMemoryCells(chip, model);
      break;
    default:
      break;
  }
  return known ? model : cells;
}

}  // namespace brenvo::emu
