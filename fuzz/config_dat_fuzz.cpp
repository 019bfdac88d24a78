// config.dat reader: any content must load without a crash, leave a usable
// recent list and survive a save of the result.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

#include "core/shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brenvo;
  ConfigFile config;
  DecodeConfig(std::span<const std::uint8_t>(data, size), config);
  if (config.recent.count < 0 || config.recent.count > 10) std::abort();
  PushRecentChip(config.recent, config.selected_chip, config.selected_mfc);
  if (config.recent.count < 1 || config.recent.count > 10) std::abort();
  // Through the file as well, so the file path of the reader is covered.
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("brenvo-fuzz-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  std::ofstream(dir / "config.dat", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                           static_cast<std::streamsize>(size));
  ConfigFile loaded;
  LoadConfig(dir, loaded);
  const auto image = EncodeConfig(loaded);
  ConfigFile again;
  DecodeConfig(image, again);
  if (EncodeConfig(again) != image) std::abort();
  return 0;
}
