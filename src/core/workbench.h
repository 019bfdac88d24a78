// Workbench: the process-wide records of the system, owned by one object that
// the application creates once and passes by reference. There are no hidden
// singletons: a test builds a fresh Workbench. Each subsystem keeps its records
// here under the names the rest of the system uses.
#pragma once

#include <cstdint>

#include "core/buffers/buffers.h"
#include "core/buffers/config_block.h"
#include "core/buffers/edit_commands.h"
#include "core/catalogue/selected_chip.h"
#include "core/common/text.h"
#include "core/config/config_state.h"
#include "core/files/load_findings.h"
#include "core/link/device_link.h"
#include "core/link/identity.h"
#include "core/projects/project_state.h"
#include "core/serials/serial_runtime.h"
#include "core/shell/settings.h"

namespace brenvo {

struct Workbench {
  // 1 Chinese, anything else English.
  std::int32_t LanguageFlag = kLanguageEnglish;

  // config.dat: RecentChips, selected_mfc, selected_chip, SerialSettings, ChipDialogState.
  ConfigFile settings;

  // The selected chip's parameters.
  SelectedChip chip;

  // CodeBuffer, DataBuffer, ExtraBuffer, their marks, ActiveArea, BufferSum.
  Buffers buffers;
  // The hex editor's cursor, block selection and remembered find/go-to
  // values, shared by the buffer list and the edit dialogs.
  HexEditorState hex_editor;
  ConfigBlock config_block;
  ConfigState config;

  // The last file load's doubts (no data, no end record, too large), asked
  // about before Program while the buffers still hold what it loaded.
  LastLoad last_load;

  // The serial-number generator's clock, random source, user library and
  // save places (the settings themselves are settings.serial).
  SerialRuntime serials;

  // Set while a project file is open.
  bool ProjectOpen = false;
  // Set while the open project's protection mode is on (projects fill it).
  bool ProjectProtected = false;
  // The open project's header, file and pad.
  ProjectState project;

  // Device link: the four programmer slots, the shared single-programmer
  // command and reply blocks, slot 1's identity and the device-event state.
  ProgrammerSlots programmers;
  ProgrammerIdentity identity;
  CommandBlock command_block{};
  ReplyBlock reply_block{};
  LinkStatus link;
  // The connection chosen in the main view: 0 ZIF socket, bit 7 ICSP, bit 0 VCC through ICSP.
  std::uint8_t InterfaceByte = 0;

  Workbench() { programmers.language_flag = &LanguageFlag; }
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;
};

}  // namespace brenvo
