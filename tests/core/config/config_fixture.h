// A chip of one configuration family, selected the way a chip change does it.
#pragma once

#include <cstdint>

#include "core/buffers/config_block.h"
#include "core/catalogue/selected_chip.h"
#include "core/config/config_defaults.h"
#include "core/config/config_state.h"

namespace brenvo::testing {

struct Selected {
  SelectedChip chip;
  ConfigBlock block;
  ConfigState state;
};

inline Selected Select(std::uint8_t config_kind, std::uint32_t param_d, std::uint32_t config_index = 0,
                       std::uint8_t variant = 0) {
  Selected s;
  s.chip.config_kind = config_kind;
  s.chip.param_d = param_d;
  s.chip.config_index = config_index;
  s.chip.variant = variant;
  s.chip.code_size = 0x2000;
  ApplyConfigSelection(s.chip, s.block, s.state);
  return s;
}

}  // namespace brenvo::testing
