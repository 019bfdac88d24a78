// Where the main window meets the core subsystems: the buffers, the
// configuration families, the programmer link and the operations. Each is one
// function over the Workbench, so the window code does not depend on how the
// core is divided.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/notifier.h"
#include "core/workbench.h"
#include "gui/buffers/hex_list_ctrl.h"

namespace brenvo::gui {

// Every buffer to its blank value and the configuration defaults.
void ClearEveryBuffer(Workbench& workbench);
// Only the shown area.
void ClearShownArea(Workbench& workbench, int active_area);

// Byte `index` of an area with its mark, for the buffer list.
CellProvider BufferCellProvider(const Workbench& workbench, int area);

// BufferSum of the buffers.
std::uint32_t BufferChecksum(const Workbench& workbench);

// The two summary texts of the configuration panel for the chip's family.
struct ConfigSummaries {
  std::string first;
  std::string second;
};
ConfigSummaries ConfigPanelSummaries(const Workbench& workbench, std::int32_t language_flag);

}  // namespace brenvo::gui

namespace brenvo::gui {

// The firmware gate before every chip operation.
bool CheckFirmwareForOperation(Workbench& workbench, Notifier& notifier);

// Whether the reflash-firmware command is offered: a programmer in slot 1
// whose firmware is older than the one this application needs.
bool ReflashFirmwareAllowed(const Workbench& workbench);

// Whether a password-protected project is open.
bool ProtectedProjectOpen(const Workbench& workbench);

// Whether the serial-number settings are enabled and were made for the
// selected chip.
bool SerialSettingsMatchChip(const Workbench& workbench);

// SaveProjectSerial (8076): rewrites the serial-number block of the open
// project's file after a programmed chip or the serial dialog's Save.
void SaveProjectSerialSettings(Workbench& workbench, Notifier& notifier);

}  // namespace brenvo::gui

#include <memory>

#include "core/catalogue/catalogue.h"

namespace brenvo::gui {

// The chip catalogue for the application: libpellora.so through
// Catalogue::Load; nullptr (and the library's error message) without it.
std::unique_ptr<Catalogue> LoadCatalogue(Notifier& notifier, std::int32_t language_flag);

}  // namespace brenvo::gui

namespace brenvo::gui {

// At start-up and after a device event: close and re-open every programmer
// slot of the device directory, identify slot 1, show its version message,
// and return the interface pane's text.
std::optional<std::string> ReopenProgrammersAndIdentify(Workbench& workbench, Notifier& notifier);

// The About dialog's four lines for the programmer now in slot 1.
struct AboutTexts {
  std::string title;
  std::string contact;
  std::string programmer;
  std::string identity;
};
AboutTexts AboutDialogTexts(const Workbench& workbench);

// Read ID on slot 1: the display text (nullopt when the reply has no display
// form or the command failed) and the message to show, if any.
struct ChipIdReading {
  std::optional<std::string> display;
  std::string message;
};
ChipIdReading ReadChipId(Workbench& workbench);

}  // namespace brenvo::gui
