// The production slots: up to four programmers, each programming one chip
// from its own copy of the buffers, at the same time. A slot runs the Program
// sequence of the single-programmer worker on its own programmer handle,
// with its own command and reply blocks and silent reads, so nothing one
// slot does (or suffers) reaches another. The window's multi-programming
// dialog and `brenvo-cli program --slots` both drive ProgramSlot.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/link/identity.h"
#include "core/link/protocol.h"
#include "core/operations/chip_operations.h"
#include "core/operations/multi_program_state.h"
#include "core/workbench.h"

namespace brenvo {

// The shorter log lines of a slot's list, for the lines of the single
// programmer's log that have one; any other line comes back unchanged.
std::string ShortSlotLogLine(std::string_view line);

class ProgramSlot {
 public:
  // `slot` is 1-4; the copies are taken by TakeCopies. `shared` is what
  // every slot of the process shares (ProgramCount, SerialLock).
  ProgramSlot(Workbench& wb, MultiProgramShared& shared, int slot);
  ProgramSlot(const ProgramSlot&) = delete;
  ProgramSlot& operator=(const ProgramSlot&) = delete;

  int slot() const { return slot_; }

  // SlotBuffers: the selected chip, the code, data and extra buffers, the
  // configuration block and state and the interface, copied from the
  // Workbench; the slot's checksum starts as BufferSum. The slots program
  // these copies, so each chip can get its own serial number.
  void TakeCopies();
  const Workbench& Copies() const { return *copies_; }

  // The start sequence on this slot's programmer: present, identified (ICSP
  // refused on the reduced model), OpenChip, chip-ID check with the short
  // forms, calibration read, checksum, the next serial number under
  // SerialLock and the calibration byte. Failures go into the slot's log (or
  // a message box for checksum, serial number and calibration address). True
  // when the transaction is open and Run may follow.
  bool Start(const OperationRequest& request, OperationReporter& reporter);
  // The Program sequence on the copies, then the end: the serial-number
  // record and settings save under SerialLock, ProgramCount on success. True
  // when the chip was programmed.
  bool Run(const OperationRequest& request, OperationReporter& reporter);
  // Start, then Run when it started: what one press of the slot's key does.
  bool StartAndRun(const OperationRequest& request, OperationReporter& reporter);

  // The failed flag: set by a start that failed or a run that stopped.
  bool failed() const { return failed_.load(); }
  // The serial number of the slot's last chip (empty without one).
  const std::string& SerialText() const { return serial_.text; }
  // Whether the last chip's record line was written.
  bool SerialRecorded() const { return serial_.record_written; }
  const OperationState& State() const { return state_; }

 private:
  bool Fail(OperationReporter& reporter, const std::string& line, bool beep);

  Workbench& wb_;
  MultiProgramShared& shared_;
  const int slot_;
  std::unique_ptr<Workbench> copies_;
  std::uint32_t checksum_ = 0;
  std::array<std::uint8_t, kBlockSize> command_{};
  std::array<std::uint8_t, kBlockSize> reply_{};
  std::optional<ProgrammerChannel> channel_;
  ProgrammerIdentity identity_;
  OperationState state_;
  GeneratedSerial serial_;
  bool numbered_ = false;  // this run took a serial number
  std::atomic<bool> failed_{false};
};

}  // namespace brenvo
