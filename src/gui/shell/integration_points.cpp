#include "gui/shell/integration_points.h"

namespace brenvo::gui {

void ApplySelectedChipRecord(Workbench& workbench, const SelectedChip& record) { workbench.chip = record; }

void ResetVoltageOptions(Workbench&) {}

void ClearAllBuffers(Workbench&) {}

void ClearActiveArea(Workbench&, int) {}

CellProvider BufferCellProvider(const Workbench&, int) {
  return [](std::uint32_t) -> std::optional<BufferCell> { return std::nullopt; };
}

std::uint32_t BufferChecksum(const Workbench&) { return 0; }

ConfigSummaries ConfigPanelSummaries(const Workbench&, std::int32_t) { return {}; }

}  // namespace brenvo::gui

namespace brenvo::gui {

bool CheckFirmwareForOperation(Workbench&, Notifier&) { return true; }

bool ProtectedProjectOpen(const Workbench&) { return false; }

bool SerialSettingsMatchChip(const Workbench&) { return false; }

}  // namespace brenvo::gui

namespace brenvo::gui {

std::unique_ptr<Catalogue> LoadCatalogue(Notifier& notifier, std::int32_t language_flag) {
  return Catalogue::Load(notifier, language_flag);
}

}  // namespace brenvo::gui

namespace brenvo::gui {

std::optional<std::string> ReopenProgrammersAndIdentify(Workbench&, Notifier&) { return std::nullopt; }

}  // namespace brenvo::gui
