// Automatic serial numbers for brenvo-cli: where the settings come from (the
// saved config.dat, or a file holding the 512-byte settings block) and the
// checks `program --serial` makes before any chip is touched.
#pragma once

#include <string>

#include "core/catalogue/catalogue.h"
#include "core/common/notifier.h"
#include "core/workbench.h"

namespace brenvo::cli {

// Reads the settings into settings.serial: from `settings_file` when it is
// not empty, else from config.dat in the application directory. False after
// telling why.
bool LoadCliSerialSettings(ConfigFile& settings, const std::string& settings_file, Notifier& notifier);

// The checks of SetUpProgramSerial on the settings as they stand (a
// project brings its own): enabled, made for the chip at `where`, valid.
int CheckProgramSerial(Workbench& wb, const ChipLocation& where, Notifier& notifier);

// For `program --serial [--serial-settings FILE]`: loads the settings, checks
// that they are enabled and were made for the chip at `where`, that they pass
// the dialog's validation (the library loaded for mode 3), and points the
// save after the chip back where they came from. kExitOk, or kExitFailed
// after telling why.
int SetUpProgramSerial(Workbench& wb, const ChipLocation& where, const std::string& settings_file,
                       Notifier& notifier);

}  // namespace brenvo::cli
