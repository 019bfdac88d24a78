// What choosing a chip costs, and the CLI's whole-process HEX load:
//   SelectChip of a 16 MiB and a 128 MiB chip: time and resident memory it adds
//   `brenvo-cli load -c CHIP image.hex` (16 MiB)  vs  objcopy -I ihex -O binary
// Goals: choosing a chip costs what the user touches, not its size (a few
// milliseconds and a few MiB even for 128 MiB); the CLI's load at least 5x
// faster than objcopy, start-up and catalogue included.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "best_time.h"
#include "core/buffers/buffers.h"
#include "core/files/file_save.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"

namespace fs = std::filesystem;
using namespace brenvo;
using brenvo::bench::BestSeconds;
using brenvo::bench::CommandTimes;
using brenvo::bench::TimeCommand;

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

SelectedChip BigChip(std::uint32_t size) {
  SelectedChip chip;
  chip.protocol = 2;
  chip.code_size = size;
  return chip;
}

void Selection(const char* what, std::uint32_t size) {
  double best = 1e30;
  long added = 0;
  for (int i = 0; i < 5; ++i) {
    Workbench wb;
    const long before = ResidentKiB();
    const auto t0 = std::chrono::steady_clock::now();
    SelectChip(wb, BigChip(size));
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    added = ResidentKiB() - before;
    if (wb.buffers.BufferSum != static_cast<std::uint32_t>(std::uint64_t{size} * 0xFF)) {
      std::fprintf(stderr, "%s: BufferSum of the blank chip is wrong\n", what);
    }
  }
  std::printf("%-36s %8.2f ms   resident +%6ld KiB  (goal: milliseconds, not the chip's size)\n", what,
              best * 1e3, added);
}

}  // namespace

int main() {
  Selection("SelectChip 16 MiB", 16u << 20);
  Selection("SelectChip 128 MiB", 128u << 20);

  const fs::path dir = fs::temp_directory_path() / ("brenvo-selection-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string hex = (dir / "image.hex").string();
  {
    Workbench wb;
    SelectChip(wb, BigChip(16u << 20));
    std::uint32_t x = 12345;
    for (std::uint32_t i = 0; i < (16u << 20); ++i) {
      x = x * 1103515245u + 12345u;
      wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(x >> 24);
    }
    SilentNotifier quiet;
    if (!SaveFile(wb, hex, kSaveHex, quiet)) {
      std::fprintf(stderr, "cannot write %s\n", hex.c_str());
      return 1;
    }
  }
  const std::string cli = BRENVO_CLI_PATH;
  const std::string ours_cmd = cli + " load -c " BRENVO_BENCH_CHIP " " + hex + " --sum";
  const std::string theirs_cmd = "objcopy -I ihex -O binary " + hex + " " + (dir / "out.bin").string();
  const CommandTimes ours = TimeCommand(5, ours_cmd);
  const CommandTimes theirs = TimeCommand(3, theirs_cmd);
  if (ours.wall < 0) {
    std::printf("%-36s failed (%s)\n", "brenvo-cli load 16 MiB HEX", cli.c_str());
  } else if (theirs.wall < 0) {
    std::printf("%-36s %8.1f ms   objcopy: not available\n", "brenvo-cli load 16 MiB HEX", ours.wall * 1e3);
  } else {
    std::printf("%-36s %8.1f ms   objcopy -I ihex -O binary %8.1f ms   ratio %5.2fx  (goal >= 5x)\n",
                "brenvo-cli load 16 MiB HEX", ours.wall * 1e3, theirs.wall * 1e3, theirs.wall / ours.wall);
    // The same runs in processor time, which other work on the machine disturbs less.
    std::printf("%-36s %8.1f ms   objcopy -I ihex -O binary %8.1f ms   ratio %5.2fx  (goal >= 5x)\n",
                "  the same, processor time", ours.cpu * 1e3, theirs.cpu * 1e3, theirs.cpu / ours.cpu);
  }
  fs::remove_all(dir);
  return 0;
}
