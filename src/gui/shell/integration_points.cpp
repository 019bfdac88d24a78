#include "gui/shell/integration_points.h"

#include "core/buffers/buffers.h"
#include "core/config/config_model.h"
#include "core/link/device_directory.h"
#include "core/link/identity.h"
#include "core/link/protocol.h"
#include "core/operations/chip_operations.h"
#include "core/projects/project_commands.h"

namespace brenvo::gui {

void ClearEveryBuffer(Workbench& workbench) { ClearAllBuffers(workbench); }

void ClearShownArea(Workbench& workbench, int active_area) {
  workbench.buffers.ActiveArea = active_area;
  ClearActiveArea(workbench);
}

CellProvider BufferCellProvider(const Workbench& workbench, int area) {
  // The area is looked up at every call, never kept: a chip change frees and
  // re-allocates the code buffer, and the list may paint in between (a
  // message box of the chip change runs the event loop) before it is handed
  // a new provider. The list only reads; AreaBuffer's pointers are the same
  // either way.
  return [&workbench, area](std::uint32_t index) -> std::optional<BufferCell> {
    const AreaView view = AreaBuffer(const_cast<Workbench&>(workbench), area);
    if (view.data == nullptr || index >= view.length) return std::nullopt;
    return BufferCell{view.data[index], view.marks != nullptr ? view.marks[index] : std::uint8_t{0}};
  };
}

std::uint32_t BufferChecksum(const Workbench& workbench) { return workbench.buffers.BufferSum; }

ConfigSummaries ConfigPanelSummaries(const Workbench& workbench, std::int32_t language_flag) {
  const ConfigSummary s = BuildConfigSummary(workbench.chip, workbench.config_block, workbench.config, language_flag);
  return {s.first, s.second};
}

bool CheckFirmwareForOperation(Workbench& workbench, Notifier& notifier) {
  return brenvo::CheckFirmwareForOperation(static_cast<const Workbench&>(workbench), notifier);
}

bool ReflashFirmwareAllowed(const Workbench& workbench) { return FirmwareUpgradeAllowed(workbench); }

bool ProtectedProjectOpen(const Workbench& workbench) { return workbench.ProjectOpen && workbench.ProjectProtected; }

bool SerialSettingsMatchChip(const Workbench& workbench) {
  return SerialSettingsMatch(workbench.settings.serial, workbench.settings.selected_mfc,
                             workbench.settings.selected_chip);
}

void SaveProjectSerialSettings(Workbench& workbench, Notifier& notifier) {
  RewriteProjectSerialSettings(workbench, notifier);
}

std::unique_ptr<Catalogue> LoadCatalogue(Notifier& notifier, std::int32_t language_flag) {
  return Catalogue::Load(notifier, language_flag);
}

std::optional<std::string> ReopenProgrammersAndIdentify(Workbench& workbench, Notifier& notifier) {
  if (!workbench.programmers.transport) {
    AttachDeviceDirectory(workbench.programmers, notifier, workbench.LanguageFlag);
    workbench.programmers.notifier = &notifier;
  }
  const IdentifyOutcome outcome = HandleDeviceChange(workbench);
  if (!outcome.version_message.empty()) notifier.ShowMessage(outcome.version_message);
  return outcome.pane_text;
}

AboutTexts AboutDialogTexts(const Workbench& workbench) {
  AboutLines lines = AboutDialogLines(workbench);
  return {std::move(lines.title), std::move(lines.contact), std::move(lines.programmer), std::move(lines.identity)};
}

ChipIdReading ReadChipId(Workbench& workbench) {
  ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench);
  ReadIdResult result = ReadChipIdCommand(workbench, channel);
  ChipIdReading reading;
  if (result.ok && !result.display.empty()) reading.display = std::move(result.display);
  reading.message = std::move(result.message);
  return reading;
}

}  // namespace brenvo::gui
