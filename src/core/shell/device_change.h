// What a shell with a device watch does at start-up and after every device
// event.
#pragma once

#include <string>

#include "core/common/notifier.h"
#include "core/workbench.h"

namespace brenvo {

// Attaches the device directory on first use, then re-opens every programmer
// slot and identifies slot 1 (HandleDeviceChange). The version message, if
// any, is shown through `notifier`; returns the interface pane's text.
std::string ReopenProgrammersAndIdentify(Workbench& wb, Notifier& notifier);

}  // namespace brenvo
