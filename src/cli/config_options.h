// The configuration options `config`, `program` and `verify` share:
// --set NAME=VALUE (a field of the chip's configuration editor) and
// --bytes [AREA[+OFFSET]:]HEX (raw configuration, lock or user-ID bytes),
// applied after the chip selection and any file load, bytes first.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "core/workbench.h"

namespace brenvo::cli {

struct ConfigEditOptions {
  std::vector<std::string> sets;
  std::vector<std::string> bytes;
  bool Empty() const { return sets.empty() && bytes.empty(); }
};

void AddConfigEditOptions(CLI::App* cmd, ConfigEditOptions& o);

// kExitOk, or kExitUsage after printing what is wrong and what is valid.
int ApplyConfigEditOptions(const SelectedChip& chip, ConfigBlock& config_block, ConfigState& config,
                           const ConfigEditOptions& o);

// The configuration editor of the selected chip as text, on standard output.
void PrintConfigEditor(const SelectedChip& chip, const ConfigBlock& config_block, const ConfigState& config,
                       std::int32_t language_flag);

}  // namespace brenvo::cli
