// AVR fuses and lock bits (config_kind 129 and 134). The fuse bits a layout
// names are the ones the part implements; the others read as the layout's
// default. Fuses survive a chip erase; lock bits can only be programmed and
// come back only by a chip erase. AVRs have no user ID.
#include "core/config/config_tables.h"
#include "emulator/config/family_cells.h"

namespace brenvo::emu {

namespace {

CellRules LockByte(std::uint8_t implemented) {
  CellRules lock;
  lock.size = 1;
  lock.clear_only[0] = implemented;
  lock.fixed[0] = static_cast<std::uint8_t>(~implemented);
  lock.erase_mask[0] = 0xFF;
  lock.erased[0] = 0xFF;
  lock.fresh[0] = 0xFF;
  return lock;
}

}  // namespace

bool AvrCells(const SelectedChip& chip, ChipCells& cells) {
  cells.config = CellRules{};
  cells.config_unit_bytes = 1;
  cells.config_whole_block = false;
  if (chip.config_kind == config_kind::kAvrOneFuse) {
    const SmallAvrLayout* l = FindSmallAvrLayout(chip.param_d);
    if (l == nullptr) return false;
    cells.config.size = 1;
    NamedByte(cells.config, 0, NamedBits(l->fuse_names), l->fuse_default);
    cells.lock = LockByte(0x06);  // the three levels use LB1 (bit 1) and LB2 (bit 2)
    return true;
  }
  const AvrFuseLayout* l = FindAvrFuseLayout(chip.param_d);
  if (l == nullptr) return false;
  cells.config.size = 3;
  for (std::size_t b = 0; b < 3; ++b) {
    const FuseByteNames& names = l->names->blocks[b];
    const bool exists = b == 0 || (b == 1 && l->high_byte != 0) || (b == 2 && l->extended_byte != 0);
    NamedByte(cells.config, b, exists ? NamedBits(names.names) : 0, names.default_value);
  }
  cells.lock = LockByte(l->lock_radio != 0 ? 0x06 : NamedBits(l->names->blocks[3].names));
  return true;
}

}  // namespace brenvo::emu
