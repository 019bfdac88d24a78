#include "core/catalogue/chip_selection.h"

#include "core/workbench.h"

namespace brenvo {

bool ApplySelectedChip(Workbench& workbench, const Catalogue& catalogue, Notifier& notifier) {
  const ChipLocation where{workbench.settings.selected_mfc, workbench.settings.selected_chip};
  std::optional<SelectedChip> chip = catalogue.Record(where, workbench.chip);
  if (!chip) {
    notifier.ShowMessage(Format(Pick(kStoredChipNotInCatalogue, workbench.LanguageFlag), where.mfc, where.chip));
    notifier.Beep();
    return false;
  }
  workbench.chip = *chip;
  return true;
}

std::string_view AdapterNames(std::uint32_t package) {
  const std::uint32_t adapter = package & 0xFF;
  return adapter < kAdapterNames.size() ? std::string_view(kAdapterNames[adapter]) : std::string_view();
}

}  // namespace brenvo
