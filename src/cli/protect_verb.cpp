// `brenvo-cli protect -c CHIP [--read] [--lock N,M] [--unlock N] [--clear]`:
// the window's protection panel from a terminal. For sector-protected chips
// (serial EEPROMs, boot-block and serial flashes) it prints the state of
// every sector, locks or unlocks sectors (the others keep what the chip
// holds), or clears all protection; for a DataFlash it reads or writes the
// protect register (--register enable|disable, --address HH); for an AVR
// --read prints the RC calibration bytes.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "cli/chip_setup.h"
#include "cli/cli_reporter.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/config_defaults.h"
#include "core/config/protection_values.h"
#include "core/operations/protection_commands.h"

namespace {

using namespace brenvo;

struct Options {
  std::string chip;
  bool read = false;
  std::string lock, unlock;
  bool clear = false;
  std::string mode = "98403";
  std::string reg;      // enable | disable
  std::string address;  // two hexadecimal digits
  int slot = 1;
  std::string programmer;
  std::string lang;
};

int Usage(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return cli::kExitUsage;
}

// "3" or "0,7": sector numbers below `count`.
bool ParseSectors(const std::string& text, int count, std::set<int>& out) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty() || item.size() > 2 || item.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const int n = std::stoi(item);
    if (n >= count) return false;
    out.insert(n);
  }
  return !out.empty();
}

void PrintSectors(const SectorLayout& layout, const std::vector<std::uint8_t>& states) {
  for (int i = 0; i < layout.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    std::printf("%-28s %s\n", layout.titles->titles[at + 1],
                at < states.size() && states[at] != 0 ? kSectorLocked : kSectorUnlocked);
  }
}

int Failed(const ProtectionResult& result) {
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  return cli::kExitFailed;
}

int RunSectors(Workbench& wb, ProgrammerChannel& ch, const Options& o, const SectorLayout& layout) {
  std::set<int> lock, unlock;
  const std::string range =
      "sector numbers 0 to " + std::to_string(layout.count - 1) + ", separated by commas";
  if (!o.lock.empty() && !ParseSectors(o.lock, layout.count, lock)) return Usage("--lock: " + range);
  if (!o.unlock.empty() && !ParseSectors(o.unlock, layout.count, unlock)) return Usage("--unlock: " + range);
  for (int n : lock) {
    if (unlock.count(n) != 0) return Usage("--lock and --unlock name sector " + std::to_string(n));
  }
  if (o.clear && (!lock.empty() || !unlock.empty())) return Usage("--clear: not with --lock or --unlock");

  ProtectionResult result;
  if (o.clear) {
    result = ClearSectorProtection(wb, ch, SectorClearMode(wb.chip.config_kind, o.mode == "98401"));
  } else {
    result = ReadSectorProtection(wb, ch);
    if (result.ok && (!lock.empty() || !unlock.empty())) {
      std::uint8_t mask = 0;
      for (int i = 0; i < layout.count; ++i) {
        const bool locked = result.bytes[static_cast<std::size_t>(i)] != 0;
        if ((locked && unlock.count(i) == 0) || lock.count(i) != 0)
          mask = static_cast<std::uint8_t>(mask | (1u << i));
      }
      result = WriteSectorProtection(wb, ch, mask);
    }
  }
  if (!result.ok) return Failed(result);
  PrintSectors(layout, result.bytes);
  return cli::kExitOk;
}

int RunProtectRegister(Workbench& wb, ProgrammerChannel& ch, const Options& o) {
  ProtectionResult result;
  if (o.reg.empty() && o.address.empty()) {
    result = ReadProtectRegister(wb, ch);
  } else {
    // Start from what the chip holds, so one option changes one field.
    result = ReadProtectRegister(wb, ch);
    if (result.ok) {
      if (!o.reg.empty()) wb.config_block.bytes[0] = o.reg == "disable" ? 1 : 0;
      if (!o.address.empty()) ApplyProtectAddressText(o.address, wb.config_block);
      result = WriteProtectRegister(wb, ch);
    }
  }
  if (!result.ok) return Failed(result);
  std::printf("protect register: %s\naddress: 0x%02X\n", result.bytes[0] == 1 ? "disabled" : "enabled",
              result.bytes[1]);
  return cli::kExitOk;
}

