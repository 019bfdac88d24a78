#include "core/common/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/common/application_dir_path.h"

namespace brenvo {

namespace {

std::filesystem::path FromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path Ensure(std::filesystem::path dir, std::filesystem::perms perms) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    if (std::filesystem::create_directories(dir, ec)) {
      std::filesystem::permissions(dir, perms, ec);
    }
  }
  return dir;
}

}  // namespace

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path ApplicationDir() {
  return Ensure(ApplicationDirPath(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec |
                                          std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
}

std::filesystem::path DataDir() {
  auto dir = FromEnv("BRENVO_DATA");
  if (dir.empty()) {
    auto exe = ExecutableDir();
    dir = exe.empty() ? std::filesystem::path("/usr/share/brenvo") : exe.parent_path() / "share" / "brenvo";
  }
  return dir;
}

bool DeviceDirIsFallback() {
  return FromEnv("BRENVO_DEVICE_DIR").empty() && FromEnv("XDG_RUNTIME_DIR").empty();
}

std::filesystem::path DeviceDir() {
  auto dir = FromEnv("BRENVO_DEVICE_DIR");
  if (dir.empty()) {
    auto runtime = FromEnv("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
      // Each level is made private as it is created (mkdir with 0700, which
      // never follows a link); what already exists is left for the trust
      // check to judge, never changed.
      const std::filesystem::path base = "/tmp/brenvo-" + std::to_string(::getuid());
      ::mkdir(base.c_str(), 0700);
      ::mkdir((base / "programmers").c_str(), 0700);
      return base / "programmers";
    }
    dir = runtime / "brenvo" / "programmers";
  }
  // Sockets of the programmers are private to the user.
  return Ensure(dir, std::filesystem::perms::owner_all);
}

}  // namespace brenvo
