#include "core/projects/project_serial.h"

namespace brenvo {

void ApplySerialSettingsFromProject(ConfigFile& settings, const SerialSettings& from_project) {
  settings.serial = from_project;
}

SerialSettings TakeSerialSettingsForProject(const ConfigFile& settings) { return settings.serial; }

}  // namespace brenvo
