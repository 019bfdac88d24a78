// The firmware upgrade: the start checks, the reset that sends the programmer
// into its boot loader, and the worker that waits for it to come back, erases
// the firmware, writes the 1936 records and resets it into the new firmware.
//
// The worker reads only LinkState/LinkEventSeen, which whoever handles device
// events sets (the main frame in the window, UpgradeFirmware below elsewhere),
// and talks to slot 1 through its own buffers: it never touches the user's
// buffers, the shared command and reply blocks or the identity record.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/common/text.h"
#include "core/firmware/update_file.h"
#include "core/link/identity.h"
#include "core/operations/operation_reporter.h"

namespace brenvo {

struct Workbench;

extern const Bilingual kNotNeedReflashText;
extern const Bilingual kDeviceInaviableText;
extern const Bilingual kReflashingText;
extern const Bilingual kEraseFirmwareText;
extern const Bilingual kWriteFirmwareText;
extern const Bilingual kResetErrorText;
extern const Bilingual kResetRestartText;
extern const Bilingual kReflashSuccessText;
extern const Bilingual kReflashFailedText;
extern const Bilingual kReflashAgainHint;

// The waits of the upgrade; tests shorten them.
struct UpgradeTimings {
  std::chrono::milliseconds settle{600};    // after the first reset, before the worker looks
  std::chrono::milliseconds state_poll{2};  // polls for the re-plugged programmer ...
  int state_polls = 5000;                   // ... at most this many
  std::chrono::milliseconds event_step{100};
  int event_steps = 100;
  std::chrono::milliseconds before_erase{1000};
  std::uint32_t erase_timeout_ms = kLongReplyTimeoutMs;
  std::chrono::milliseconds final_step{100};  // waits for the restarted programmer ...
  int final_steps = 201;                      // ... at most this many
};

// The start button's checks on slot 1: the refusal to show, or nothing when
// the upgrade may go on.
std::optional<std::string> UpgradeRefusal(const ProgrammerSlots& programmers,
                                          const ProgrammerIdentity& identity, std::int32_t language_flag);

// The start checks, then the update file for the programmer's model, read
// into a scratch area of its own: the user's buffers are never touched.
// The refusal is the result's message when there is no update.
UpdateReadResult PrepareFirmwareUpgrade(const Workbench& wb, const std::filesystem::path& update_file);

// The 32-byte erase command with the model's erase parameter in byte 7.
std::size_t EncodeFirmwareErase(std::span<std::uint8_t> block, std::uint8_t erase_parameter);

// Arms LinkState/LinkEventSeen and sends the reset (user-interface thread).
void SendFirmwareReset(Workbench& wb);

struct UpgradeResult {
  bool ok = false;
  std::string message;
};

// The worker: everything after the first reset. Reports its texts and
// progress through `reporter` and returns the final text.
UpgradeResult RunFirmwareUpgradeWorker(Workbench& wb, const FirmwareUpdate& update,
                                       OperationReporter& reporter, const UpgradeTimings& timings = {});

// The whole sequence for a shell without an event loop of its own (the CLI,
// tests): reset, then the worker on its own thread while this thread handles
// the device events (re-open and identify slot 1, as the main frame does) and
// hands each outcome to `on_event`.
UpgradeResult UpgradeFirmware(Workbench& wb, const FirmwareUpdate& update, OperationReporter& reporter,
                              const UpgradeTimings& timings = {},
                              const std::function<void(const IdentifyOutcome&)>& on_event = {});

}  // namespace brenvo
