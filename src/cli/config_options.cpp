#include "cli/config_options.h"

#include <cstdio>

#include "cli/verb.h"
#include "core/config/config_fields.h"

namespace brenvo::cli {

void AddConfigEditOptions(CLI::App* cmd, ConfigEditOptions& o) {
  cmd->add_option("--set", o.sets, "NAME=VALUE: a configuration field (brenvo-cli config -c CHIP lists them)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  cmd->add_option("--bytes", o.bytes,
                  "[config|lock|userid[+OFFSET]:]HEX: raw configuration bytes, e.g. 62D9FF")
      ->type_name("HEX")
      ->allow_extra_args(false);
}

int ApplyConfigEditOptions(const SelectedChip& chip, ConfigBlock& config_block, ConfigState& config,
                           const ConfigEditOptions& o) {
  for (const std::string& bytes : o.bytes) {
    const ConfigSettingResult r = ApplyConfigBytes(bytes, config_block);
    if (!r.ok) {
      std::fprintf(stderr, "%s\n", r.message.c_str());
      return kExitUsage;
    }
  }
  for (const std::string& assignment : o.sets) {
    const ConfigSettingResult r = ApplyConfigSetting(assignment, chip, config_block, config);
    if (!r.ok) {
      std::fprintf(stderr, "--set %s\n", r.message.c_str());
      return kExitUsage;
    }
  }
  return kExitOk;
}

void PrintConfigEditor(const SelectedChip& chip, const ConfigBlock& config_block, const ConfigState& config,
                       std::int32_t language_flag) {
  for (const std::string& line : ConfigEditorText(chip, config_block, config, language_flag)) {
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
}

}  // namespace brenvo::cli
