// Where the main window meets the subsystems that are built beside it: the
// buffers, the configuration families, the programmer link and the
// operations. Each is one function over the Workbench so the window code
// does not change when those subsystems arrive; until then each does the
// least that keeps the window consistent, as its comment says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/notifier.h"
#include "core/workbench.h"
#include "gui/buffers/hex_list_ctrl.h"

namespace brenvo::gui {

// Applies the record read from the catalogue to the Workbench. With the
// buffers subsystem this is SelectChip (fresh buffers sized for the chip);
// for now it only stores the record.
void ApplySelectedChipRecord(Workbench& workbench, const SelectedChip& record);

// Resets the programming-voltage options for the chip. Pending: the voltage
// options do not exist yet, so nothing is reset.
void ResetVoltageOptions(Workbench& workbench);

// Every buffer to its blank value and the configuration defaults. Pending
// the buffers subsystem: nothing to clear yet.
void ClearAllBuffers(Workbench& workbench);
// Only the active area. Pending as above.
void ClearActiveArea(Workbench& workbench, int active_area);

// Byte `index` of an area with its mark, for the buffer list. Pending the
// buffers subsystem: no area has bytes yet, so every row is empty.
CellProvider BufferCellProvider(const Workbench& workbench, int area);

// BufferSum of the code area. Pending: 0 until the buffers exist.
std::uint32_t BufferChecksum(const Workbench& workbench);

// The two summary texts of the configuration panel for the chip's family.
// Pending the configuration families: empty texts.
struct ConfigSummaries {
  std::string first;
  std::string second;
};
ConfigSummaries ConfigPanelSummaries(const Workbench& workbench, std::int32_t language_flag);

}  // namespace brenvo::gui

namespace brenvo::gui {

// The firmware gate before every chip operation. Pending the programmer
// link: with no programmer in slot 1 the gate allows, and the operation
// reports the missing programmer itself, so this allows.
bool CheckFirmwareForOperation(Workbench& workbench, Notifier& notifier);

// Whether a password-protected project is open. Pending the project files:
// no project can be open yet.
bool ProtectedProjectOpen(const Workbench& workbench);

// Whether the serial-number settings are enabled and were made for the
// selected chip. Pending the serial numbers: there are no settings yet.
bool SerialSettingsMatchChip(const Workbench& workbench);

}  // namespace brenvo::gui

#include <memory>

#include "core/catalogue/catalogue.h"

namespace brenvo::gui {

// The chip catalogue for the application: libpellora.so through
// Catalogue::Load; nullptr (and the library's error message) without it.
std::unique_ptr<Catalogue> LoadCatalogue(Notifier& notifier, std::int32_t language_flag);

}  // namespace brenvo::gui

namespace brenvo::gui {

// After a device event: close and re-open every programmer slot, identify
// slot 1, show its version message, and return the interface pane's text.
// Pending the programmer link: there are no slots to re-open, so nothing
// changes and the pane keeps its text (nullopt).
std::optional<std::string> ReopenProgrammersAndIdentify(Workbench& workbench, Notifier& notifier);

}  // namespace brenvo::gui
