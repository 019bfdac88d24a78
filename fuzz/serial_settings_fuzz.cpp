// Serial-number settings block (config.dat, project files, brenvo-cli's
// --serial-settings file): any 512 bytes must decode, survive an encode byte
// for byte, pass or fail validation with a message, and then generate a few
// serial numbers without writing outside the buffers; a value that passed
// validation must also generate.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <span>

#include "core/serials/serial_generator.h"
#include "core/serials/serial_validation.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brenvo;
  if (size < kSerialSettingsSize) return 0;
  std::array<std::uint8_t, kSerialSettingsSize> block{};
  std::copy_n(data, kSerialSettingsSize, block.begin());
  SerialSettings settings = DecodeSerialSettings(block);
  if (std::any_of(block.begin(), block.end(), [](std::uint8_t b) { return b != 0; }) &&
      EncodeSerialSettings(settings) != block) {
    std::abort();
  }
  // A user library is never loaded here: the fuzzer looks at the built-in rules.
  if (settings.mode == kSerialModeLibrary) settings.mode = kSerialModeRandom;

  static Workbench* wb = [] {
    auto* w = new Workbench;
    SelectedChip chip;
    chip.protocol = 2;
    chip.code_size = 0x100;
    chip.data_size = 0x40;
    chip.extra_size = 0x20;
    chip.flags = chip_flags::kUserIdArea | chip_flags::kExtraArea;
    SelectChip(*w, chip);
    w->serials.local_time = [] { return std::tm{}; };
    w->serials.random_fill = [](std::span<std::uint8_t> bytes) { std::fill(bytes.begin(), bytes.end(), 0xA5); };
    return w;
  }();
  const bool valid = !ValidateSerialSettings(settings, wb->chip, nullptr, "", 0).has_value();
  for (int i = 0; i < 3; ++i) {
    GeneratedSerial out;
    const bool made = GenerateSerial(settings, wb->chip, SerialBuffersOf(wb->buffers, wb->config_block),
                                     wb->serials, 0, out);
    if (valid && i == 0 && !made) std::abort();
    if (!made && out.error.empty()) std::abort();
    if (settings.CurrentValue().size() > 129) std::abort();
  }
  return 0;
}
