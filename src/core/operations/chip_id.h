// Interpreting the programmer's chip-ID reply: the check before an operation
// (with its log lines) and the Read ID display of the main view.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/catalogue/selected_chip.h"

namespace brenvo {

struct ChipIdVerdict {
  bool match = false;
  std::vector<std::string> log;  // the lines to append to the operation log
};

// Compares the 32-byte ReadChipId reply with the selected chip. `pic14_id_width`
// (9 or 10) is the ID width of the chip's PIC14 layout, used by format 4.
// `short_forms` gives the production slots' shorter success lines.
ChipIdVerdict EvaluateChipId(std::span<const std::uint8_t> reply, const SelectedChip& chip, int pic14_id_width,
                           std::int32_t language_flag, bool short_forms = false);

// The text the main view shows after Read ID, or nullopt when the reply's
// first byte names no display form (the text is then hidden).
std::optional<std::string> FormatReadIdDisplay(std::span<const std::uint8_t> reply, int pic14_id_width);

}  // namespace brenvo
