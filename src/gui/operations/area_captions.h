// The captions of the area check boxes, which the operation dialog and the
// multi-programming dialog share: the third and fourth boxes and the
// calibration box are named after what the chip has there.
#pragma once

#include <QString>
#include <cstdint>

#include "core/catalogue/selected_chip.h"

namespace brenvo::gui {

// The control ids of the area check boxes, the same in both dialogs.
namespace area_box {
inline constexpr int kCode = 1031;
inline constexpr int kData = 1069;
inline constexpr int kExtra = 1032;
inline constexpr int kConfig = 1070;
inline constexpr int kUserId = 1037;
inline constexpr int kLock = 1038;
inline constexpr int kCalibration = 1040;
}  // namespace area_box

// The caption of an area box (one of `area_box`) for the chip; empty when
// the box keeps the caption it has.
QString AreaBoxCaption(int box_id, const SelectedChip& chip, std::int32_t language_flag);

}  // namespace brenvo::gui
