// The chip operations: the start sequence common to all of them, and the
// workers that read, program, verify, blank-check and erase a chip (with the
// row-by-row variants for programmable logic). They exchange commands through
// a ProgrammerChannel, change the Workbench's buffers and report everything
// through an OperationReporter; nothing here knows about windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/link/protocol.h"
#include "core/operations/chip_id.h"
#include "core/operations/operation_reporter.h"
#include "core/operations/operation_texts.h"
#include "core/serials/serial_generator.h"

namespace brenvo {

struct Workbench;

// The area check boxes of the operation dialog.
struct AreaChoices {
  bool code = false;
  bool data = false;
  bool extra = false;
  bool config = false;
  bool user_id = false;
  bool lock = false;
  bool calibration = false;  // read the calibration bytes / unique value for the serial library
};

// The boxes a chip offers at all.
AreaChoices OfferedAreas(const SelectedChip& chip);
// The boxes the dialog ticks for an operation on a chip (Program starts from
// the offered set; the dialog then applies the remembered choices).
AreaChoices DefaultAreas(OperationCode code, const SelectedChip& chip);

// The main view's options as the operation reads them.
struct OperationOptions {
  bool erase_before = false;
  bool blank_check_before = false;
  bool verify_after = true;
  bool skip_ff = false;
  bool check_id = true;
  bool unprotect_before = false;
  bool protect_after = false;
  bool auto_serial = false;   // write the next serial number before programming (view box 1041)
  bool encrypt_chip = false;  // programmable logic: write the security fuse
  // Programming range in the units the view shows (words on word chips).
  std::uint32_t range_start = 0;
  std::uint32_t range_end = 0;
};

struct OperationRequest {
  OperationCode code = OperationCode::kRead;
  AreaChoices areas;
  OperationOptions options;
  // Set from any thread (a signal handler included) to stop the run at its
  // next block: brenvo-cli on SIGINT/SIGTERM, the dialog when it goes away.
  // The run then closes the transaction and ends stopped, naming its step.
  const std::atomic<bool>* stop_requested = nullptr;
};

// The run's outcome, kept by the dialog between runs.
struct OperationState {
  bool StopFlag = false;
  std::string status;      // the last status text
  std::uint32_t differences = 0;  // Verify's count
  GeneratedSerial serial;         // Program's serial number, from the start sequence to the end step
};

// The programming range of the whole code area, as the view fills it.
void SetWholeRange(const SelectedChip& chip, OperationOptions& options);

// The start sequence: programmer present, ICSP model gate, OpenChip, chip-ID
// check, calibration read, checksum check and calibration insertion. True
// when the worker may run (the transaction is then open).
bool StartOperation(Workbench& wb, ProgrammerChannel& ch, const OperationRequest& request, OperationReporter& reporter,
                    OperationState& state);

// Steps of the start sequence on an open transaction, shared with the
// production slots. The chip-ID check: the ID reply compared with the chip
// (`answered` false when none came); `short_forms` gives the slots' lines.
struct ChipIdCheck {
  bool answered = false;
  ChipIdVerdict verdict;
};
ChipIdCheck ReadAndCheckChipId(ProgrammerChannel& ch, const SelectedChip& chip, std::int32_t language_flag,
                               bool short_forms = false);
// The calibration bytes (or unique value) a serial-number library wants, into `rc_calib`.
void ReadCalibrationBytes(ProgrammerChannel& ch, const SelectedChip& chip, std::span<std::uint8_t, 64> rc_calib);

// The worker of the request's operation; always ends the transaction.
void RunOperationWorker(Workbench& wb, ProgrammerChannel& ch, const OperationRequest& request,
                        OperationReporter& reporter, OperationState& state);

// The Read ID command of the main view: opens a transaction, reads the ID
// reply and closes it. Returns the display text (nullopt hides it) and sets
// `message` when the programmer is missing or refuses.
struct ReadIdResult {
  bool ok = false;
  std::string display;  // empty when the reply has no display form
  std::string message;  // the refusal or failure text
};
ReadIdResult ReadChipIdCommand(Workbench& wb, ProgrammerChannel& ch);

}  // namespace brenvo
