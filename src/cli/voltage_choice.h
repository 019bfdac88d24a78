// `program --vpp --vdd --vcc --pulse --protect-chip`: the programming-voltage
// and pulse choices of the chips that offer them (the lists of the window's
// configuration panel), stored in the chip's record before the operation so
// they travel in the transaction header.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "core/operations/chip_operations.h"
#include "core/workbench.h"

namespace brenvo::cli {

struct VoltageChoiceOptions {
  std::string vpp, vdd, vcc, pulse;
  bool protect_chip = false;
};

void AddVoltageChoiceOptions(CLI::App* cmd, VoltageChoiceOptions& o);
// Applies the choices to `chip` and the protect-chip option to `options`;
// kExitUsage (after printing which values the chip takes) for a value the
// chip's list does not have or an option the chip does not offer.
int ApplyVoltageChoiceOptions(SelectedChip& chip, const VoltageChoiceOptions& o, OperationOptions& options);

}  // namespace brenvo::cli
