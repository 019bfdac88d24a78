#include "core/shell/chip_selection.h"

#include "core/buffers/buffers.h"
#include "core/config/config_defaults.h"
#include "core/workbench.h"

namespace brenvo {

bool SelectChip(Workbench& wb, const SelectedChip& chip) {
  if (!BuffersCanHold(chip)) return false;
  const SelectedChip previous_chip = wb.chip;
  const ConfigBlock previous_block = wb.config_block;
  const ConfigState previous_state = wb.config;
  wb.chip = chip;
  ApplyConfigSelection(wb.chip, wb.config_block, wb.config);
  if (!AllocateForChip(wb.buffers, wb.chip, wb.config_block)) {
    wb.chip = previous_chip;
    wb.config_block = previous_block;
    wb.config = previous_state;
    return false;
  }
  wb.buffers.ActiveArea = kAreaCode;
  return true;
}

}  // namespace brenvo
