// The captions of the area check boxes, which the operation dialog and the
// multi-programming dialog share: the third and fourth boxes and the
// calibration box are named after what the chip has there.
#pragma once

#include <QString>
#include <cstdint>

#include "core/catalogue/selected_chip.h"

namespace brenvo::gui {

// The caption of area box `box_id` (1031, 1069, 1032, 1070, 1037, 1038 or
// 1040) for the chip; empty when the box keeps the caption it has.
QString AreaBoxCaption(int box_id, const SelectedChip& chip, std::int32_t language_flag);

}  // namespace brenvo::gui
