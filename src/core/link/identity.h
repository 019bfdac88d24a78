// Who the programmer in a slot is: model, firmware and hardware versions,
// device code and serial. The firmware version decides whether operations may
// run and whether the firmware upgrade is offered.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/common/notifier.h"
#include "core/common/text.h"
#include "core/link/device_link.h"

namespace brenvo {

struct Workbench;

inline constexpr std::uint16_t RequiredFirmwareVersion = 574;  // 2.62
inline constexpr int kAppVersionMajor = 6;
inline constexpr int kAppVersionMinor = 0;

inline constexpr std::uint8_t kModelCorvel = 1;
inline constexpr std::uint8_t kModelDanvik = 2;

struct ProgrammerIdentity {
  std::uint8_t status = 0;  // 1 or 2 valid
  std::uint8_t fw_major = 0;
  std::uint8_t fw_minor = 0;
  std::uint8_t model = 0;  // 1 Corvel, 2 Danvik
  std::array<char, 9> device_code{};
  std::array<char, 25> serial{};
  std::uint8_t hw_version = 0;

  bool Valid() const { return status == 1 || status == 2; }
  bool KnownModel() const { return model == kModelCorvel || model == kModelDanvik; }
  std::uint16_t FirmwareVersion() const { return static_cast<std::uint16_t>(fw_major * 256 + fw_minor); }
  // Clears what the identify exchange fills, as before every identify.
  void Clear();
};

// "Corvel", "Danvik", or nullptr for an unknown model.
const char* ModelName(std::uint8_t model);

extern const Bilingual kInterfaceVersionLabel;
extern const Bilingual kNotConnectedText;
extern const Bilingual kInterfaceErrorText;
extern const Bilingual kUnknownDeviceText;
extern const Bilingual kReflashText;
extern const Bilingual kApplicationTooOldText;

// Encodes the 5-byte identify command into `block`; returns its length.
std::size_t EncodeIdentify(std::span<std::uint8_t> block);
// Fills `identity` from a 64-byte identify reply of `length` bytes (the fields
// past the reply's end stay cleared).
void DecodeIdentifyReply(std::span<const std::uint8_t> reply, ProgrammerIdentity& identity);

struct IdentifyOutcome {
  std::string pane_text;        // the status-bar interface pane
  std::string version_message;  // a message box to show, empty for none
};

// Slot 1 with the shared blocks; the read error (if any) goes through the
// slots' notifier, the version message is returned for the caller to show.
IdentifyOutcome IdentifyProgrammer(Workbench& wb);

// An explicit slot, silent: fills `identity` (cleared first) and shows nothing.
// Uses its own buffers, so any worker may call it. Returns the bytes read or -1.
int IdentifyProgrammerAt(ProgrammerSlots& slots, ProgrammerHandle handle, ProgrammerIdentity& identity);

// The firmware gate before every chip operation; a refusal shows its message.
bool CheckFirmwareForOperation(const ProgrammerSlots& programmers, const ProgrammerIdentity& identity,
                               std::int32_t language_flag, Notifier& notifier);
bool FirmwareUpgradeAllowed(const ProgrammerSlots& programmers, const ProgrammerIdentity& identity);

// What a device arrival or removal does: re-open every slot, then identify
// slot 1 (or show it as not connected) and set LinkState/LinkEventSeen.
IdentifyOutcome HandleDeviceChange(Workbench& wb);

struct AboutLines {
  std::string title;
  std::string contact;
  std::string programmer;
  std::string identity;
};
AboutLines AboutDialogLines(const ProgrammerSlots& programmers, const ProgrammerIdentity& identity,
                            std::int32_t language_flag);

}  // namespace brenvo
