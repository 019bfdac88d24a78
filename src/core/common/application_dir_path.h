// Where the application directory is, without creating it: $BRENVO_HOME,
// else $XDG_CONFIG_HOME/brenvo, else ~/.config/brenvo (/tmp/brenvo without a
// home). Header-only, so libpellora finds catalogue.d by the same rule as the
// shells without linking the core; ApplicationDir() (paths.h) also creates it.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace brenvo {

inline std::filesystem::path ApplicationDirPath() {
  auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path();
  };
  if (auto dir = env("BRENVO_HOME"); !dir.empty()) return dir;
  auto base = env("XDG_CONFIG_HOME");
  if (base.empty()) {
    const auto home = env("HOME");
    base = home.empty() ? std::filesystem::path("/tmp") : home / ".config";
  }
  return base / "brenvo";
}

}  // namespace brenvo
