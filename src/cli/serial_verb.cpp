// `brenvo-cli serial [-c CHIP] [--settings FILE] [--next N] [field options]
// [--save FILE] [--save-config]`: shows the next N serial numbers the
// settings would give and where they would go, without touching a chip or
// the saved numbering. The field options change the settings first; --save
// writes them as a 512-byte settings block for `program --serial-settings`,
// --save-config into config.dat for `program --serial` and the window. Both
// store the chip's place in the catalogue, as the window's Save does.
// Exit 0, 1 when the settings fail their checks or cannot be saved, 2 for
// usage errors.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/chip_setup.h"
#include "cli/cli_reporter.h"
#include "cli/serial_setup.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/common/paths.h"
#include "core/serials/serial_generator.h"
#include "core/serials/serial_settings_file.h"
#include "core/serials/serial_validation.h"
#include "core/shell/chip_selection.h"

namespace {

using namespace brenvo;

struct Options {
  std::string chip;
  std::string settings_file;
  int next = 1;
  std::string mode, area, code, format, start, value, record, library;
  int date_format = 0, length = 0;
  std::uint32_t step = 0;
  bool from_high = false, from_low = false, enable = false, disable = false;
  std::string save;
  bool save_config = false;
  std::string lang;
  CLI::App* cmd = nullptr;

  bool Given(const char* name) const { return cmd->count(name) > 0; }
};

int Usage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return cli::kExitUsage;
}

const char* AreaName(int area) {
  static const char* const kNames[] = {"CODE", "DATA", "USER.ROW", "USERID"};
  return area >= 0 && area <= 3 ? kNames[area] : "?";
}

int IndexOf(const std::string& word, std::initializer_list<const char*> words) {
  int i = 0;
  for (const char* w : words) {
    if (word == w) return i;
    ++i;
  }
  return -1;
}

// The field options over the settings; a usage message when one is wrong.
std::optional<std::string> ApplyFields(const Options& o, SerialSettings& s) {
  if (o.Given("--mode"))
    s.mode = static_cast<std::uint8_t>(IndexOf(o.mode, {"increment", "date", "random", "library"}));
  if (o.Given("--date-format")) s.date_format = static_cast<std::uint8_t>(o.date_format);
  if (o.Given("--area"))
    s.area = static_cast<std::uint8_t>(IndexOf(o.area, {"code", "data", "userrow", "userid"}));
  if (o.Given("--length")) s.length = o.length;
  if (o.Given("--start")) {
    const auto start = cli::ParseHex32(o.start);
    if (!start || *start > 0x7FFFFFFF) return "--start: a hexadecimal byte address";
    s.start_address = static_cast<std::int32_t>(*start);
  }
  if (o.Given("--code")) s.code = o.code == "ascii" ? kSerialCodeAscii : kSerialCodeHex;
  if (o.Given("--format")) s.increment_format = o.format == "dec" ? kSerialFormatDecimal : kSerialFormatHex;
  if (o.Given("--step")) s.step = o.step;
  if (o.from_high) s.from_high_address = 1;
  if (o.from_low) s.from_high_address = 0;
  if (o.enable) s.enabled = 1;
  if (o.disable) s.enabled = 0;
  if (o.Given("--value") && !s.SetCurrentValue(o.value)) return "--value: 129 characters at most";
  if (o.Given("--record") && !s.SetRecordFile(o.record)) return "--record: a path of 99 bytes at most";
  if (o.Given("--library") && !s.SetLibraryFile(o.library))
    return "--library: a file name of 99 bytes at most";
  return std::nullopt;
}

std::string Bytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) out += Format(out.empty() ? "%.2X" : " %.2X", b);
  return out;
}

std::span<const std::uint8_t> RegionBytes(Workbench& wb, const SerialRegion& r) {
  const SerialBuffers b = SerialBuffersOf(wb.buffers, wb.config_block);
  const std::span<std::uint8_t> area = r.area == 0   ? b.code
                                       : r.area == 1 ? b.data
                                       : r.area == 2 ? b.extra
                                                     : b.user_id;
  const std::size_t start = std::min<std::size_t>(r.start, area.size());
  return area.subspan(start, std::min<std::size_t>(r.length, area.size() - start));
}

