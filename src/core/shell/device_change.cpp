#include "core/shell/device_change.h"

#include "core/link/device_directory.h"
#include "core/link/identity.h"

namespace brenvo {

std::string ReopenProgrammersAndIdentify(Workbench& wb, Notifier& notifier) {
  if (!wb.programmers.transport) {
    AttachDeviceDirectory(wb.programmers, notifier, wb.LanguageFlag);
    wb.programmers.notifier = &notifier;
  }
  IdentifyOutcome outcome = HandleDeviceChange(wb);
  if (!outcome.version_message.empty()) notifier.ShowMessage(outcome.version_message);
  return std::move(outcome.pane_text);
}

}  // namespace brenvo
