#include "core/shell/chip_selection.h"

#include "core/buffers/buffers.h"
#include "core/config/config_defaults.h"
#include "core/workbench.h"

namespace brenvo {

void SelectChip(Workbench& wb, const SelectedChip& chip) {
  wb.chip = chip;
  ApplyConfigSelection(wb.chip, wb.config_block, wb.config);
  AllocateForChip(wb);
  wb.buffers.ActiveArea = kAreaCode;
}

}  // namespace brenvo
