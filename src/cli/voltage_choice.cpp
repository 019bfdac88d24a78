#include "cli/voltage_choice.h"

#include <cstdio>

#include "cli/verb.h"
#include "core/config/voltage_options.h"

namespace brenvo::cli {
namespace {

std::string Choices(const VoltageList& list) {
  std::string text;
  for (const VoltageEntry& e : list.entries) text += (text.empty() ? "" : ", ") + std::string(e.text);
  return text;
}

// Finds the entry of list `id` whose text is `value` and stores it.
int Choose(SelectedChip& chip, const char* option, int id, const std::string& value) {
  if (value.empty()) return kExitOk;
  for (const VoltageList& list : BuildVoltageOptions(chip)) {
    if (list.id != id && !(id == kVppList && list.id == kVpp7List)) continue;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
      if (value == list.entries[i].text) {
        ApplyVoltageChoice(list.id, static_cast<int>(i), chip);
        return kExitOk;
      }
    }
    std::fprintf(stderr, "%s: one of %s\n", option, Choices(list).c_str());
    return kExitUsage;
  }
  std::fprintf(stderr, "%s: %s offers no such choice\n", option, std::string(chip.Name()).c_str());
  return kExitUsage;
}

}  // namespace

void AddVoltageChoiceOptions(CLI::App* cmd, VoltageChoiceOptions& o) {
  cmd->add_option("--vpp", o.vpp, "Programming voltage VPP, as the chip's list names it (12.50V, ...)");
  cmd->add_option("--vdd", o.vdd, "Write voltage VDD (3.30V, 4.00V, 4.50V, 5.00V, 5.50V, 6.25V)");
  cmd->add_option("--vcc", o.vcc, "Verify voltage VCC (3.30V, 4.00V, 4.50V, 5.00V, 5.50V, 6.25V)");
  cmd->add_option("--pulse", o.pulse, "Programming pulse (25us, 50us, 100us, 200us, 500us, 1000us)");
  cmd->add_flag("--protect-chip", o.protect_chip,
                "Protect the chip after programming (a logic chip's security fuse)");
}

int ApplyVoltageChoiceOptions(SelectedChip& chip, const VoltageChoiceOptions& o, OperationOptions& options) {
  for (const auto& [option, id, value] :
       {std::tuple{"--vpp", kVppList, &o.vpp}, std::tuple{"--vdd", kVddList, &o.vdd},
        std::tuple{"--vcc", kVccList, &o.vcc}, std::tuple{"--pulse", kPulseList, &o.pulse}}) {
    if (const int rc = Choose(chip, option, id, *value); rc != kExitOk) return rc;
  }
  if (o.protect_chip) {
    if (!HasProtectChipOption(chip)) {
      std::fprintf(stderr, "--protect-chip: %s has no protect-chip option\n",
                   std::string(chip.Name()).c_str());
      return kExitUsage;
    }
    options.encrypt_chip = true;
  }
  return kExitOk;
}

}  // namespace brenvo::cli
