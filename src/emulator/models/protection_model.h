// The write protection a serial or boot-block memory keeps beside its cells:
// per-sector locks of kinds 2-4 (the boot-block lockout, the status
// register's block-protect bits, the sector protection of the parallel
// flashes all come down to sectors that refuse writes and erases), and the
// DataFlash protect register of kind 5 (enable flag and address byte). The
// panel's ReadSpecial, WriteSpecial and ClearProtection reach it; the code
// writes and the chip erase ask it which bytes are locked.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/catalogue/selected_chip.h"

namespace brenvo::emu {

class ProtectionModel {
 public:
  // A new chip in the socket: nothing locked, the protect register disabled.
  void Insert(const SelectedChip& chip);
  // Whether the chip's ReadSpecial/WriteSpecial/ClearProtection are protection commands.
  bool Handles(const SelectedChip& chip) const;

  std::vector<std::uint8_t> Read(const SelectedChip& chip) const;
  void Write(const SelectedChip& chip, std::span<const std::uint8_t> command);
  void Clear(const SelectedChip& chip);

  // Whether a code byte at `offset` refuses writes and erases.
  bool Locked(const SelectedChip& chip, std::uint32_t offset) const;

  bool AnyLocked(const SelectedChip& chip) const;
  std::uint8_t sector_mask() const { return sector_mask_; }

 private:
  std::uint8_t sector_mask_ = 0;      // bit i: sector i of the chip's layout locked
  std::uint8_t register_enable_ = 1;  // kind 5: 1 disabled, 0 enabled
  std::uint8_t register_address_ = 0xFF;
};

}  // namespace brenvo::emu
