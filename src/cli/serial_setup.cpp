#include "cli/serial_setup.h"

#include "cli/verb.h"
#include "core/common/paths.h"
#include "core/serials/serial_generator.h"
#include "core/serials/serial_settings_file.h"
#include "core/serials/serial_validation.h"

namespace brenvo::cli {

namespace {

constexpr Bilingual kNotEnabled{
    "序列号设置未启用：请先用 brenvo-cli serial ... --enable --save-config（或在窗口中）启用它。",
    "The serial-number settings are not enabled: enable them first with brenvo-cli serial ... --enable "
    "--save-config (or in the window)."};
constexpr Bilingual kOtherChip{
    "序列号设置不是为 %s 设置的：请先用 brenvo-cli serial -c %s ... --save-config（或在窗口中）为它设置。",
    "The serial-number settings were made for another chip: set them up for %s first with brenvo-cli serial "
    "-c "
    "%s ... --save-config (or in the window)."};

}  // namespace

bool LoadCliSerialSettings(ConfigFile& settings, const std::string& settings_file, Notifier& notifier) {
  if (!settings_file.empty()) {
    std::string error;
    if (!ReadSerialSettingsFile(settings_file, settings.serial, error)) {
      notifier.ShowMessage(error);
      return false;
    }
    return true;
  }
  LoadConfig(ApplicationDir(), settings);
  return true;
}

int CheckProgramSerial(Workbench& wb, const ChipLocation& where, Notifier& notifier) {
  const std::int32_t lang = wb.LanguageFlag;
  const SerialSettings& s = wb.settings.serial;
  if (s.enabled == 0) {
    notifier.ShowMessage(Pick(kNotEnabled, lang));
    return kExitFailed;
  }
  if (!SerialSettingsMatch(s, where.mfc, where.chip)) {
    const std::string name(wb.chip.Name());
    notifier.ShowMessage(Format(Pick(kOtherChip, lang), name.c_str(), name.c_str()));
    return kExitFailed;
  }
  std::string library_error;
  if (s.mode == kSerialModeLibrary) EnsureSerialLibrary(s, wb.serials, lang, library_error);
  if (const auto message =
          ValidateSerialSettings(s, wb.chip, wb.serials.library.get(), library_error, lang)) {
    notifier.ShowMessage(*message);
    return kExitFailed;
  }
  return kExitOk;
}

int SetUpProgramSerial(Workbench& wb, const ChipLocation& where, const std::string& settings_file,
                       Notifier& notifier) {
  if (!LoadCliSerialSettings(wb.settings, settings_file, notifier)) return kExitFailed;
  if (const int checked = CheckProgramSerial(wb, where, notifier); checked != kExitOk) return checked;
  if (!settings_file.empty()) {
    wb.serials.settings_block_file = settings_file;
  } else {
    wb.serials.settings_dir = ApplicationDir();
  }
  return kExitOk;
}

}  // namespace brenvo::cli
