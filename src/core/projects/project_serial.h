// The one place where a project meets the serial-number settings: the 512
// bytes its file carries are applied to the running settings when it opens,
// and taken from them whenever the project file is written.
#pragma once

#include "core/shell/settings.h"

namespace brenvo {

void ApplySerialSettingsFromProject(ConfigFile& settings, const SerialSettings& from_project);
SerialSettings TakeSerialSettingsForProject(const ConfigFile& settings);

}  // namespace brenvo
