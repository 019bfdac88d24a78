// Workbench: the process-wide records of the system, owned by one object that
// the application creates once and passes by reference. There are no hidden
// singletons: a test builds a fresh Workbench. Each subsystem keeps its records
// here under the names the rest of the system uses.
#pragma once

#include <cstdint>

#include "core/buffers/config_block.h"
#include "core/catalogue/selected_chip.h"
#include "core/common/text.h"
#include "core/config/config_state.h"
#include "core/shell/settings.h"

namespace brenvo {

struct Workbench {
  // 1 Chinese, anything else English.
  std::int32_t LanguageFlag = kLanguageEnglish;

  // config.dat: RecentChips, selected_mfc, selected_chip, SerialSettings, ChipDialogState.
  ConfigFile settings;

  // The selected chip's parameters.
  SelectedChip chip;

  ConfigBlock config_block;
  ConfigState config;

  // Set while a project file is open.
  bool ProjectOpen = false;

  // The programming interface the main view chose: 0 the ZIF socket, bit 7
  // the ICSP port, bit 0 VCC supplied to the target through ICSP.
  std::uint8_t InterfaceByte = 0;
};

}  // namespace brenvo
