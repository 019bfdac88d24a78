// 8051-family lock bits and option bytes (config_kind 135-138, 140-142). Lock
// levels only ever go up until a chip erase; the option bits a part does not
// have read as their defaults.
#include <algorithm>

#include "core/config/config_tables.h"
#include "emulator/config/family_cells.h"

namespace brenvo::emu {

namespace {

// The lock byte: `bits` move only towards locked, which is a set bit unless
// `locked_is_zero`; a chip erase unlocks.
CellRules LockLevels(std::uint8_t bits, bool locked_is_zero) {
  CellRules r;
  r.size = 1;
  (locked_is_zero ? r.clear_only : r.set_only)[0] = bits;
  r.erase_mask[0] = bits;
  r.erased[0] = locked_is_zero ? bits : 0;
  r.fresh[0] = r.erased[0];
  return r;
}

CellRules OneByte(std::uint8_t writable, std::uint8_t default_value) {
  CellRules r;
  r.size = 1;
  NamedByte(r, 0, writable, default_value);
  return r;
}

// Option bits of family 137 by voltage_b: RB0/RB1, SC0, SC1 and Enable Clock Double.
std::uint8_t Family137Options(std::uint8_t voltage_b) {
  static constexpr std::uint8_t kBits[5] = {0x03, 0x05, 0x07, 0x01, 0x03};
  return voltage_b < 5 ? kBits[voltage_b] : 0;
}

}  // namespace

bool Mcs51Cells(const SelectedChip& chip, ChipCells& cells) {
  cells.config_unit_bytes = 1;
  cells.config_whole_block = false;
  const bool variant = chip.variant == 4 || chip.variant == 5;
  switch (chip.config_kind) {
    case config_kind::k8051FourLocks:
    case config_kind::k8051ThreeLocks:
      cells.config = OneByte(chip.variant == 4   ? 0x0F
                             : chip.variant == 5 ? 0x01
                                                 : 0,
                             chip.variant == 4 ? 0xFA : 0);
      cells.lock = LockLevels(0x07, variant);
      return true;
    case config_kind::k8051LockOptions:
      cells.config = OneByte(Family137Options(chip.voltage_b), 0);
      cells.lock = LockLevels(0x07, false);
      return true;
    case config_kind::k8051SecurityRegister: {
      // The security bits (B0 lock, B1 MOVC inhibit, B2 encryption, B7
      // oscillator gain) are programmed to 0 and erased back to 1.
      cells.config = CellRules{};
      cells.config.size = 1;
      cells.config.clear_only[0] = 0x87;
      cells.config.fixed[0] = 0x78;
      cells.config.erase_mask[0] = 0x87;
      cells.config.erased[0] = 0x87;
      cells.config.fresh[0] = 0xFF;
      return true;
    }
    case config_kind::k8051LockedBit:
    case config_kind::k8051LockedBitIsp:
      cells.config =
          OneByte(chip.config_kind == config_kind::k8051LockedBitIsp ? 0x0F : 0, 0);  // ISP page count 0-8
      cells.lock = LockLevels(0x01, false);
      return true;
    case config_kind::k8051OptionLists: {
      const Mcs51OptionLayout* l = FindMcs51OptionLayout(chip.config_index);
      if (l == nullptr) return false;
      cells.config = CellRules{};
      cells.config.size = std::min<std::size_t>(l->option_bytes, 12);
      std::array<std::uint8_t, 12> used{};
      for (const OptionDescriptor* o : l->options) {
        if (o != nullptr && o->byte < used.size())
          used[o->byte] = static_cast<std::uint8_t>(used[o->byte] | o->mask);
      }
      for (std::size_t b = 0; b < cells.config.size; ++b) NamedByte(cells.config, b, used[b], 0xFF);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace brenvo::emu
