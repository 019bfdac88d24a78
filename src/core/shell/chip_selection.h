// What a change of the selected chip does to the core's state, in the order
// the chip change runs it; the shells add their drawing around it.
#pragma once

#include "core/catalogue/selected_chip.h"

namespace brenvo {

struct Workbench;

// SelectedChip := chip, the configuration state and family defaults, fresh
// blank buffers for the chip, and the code area active.
void SelectChip(Workbench& wb, const SelectedChip& chip);

}  // namespace brenvo
