// The exchanges of the serial-memory protection panel with the chip in slot 1
// (or any channel): sector protection of kinds 2-4 (read, write a lock mask,
// clear), the DataFlash protect register of kind 5 and the AVR calibration
// bytes of kind 129. The window's panel and `brenvo-cli protect` share them.
// Each opens the transaction, sends its commands and closes it again; a
// refused open, a failed send or a short reply ends it with a message and
// leaves the caller's state alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/protocol.h"
#include "core/workbench.h"

namespace brenvo {

inline constexpr std::uint32_t kClearProtectionTimeoutMs = 200000;

struct ProtectionResult {
  bool ok = false;
  std::string message;              // why it failed; empty when ok
  std::vector<std::uint8_t> bytes;  // the reply bytes that matter (see each function)
};

// Kinds 2-4: one byte per sector of the chip's layout, non-zero = locked.
ProtectionResult ReadSectorProtection(Workbench& wb, ProgrammerChannel& ch);
// Writes the lock mask (bit i locks sector i), then reads the sectors back.
ProtectionResult WriteSectorProtection(Workbench& wb, ProgrammerChannel& ch, std::uint8_t lock_mask);
// Clears every sector's protection with the kind's mode, then reads back.
ProtectionResult ClearSectorProtection(Workbench& wb, ProgrammerChannel& ch, std::uint8_t clear_mode);
// The clear mode of a kind: kind 2 chooses between the 98401 (0) and the
// 98403/6 (1) algorithm, kind 3 is always 0 and kind 4 always 2.
std::uint8_t SectorClearMode(std::uint8_t config_kind, bool mode_98401);

// Kind 5: bytes 0 (enable flag, 1 = disabled) and 1 (address byte); the read
// also stores them into ConfigBlock bytes 0 and 1.
ProtectionResult ReadProtectRegister(Workbench& wb, ProgrammerChannel& ch);
// Writes ConfigBlock bytes 0 and 1, then reads them back into the block.
ProtectionResult WriteProtectRegister(Workbench& wb, ProgrammerChannel& ch);

// Kind 129: the calibration bytes of the chip's AVR layout (none when the
// layout has no calibration byte).
ProtectionResult ReadCalibrationBytes(Workbench& wb, ProgrammerChannel& ch);

}  // namespace brenvo