int Run(cli::Context& ctx, const Options& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  const std::int32_t lang = wb.LanguageFlag;

  if (!cli::LoadCliSerialSettings(wb.settings, o.settings_file, notifier)) return cli::kExitFailed;
  SerialSettings settings = wb.settings.serial;
  if (const auto bad = ApplyFields(o, settings)) return Usage(*bad);

  // The chip named, else the one the settings were made for.
  ChipLocation where{settings.mfc_index, settings.chip_index};
  if (!o.chip.empty()) {
    if (!cli::SelectChipByName(wb, o.chip, notifier, &where)) return cli::kExitUsage;
  } else {
    auto catalogue = Catalogue::Load(notifier, lang);
    if (!catalogue) return cli::kExitFailed;
    const auto record = catalogue->Record(where);
    if (!record || record->protocol == 0) return Usage("serial: name the chip with -c CHIP");
    SelectChip(wb, *record);
  }

  std::string library_error;
  if (settings.mode == kSerialModeLibrary) EnsureSerialLibrary(settings, wb.serials, lang, library_error);
  if (const auto message =
          ValidateSerialSettings(settings, wb.chip, wb.serials.library.get(), library_error, lang)) {
    notifier.ShowMessage(*message);
    return cli::kExitFailed;
  }

  int exit_code = cli::kExitOk;
  if (!o.save.empty() || o.save_config) {
    SerialSettings saved = settings;
    saved.mfc_index = where.mfc;
    saved.chip_index = where.chip;
    if (!o.save.empty()) {
      if (const int err = WriteSerialSettingsFile(o.save, saved); err != 0) {
        notifier.ShowMessage(o.save + ": " + std::generic_category().message(err));
        exit_code = cli::kExitFailed;
      }
    }
    if (o.save_config && !SaveSerialSettingsToConfig(ApplicationDir(), saved, wb.settings, lang, notifier)) {
      exit_code = cli::kExitFailed;
    }
  }

  // The preview runs on a copy: the saved numbering does not move.
  for (int n = 0; n < o.next; ++n) {
    GeneratedSerial serial;
    if (!GenerateSerial(settings, wb.chip, SerialBuffersOf(wb.buffers, wb.config_block), wb.serials, lang,
                        serial)) {
      notifier.ShowMessage(serial.error);
      return cli::kExitFailed;
    }
    std::string where_text;
    for (const SerialRegion& r : serial.regions) {
      if (!where_text.empty()) where_text += "; ";
      where_text += Format("%s 0x%.8X: %s", AreaName(r.area), r.start, Bytes(RegionBytes(wb, r)).c_str());
    }
    std::printf("%s\t%s\n", serial.text.c_str(), where_text.c_str());
  }
  std::fflush(stdout);
  return exit_code;
}

cli::VerbRegistration serial_verb("serial", [](CLI::App& app, cli::Context& ctx) {
  auto o = std::make_shared<Options>();
  auto* cmd = app.add_subcommand("serial", "Show, change and save the automatic serial-number settings");
  o->cmd = cmd;
  cmd->add_option("-c,--chip", o->chip, "Chip name (default: the chip the settings were made for)");
  cmd->add_option("--settings", o->settings_file, "A 512-byte settings block file (default: config.dat)");
  cmd->add_option("--next", o->next, "How many of the next serial numbers to show")
      ->check(CLI::Range(0, 100000));
  cmd->add_option("--mode", o->mode, "increment, date, random or library")
      ->check(CLI::IsMember({"increment", "date", "random", "library"}));
  cmd->add_option(
         "--date-format", o->date_format,
         "0 date and time, 1 date + 5-digit counter, 2 date and time + 8-digit counter, 3 + 16 random digits")
      ->check(CLI::Range(0, 3));
  cmd->add_option("--area", o->area, "code, data, userrow or userid")
      ->check(CLI::IsMember({"code", "data", "userrow", "userid"}));
  cmd->add_option("--start", o->start, "Start byte address in the area (hexadecimal)");
  cmd->add_option("--length", o->length, "Serial number length in bytes")->check(CLI::Range(1, 32));
  cmd->add_option("--code", o->code, "hex (digits packed into bytes) or ascii (characters)")
      ->check(CLI::IsMember({"hex", "ascii"}));
  cmd->add_option("--format", o->format, "Increment in hex or dec")->check(CLI::IsMember({"hex", "dec"}));
  cmd->add_option("--step", o->step, "Increment per chip");
  auto* high = cmd->add_flag("--from-high", o->from_high, "Most significant part at the start address");
  cmd->add_flag("--from-low", o->from_low, "Least significant part at the start address")->excludes(high);
  cmd->add_option("--value", o->value, "The next serial number (the current value)");
  cmd->add_option("--record", o->record, "Record file to append a line to after each chip (empty: none)");
  cmd->add_option("--library", o->library, "User library file name in the serialnumber folder");
  auto* enable = cmd->add_flag("--enable", o->enable, "Switch automatic serial numbers on");
  cmd->add_flag("--disable", o->disable, "Switch automatic serial numbers off")->excludes(enable);
  cmd->add_option("--save", o->save, "Write the settings to this 512-byte block file");
  cmd->add_flag("--save-config", o->save_config, "Write the settings into config.dat");
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->callback([&ctx, o] { ctx.exit_code = Run(ctx, *o); });
});

}  // namespace
