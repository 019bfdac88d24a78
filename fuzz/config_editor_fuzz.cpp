// The configuration editor over a chip record and ConfigBlock as a project
// file may hold them (any config_kind, any table index, any bytes), followed by
// a script of clicks, list choices and typed texts: nothing may crash or read
// outside a table, and a refused action must leave the block unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/buffers/config_block.h"
#include "core/catalogue/selected_chip.h"
#include "core/config/config_defaults.h"
#include "core/config/config_model.h"
#include "core/config/config_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brenvo;
  if (size < kSelectedChipSize + kConfigBlockSize) return 0;
  SelectedChip chip =
      DecodeSelectedChip(std::span<const std::uint8_t, kSelectedChipSize>(data, kSelectedChipSize));
  ConfigBlock block;
  for (std::size_t i = 0; i < kConfigBlockSize; ++i) block.bytes[i] = data[kSelectedChipSize + i];
  ConfigState state;
  std::size_t pos = kSelectedChipSize + kConfigBlockSize;
  // Half the inputs start from a fresh selection, the others from the loaded block.
  if (pos < size && (data[pos++] & 1) != 0) ApplyConfigSelection(chip, block, state);
  BuildConfigSummary(chip, block, state, kLanguageEnglish);
  BuildConfigSummary(chip, block, state, kLanguageChinese);
  ConfigInfoLines(chip, block, state);

  // Script: op, control (index into the current control set), argument.
  while (pos + 3 <= size) {
    const std::uint8_t op = data[pos], which = data[pos + 1], arg = data[pos + 2];
    pos += 3;
    const ConfigControlSet set = BuildConfigControls(chip, block, state);
    const int id = set.controls.empty() ? 7074 + which : set.controls[which % set.controls.size()].id;
    const ConfigBlock before = block;
    ConfigEditResult r;
    switch (op % 3) {
      case 0:
        r = ApplyConfigClick(id, (arg & 1) != 0, chip, block, state);
        break;
      case 1:
        r = ApplyConfigListChoice(id, static_cast<std::int8_t>(arg), chip, block, state);
        break;
      default: {
        const std::size_t len = std::min<std::size_t>(arg % 12, size - pos);
        r = ApplyConfigText(id, std::string_view(reinterpret_cast<const char*>(data + pos), len), chip, block,
                            state);
        ConfigTextOnFocusLoss(id, chip, block);
        pos += len;
        break;
      }
    }
    if (!r.handled && block.bytes != before.bytes) std::abort();
    BuildConfigSummary(chip, block, state, kLanguageEnglish);
  }
  return 0;
}