int Run(cli::Context& ctx, const Options& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  if (!cli::SelectChipByName(wb, o.chip, notifier)) return cli::kExitUsage;
  const std::uint8_t kind = wb.chip.config_kind;
  const SectorLayout* layout =
      config_kind::IsSectorProtect(kind) ? FindSectorLayout(wb.chip.param_d) : nullptr;
  const bool sectors = layout != nullptr && layout->count > 0;
  const bool calibration = kind == config_kind::kAvrFuses && AvrCalibrationByteCount(wb.chip.param_d) > 0;
  if (!sectors && kind != config_kind::kProtectRegister && !calibration) {
    return Usage(std::string(wb.chip.Name()) +
                 " has no sector protection, protect register or calibration bytes");
  }
  const bool sector_work = !o.lock.empty() || !o.unlock.empty() || o.clear;
  if (sector_work && !sectors)
    return Usage("--lock, --unlock and --clear: only for chips with sector protection");
  if ((!o.reg.empty() || !o.address.empty()) && kind != config_kind::kProtectRegister) {
    return Usage("--register and --address: only for chips with a protect register");
  }
  if (!o.address.empty() &&
      (o.address.size() > 2 || o.address.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)) {
    return Usage("--address: one or two hexadecimal digits");
  }

  cli::CliReporter reporter(false, MismatchChoice::kStop, false);
  reporter.SetWorkbench(&wb);
  cli::OperationChannel session;
  if (!cli::OpenOperationChannel(wb, o.slot, notifier, reporter, session, o.programmer))
    return cli::kExitFailed;
  ProgrammerChannel& ch = *session.channel;
  if (sectors) return RunSectors(wb, ch, o, *layout);
  if (kind == config_kind::kProtectRegister) return RunProtectRegister(wb, ch, o);
  const ProtectionResult result = ReadCalibrationBytes(wb, ch);
  if (!result.ok) return Failed(result);
  std::printf("%s\n", CalibrationBytesText(result.bytes).c_str());
  return cli::kExitOk;
}

cli::VerbRegistration registration("protect", [](CLI::App& app, cli::Context& ctx) {
  auto* cmd = app.add_subcommand("protect",
                                 "Read or change a chip's sector protection, protect register or "
                                 "read its calibration bytes");
  auto o = std::make_shared<Options>();
  cmd->add_option("-c,--chip", o->chip, "Chip name, or SHORTNAME:NAME")->required();
  cmd->add_flag("--read", o->read, "Print the protection state (the default)");
  cmd->add_option("--lock", o->lock, "Lock these sectors (N or N,M,...), keeping the others");
  cmd->add_option("--unlock", o->unlock, "Unlock these sectors, keeping the others");
  cmd->add_flag("--clear", o->clear, "Clear the protection of every sector");
  cmd->add_option("--mode", o->mode, "Clearing algorithm of 98401/98403 chips: 98401 or 98403 (default)")
      ->check(CLI::IsMember({"98401", "98403"}));
  cmd->add_option("--register", o->reg, "Protect register: enable or disable")
      ->check(CLI::IsMember({"enable", "disable"}));
  cmd->add_option("--address", o->address, "Protect register address byte, in hexadecimal");
  auto* slot_option = cmd->add_option("--slot", o->slot, "Programmer slot 1-4")->check(CLI::Range(1, 4));
  cmd->add_option("--programmer", o->programmer, "The programmer whose serial number is SERIAL")
      ->excludes(slot_option);
  cmd->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  cmd->callback([&ctx, o] { ctx.exit_code = Run(ctx, *o); });
});

}  // namespace
