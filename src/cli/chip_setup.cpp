#include "cli/chip_setup.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "cli/verb.h"
#include "core/buffers/buffers.h"
#include "core/common/hex_digits.h"
#include "core/files/file_load.h"
#include "core/link/device_directory.h"
#include "core/link/device_link.h"
#include "core/link/identity.h"
#include "core/shell/chip_selection.h"

namespace brenvo::cli {

namespace {

constexpr int kBusyAttempts = 20;
constexpr std::chrono::milliseconds kBusyRetryDelay{50};

constexpr Bilingual kNoSuchSerialText{"没有序列号为 %s 的空闲编程器（找到的序列号：%s）。",
                                      "No free programmer has the serial %s (serials found: %s)."};

constexpr Bilingual kNotProgrammedText{
    "未编程：从文件载入的数据看来有误。如确需编程，请加 --force 重新运行。",
    "Not programmed: the data loaded from the file looks wrong. Run again with "
    "--force to program it anyway."};

int TargetOf(const std::string& name) {
  if (name == "data") return kTargetData;
  if (name == "config") return kTargetConfig;
  if (name == "extra") return kTargetExtra;
  if (name == "all") return kTargetAll;
  return kTargetCode;
}

}  // namespace

std::optional<std::uint32_t> ParseHex32(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

bool ContainsEither(const std::string& s, const char* a, const char* b) {
  return s.find(a) != std::string::npos || s.find(b) != std::string::npos;
}

bool SelectChipByName(Workbench& wb, const std::string& name, Notifier& notifier, ChipLocation* where_found) {
  auto catalogue = Catalogue::Load(notifier, wb.LanguageFlag);
  if (!catalogue) return false;
  std::string error;
  const auto where = catalogue->FindChip(name, &error);
  const auto chip = where ? catalogue->Record(*where) : std::nullopt;
  if (!chip) {
    notifier.ShowMessage(error.empty() ? "the chip record cannot be read" : error);
    return false;
  }
  if (!SelectChip(wb, *chip)) {
    notifier.ShowMessage(BuffersCannotHoldMessage(*chip, wb.LanguageFlag));
    return false;
  }
  // Projects record where the chip is in the catalogue.
  wb.settings.selected_mfc = where->mfc;
  wb.settings.selected_chip = where->chip;
  if (where_found != nullptr) *where_found = *where;
  return true;
}

void AddFileLoadOptions(CLI::App* cmd, FileLoadOptions& o) {
  cmd->add_option("--format", o.format, "bin, hex or jed (default: from the extension)")
      ->check(CLI::IsMember({"bin", "hex", "jed"}));
  cmd->add_option("--target", o.target, "code, data, config, extra or all")
      ->check(CLI::IsMember({"code", "data", "config", "extra", "all"}));
  cmd->add_option("--load-mode", o.load_mode, "Binary byte extraction 0-8")->check(CLI::Range(0, 8));
  cmd->add_option("--clear", o.clear_mode, "0 keep, 1 default, 2 0x00, 3 0xFF")->check(CLI::Range(0, 3));
  cmd->add_option("--file-start", o.file_start, "First file byte / lowest HEX address (hexadecimal)");
  cmd->add_option("--buffer-start", o.buffer_start, "Buffer index of that byte (hexadecimal)");
}

int LoadIntoBuffers(Workbench& wb, const FileLoadOptions& o, Notifier& notifier) {
  const auto file_start = ParseHex32(o.file_start);
  const auto buffer_start = ParseHex32(o.buffer_start);
  if (!file_start || !buffer_start) {
    notifier.ShowMessage("--file-start/--buffer-start: up to 8 hexadecimal digits");
    return kExitUsage;
  }
  const LoadRequest defaults = DefaultLoadRequest(wb.chip, wb.buffers.ActiveArea, o.file);
  std::string format = o.format;
  if (format.empty()) {
    if (IsPldProtocol(wb.chip.protocol) || ContainsEither(o.file, ".jed", ".JED")) {
      format = "jed";
    } else {
      format = defaults.format == kFormatHex ? "hex" : "bin";
    }
  }
  std::string target = o.target;
  if (target.empty()) target = format == "hex" && defaults.target == kTargetAll ? "all" : "code";
  if (target == "all" && (format != "hex" || !HasAllMemoryTarget(wb.chip.config_kind))) {
    notifier.ShowMessage("--target all: only for HEX files of chips with config_kind 130-133");
    return kExitUsage;
  }
  if (format == "jed") {
    bool protect_chip = false;  // the CLI has no protect-chip option to tick
    return LoadJedecFile(wb, o.file, protect_chip, notifier).status == LoadStatus::kOk ? kExitOk : kExitFailed;
  }
  LoadRequest req;
  req.file_name = o.file;
  req.format = format == "hex" ? kFormatHex : kFormatBinary;
  req.target = TargetOf(target);
  req.load_mode = o.load_mode;
  req.clear_mode = o.clear_mode;
  req.file_start = *file_start;
  req.buffer_start = *buffer_start;
  const LoadResult r = LoadFile(wb, req, notifier);
  if (r.status == LoadStatus::kStartOutOfSize) return kExitUsage;
  return r.status == LoadStatus::kOk || r.status == LoadStatus::kStopped ? kExitOk : kExitFailed;
}

bool AcceptLoadedData(const Workbench& wb, bool refuse, Notifier& notifier) {
  const std::vector<std::string> findings =
      PendingLoadWarnings(wb.last_load, wb.buffers, wb.chip, wb.LanguageFlag);
  for (const std::string& finding : findings) notifier.ShowMessage(finding);
  if (findings.empty() || !refuse) return true;
  notifier.ShowMessage(Pick(kNotProgrammedText, wb.LanguageFlag));
  return false;
}

int OpenChosenProgrammer(ProgrammerSlots& slots, std::int32_t lang, Notifier& notifier, int slot,
                         const std::string& serial) {
  slots.notifier = &notifier;
  if (!AttachDeviceDirectory(slots, notifier, lang)) return 0;
  const auto busy = [&](int k) { return slots.slots[static_cast<std::size_t>(k - 1)].open_error == EBUSY; };
  int chosen = 0;
  std::string seen;
  // Another process may hold a programmer only for a moment (to identify it,
  // as this one does), so a busy one is tried again for a little while.
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kBusyRetryDelay);
    OpenProgrammers(slots);
    bool any_busy = false;
    seen.clear();
    if (serial.empty()) {
      chosen = slot;
      any_busy = slot >= 1 && slot <= slots.count && busy(slot);
    } else {
      chosen = 0;
      for (int k = 1; k <= slots.count && chosen == 0; ++k) {
        any_busy = any_busy || busy(k);
        if (!slots.IsOpen(k)) continue;
        ProgrammerIdentity id;
        IdentifyProgrammerAt(slots, slots.HandleOf(k), id);
        if (id.Valid() && serial == id.serial.data()) {
          chosen = k;
        } else if (id.Valid()) {
          seen += seen.empty() ? "" : ", ";
          seen += id.serial.data();
        }
      }
      if (chosen != 0) any_busy = false;
    }
    if (!any_busy) break;
    CloseProgrammers(slots);
  }
  // Why the programmer wanted is not there, when it is there but not ours
  // (for a serial: each programmer that could not be asked).
  const bool found = serial.empty() ? slot >= 1 && slot <= kSlotCount && slots.IsOpen(slot) : chosen != 0;
  for (int k = 1; k <= slots.count && !found; ++k) {
    if ((serial.empty() && k != slot) || slots.IsOpen(k)) continue;
    const ProgrammerSlot& s = slots.slots[static_cast<std::size_t>(k - 1)];
    if (const std::string why = ProgrammerOpenProblem(std::string(s.Path()), s.open_error, lang);
        !why.empty()) {
      notifier.ShowMessage(why);
    }
  }
  if (!serial.empty() && chosen == 0) {
    notifier.ShowMessage(
        Format(Pick(kNoSuchSerialText, lang), serial.c_str(), seen.empty() ? "-" : seen.c_str()));
  }
  for (int k = 1; k <= kSlotCount; ++k) {
    if (k != chosen) CloseProgrammer(slots, k);
  }
  return chosen;
}

}  // namespace brenvo::cli
