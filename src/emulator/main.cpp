// brenvo-emu: emulated programmers on Unix sockets, for tests, demonstrations
// and development without hardware.
//
//   brenvo-emu [--dir DIR] [--programmers N] [--chip NAME] [--state DIR] ...
//   brenvo-emu ctl [--dir DIR] N unplug|plug|insert CHIP [--reversed]|fault KIND[=ARG]|clear|stats
//   brenvo-emu firmware-image --model corvel|danvik --firmware X.Y -o FILE
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <optional>
#include <cstring>

#include "core/common/atomic_file.h"
#include "core/common/paths.h"
#include "core/link/device_directory.h"
#include "emulator/chip_source.h"
#include "emulator/emulator_server.h"
#include "emulator/models/boot_loader.h"

namespace {

brenvo::emu::EmulatorServer* g_server = nullptr;

void OnSignal(int) {
  if (g_server != nullptr) g_server->Stop();
}

bool ParseFirmware(const std::string& text, brenvo::emu::EmulatedIdentity& id) {
  unsigned major = 0;
  unsigned minor = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &tail) != 2 || major > 255 || minor > 255) return false;
  id.fw_major = static_cast<std::uint8_t>(major);
  id.fw_minor = static_cast<std::uint8_t>(minor);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brenvo::emu;
  CLI::App app{"Brenvo programmer emulator"};
  std::string dir;
  int programmers = 1;
  std::string chip_name;
  std::string state_dir;
  std::string model = "corvel";
  std::string firmware = "2.62";
  int hw = 1;
  std::string device_code = "BRV00001";
  std::string serial;
  long latency_us = 0;
  std::string trace;
  app.add_option("--dir", dir, "Device directory (default: the application's device directory)");
  app.add_option("--programmers", programmers, "Number of programmers")->check(CLI::Range(1, 64));
  app.add_option("--chip", chip_name, "Chip in every socket");
  app.add_option("--state", state_dir, "Keep chip contents in DIR/<programmer>/*.bin");
  app.add_option("--model", model, "Hardware model")->check(CLI::IsMember({"corvel", "danvik"}));
  app.add_option("--firmware", firmware, "Firmware version MAJOR.MINOR");
  app.add_option("--hw", hw, "Hardware version")->check(CLI::Range(0, 255));
  app.add_option("--device-code", device_code, "Device code (8 characters)");
  app.add_option("--serial", serial, "Serial number of programmer 1 (others get -2, -3 ...)");
  app.add_option("--latency-us", latency_us, "Delay per transfer in microseconds")->check(CLI::Range(0L, 10000000L));
  app.add_option("--trace", trace, "Write one line per transfer to FILE");

  auto* ctl = app.add_subcommand("ctl", "Control a running emulator");
  std::string ctl_dir;
  int ctl_n = 0;
  std::vector<std::string> ctl_words;
  ctl->add_option("--dir", ctl_dir, "Device directory");
  ctl->add_option("N", ctl_n, "Programmer number, from 1 in socket order")->required();
  ctl->add_option("command", ctl_words, "unplug | plug | insert CHIP | fault KIND[=ARG] | clear | stats")
      ->required();

  auto* image = app.add_subcommand("firmware-image", "Write a firmware image the emulated boot loader runs");
  std::string image_out;
  image->add_option("--model", model, "Hardware model")->check(CLI::IsMember({"corvel", "danvik"}));
  image->add_option("--firmware", firmware, "Firmware version MAJOR.MINOR the image reports");
  image->add_option("-o,--out", image_out, "Image file (154880 bytes: 1936 records of 80)")->required();
  bool ctl_reversed = false;
  ctl->add_flag("--reversed", ctl_reversed, "insert: the chip goes in turned round (logic ICs)");
  CLI11_PARSE(app, argc, argv);

  // Without --dir: the application's device directory, but never a fallback
  // folder under /tmp that someone else made.
  auto device_dir = [](const std::string& given) -> std::optional<std::filesystem::path> {
    if (!given.empty()) return std::filesystem::path(given);
    const brenvo::DeviceDirectory found = brenvo::FindDeviceDirectory(brenvo::kLanguageEnglish);
    if (found.problem.empty()) return found.path;
    std::fprintf(stderr, "brenvo-emu: %s\n",
                 brenvo::UntrustedDeviceDirText(found, brenvo::kLanguageEnglish).c_str());
    return std::nullopt;
  };
  if (*image) {
    EmulatedIdentity id;
    if (!ParseFirmware(firmware, id)) {
      std::fprintf(stderr, "brenvo-emu: --firmware wants MAJOR.MINOR, got '%s'\n", firmware.c_str());
      return 2;
    }
    const auto bytes = BuildFirmwareImage(model == "danvik" ? 2 : 1, id.fw_major, id.fw_minor);
    if (const int err = brenvo::WriteFileAtomically(image_out, bytes); err != 0) {
      std::fprintf(stderr, "brenvo-emu: cannot write %s: %s\n", image_out.c_str(), std::strerror(err));
      return 1;
    }
    return 0;
  }

  if (*ctl) {
    std::string line = std::to_string(ctl_n);
    for (const auto& w : ctl_words) line += " " + w;
    if (ctl_reversed) line += " --reversed";
    std::string answer;
    const auto where = device_dir(ctl_dir);
    if (!where) return 1;
    const bool ok = SendControl(*where, line, &answer);
    std::fprintf(ok ? stdout : stderr, "%s\n", answer.c_str());
    return ok ? 0 : 1;
  }

  EmulatedIdentity identity;
  identity.model = model == "danvik" ? 2 : 1;
  if (!ParseFirmware(firmware, identity)) {
    std::fprintf(stderr, "brenvo-emu: --firmware wants MAJOR.MINOR, got '%s'\n", firmware.c_str());
    return 2;
  }
  identity.hw_version = static_cast<std::uint8_t>(hw);
  identity.device_code = device_code.substr(0, 8);
  std::optional<brenvo::SelectedChip> chip;
  if (!chip_name.empty()) {
    std::string error;
    chip = FindChip(chip_name, &error);
    if (!chip) {
      std::fprintf(stderr, "brenvo-emu: %s\n", error.c_str());
      return 2;
    }
  }
  std::vector<EmulatedProgrammer> list;
  for (int k = 1; k <= programmers; ++k) {
    EmulatedIdentity id = identity;
    char buf[32];
    std::snprintf(buf, sizeof buf, "EMU%020d", k);
    id.serial = serial.empty() ? buf : (k == 1 ? serial : serial + "-" + std::to_string(k)).substr(0, 24);
    list.emplace_back(id, chip);
  }

  ServerOptions options;
  const auto where = device_dir(dir);
  if (!where) return 1;
  options.dir = *where;
  if (!state_dir.empty()) options.state_dir = state_dir;
  if (!trace.empty()) options.trace = trace;
  options.latency = std::chrono::microseconds(latency_us);

  EmulatorServer server(options, std::move(list));
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "brenvo-emu: %s\n", error.c_str());
    return 1;
  }
  g_server = &server;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::printf("brenvo-emu: %d programmer(s) in %s\n", programmers, options.dir.c_str());
  std::fflush(stdout);
  server.Run();
  g_server = nullptr;
  return 0;
}
