// `brenvo-cli programmers`: the four programmer slots as the application
// would open them, each open one identified silently.
#include <cerrno>
#include <string>

#include "cli/cli_reporter.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/common/paths.h"
#include "core/link/device_directory.h"
#include "core/link/device_link.h"
#include "core/link/identity.h"
#include "core/link/transport.h"
#include "core/link/usb_transport.h"
#include "core/shell/settings.h"

namespace {

using brenvo::cli::JsonString;

struct SlotReport {
  int slot = 0;
  std::string path;
  bool open = false;
  int open_error = 0;
  bool identified = false;
  brenvo::ProgrammerIdentity id;
};

void PrintText(const std::vector<SlotReport>& reports, std::int32_t lang) {
  for (const auto& r : reports) {
    if (r.path.empty()) {
      std::printf("slot %d: none\n", r.slot);
    } else if (!r.open && r.open_error == EACCES && brenvo::IsUsbPath(r.path)) {
      // A programmer is there but this user may not open it: say how to fix it.
      std::printf("slot %d: %s  (no permission)\n  %s\n", r.slot, r.path.c_str(),
                  brenvo::ProgrammerOpenProblem(r.path, r.open_error, lang).c_str());
    } else if (!r.open) {
      std::printf("slot %d: %s  (%s)\n", r.slot, r.path.c_str(),
                  r.open_error == EBUSY   ? "in use by another program"
                  : r.open_error == EPERM ? "served by another user, not opened"
                                          : "cannot be opened");
    } else if (!r.identified) {
      std::printf("slot %d: %s  (no valid identity)\n", r.slot, r.path.c_str());
    } else {
      const char* model = brenvo::ModelName(r.id.model);
      std::printf("slot %d: %s  %s  firmware %s  hardware %d  device code %s  serial %s\n", r.slot,
                  r.path.c_str(), model != nullptr ? model : "unknown model",
                  brenvo::Format("%d.%.2d", r.id.fw_major, r.id.fw_minor).c_str(), r.id.hw_version,
                  r.id.device_code.data(), r.id.serial.data());
    }
  }
}

void PrintJson(const std::vector<SlotReport>& reports) {
  std::printf("[\n");
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const auto& r = reports[i];
    std::printf("  {\"slot\": %d, \"path\": %s, \"open\": %s", r.slot,
                r.path.empty() ? "null" : JsonString(r.path).c_str(), r.open ? "true" : "false");
    if (r.open_error == EBUSY) std::printf(", \"in_use\": true");
    if (r.open_error == EACCES) std::printf(", \"no_permission\": true");
    if (r.identified) {
      const char* model = brenvo::ModelName(r.id.model);
      std::printf(
          ", \"model\": %s, \"firmware\": \"%s\", \"hardware\": %d, \"device_code\": %s, \"serial\": %s",
          model != nullptr ? JsonString(model).c_str() : "null",
          brenvo::Format("%d.%.2d", r.id.fw_major, r.id.fw_minor).c_str(), r.id.hw_version,
          JsonString(r.id.device_code.data()).c_str(), JsonString(r.id.serial.data()).c_str());
    }
    std::printf("}%s\n", i + 1 < reports.size() ? "," : "");
  }
  std::printf("]\n");
}

brenvo::cli::VerbRegistration registration("programmers", [](CLI::App& app, brenvo::cli::Context& ctx) {
  auto* cmd =
      app.add_subcommand("programmers", "List the programmer slots and identify each open programmer");
  auto json = std::make_shared<bool>(false);
  cmd->add_flag("--json", *json, "Print JSON");
  cmd->callback([&ctx, json] {
    auto& slots = ctx.workbench.programmers;
    brenvo::cli::StderrNotifier notifier;
    ctx.workbench.LanguageFlag = brenvo::LoadLanguage(brenvo::ApplicationDir());
    if (!brenvo::AttachDeviceDirectory(slots, notifier, ctx.workbench.LanguageFlag)) {
      ctx.exit_code = brenvo::cli::kExitFailed;
      return;
    }
    brenvo::OpenProgrammers(slots);
    std::vector<SlotReport> reports;
    for (int k = 1; k <= brenvo::kSlotCount; ++k) {
      SlotReport r;
      r.slot = k;
      if (k <= slots.count) r.path = std::string(slots.slots[static_cast<std::size_t>(k - 1)].Path());
      r.open = slots.IsOpen(k);
      r.open_error = slots.slots[static_cast<std::size_t>(k - 1)].open_error;
      if (r.open) {
        brenvo::IdentifyProgrammerAt(slots, slots.HandleOf(k), r.id);
        r.identified = r.id.Valid();
      }
      reports.push_back(std::move(r));
    }
    brenvo::CloseProgrammers(slots);
    if (*json) {
      PrintJson(reports);
    } else {
      PrintText(reports, ctx.workbench.LanguageFlag);
    }
    ctx.exit_code = brenvo::cli::kExitOk;
  });
});

}  // namespace
