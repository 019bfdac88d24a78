// The file and checksum paths on large images, each timed against a peer on
// the same bytes in the same run:
//   HEX load of a 16 MiB image   vs  objcopy -I ihex -O binary, srec_cat -intel -o -binary
//   HEX save of a 16 MiB image   vs  srec_cat -binary -o -intel
//   BufferCrc of 128 MiB         vs  zlib crc32 over the same bytes
//   BufferSum of 128 MiB         vs  a 64-bit XOR pass over the same bytes (memory speed)
// and the peak memory of a HEX load beyond the buffers themselves.
// Goals: load and save at least 10x faster than the peers, the CRC within 5%
// of zlib, the sum at memory speed, the load's extra memory at most 16 MiB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "best_time.h"
#include "core/buffers/buffers.h"
#include "core/files/file_load.h"
#include "core/files/file_save.h"
#include "core/files/intel_hex_writer.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"

namespace fs = std::filesystem;
using namespace brenvo;
using brenvo::bench::BestSeconds;
using brenvo::bench::Command;

namespace {

SelectedChip BigChip(std::uint32_t size) {
  SelectedChip chip;
  chip.protocol = 2;
  chip.code_size = size;
  return chip;
}

void Fill(std::uint8_t* p, std::size_t n) {
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    p[i] = static_cast<std::uint8_t>(x >> 24);
  }
}

void Report(const char* what, double ours, const char* peer, double theirs, const char* goal) {
  if (theirs < 0) {
    std::printf("%-34s ours %8.1f ms   %s: not available\n", what, ours * 1e3, peer);
    return;
  }
  std::printf("%-34s ours %8.1f ms   %-28s %8.1f ms   ratio %6.2fx  (goal %s)\n", what, ours * 1e3, peer,
              theirs * 1e3, theirs / ours, goal);
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("brenvo-files-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string bin = (dir / "image.bin").string();
  const std::string hex = (dir / "image.hex").string();
  const std::string out = (dir / "out").string();
  constexpr std::uint32_t kImage = 16u << 20;

  Workbench wb;
  SelectChip(wb, BigChip(kImage));
  Fill(wb.buffers.CodeBuffer.data(), kImage);
  {
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(wb.buffers.CodeBuffer.data()), kImage);
  }
  SilentNotifier quiet;
  if (!SaveFile(wb, hex, kSaveHex, quiet)) {
    std::fprintf(stderr, "cannot write %s\n", hex.c_str());
    return 1;
  }
  std::printf("16 MiB image: %s of Intel HEX\n",
              std::to_string(fs::file_size(hex) >> 20).append(" MiB").c_str());

  // HEX load.
  Workbench loader;
  SelectChip(loader, BigChip(kImage));
  LoadRequest req{hex, kFormatHex, kTargetCode};
  const double load = BestSeconds(5, [&] { LoadFile(loader, req, quiet); });
  if (!std::equal(loader.buffers.CodeBuffer.data(), loader.buffers.CodeBuffer.data() + kImage,
                  wb.buffers.CodeBuffer.data())) {
    std::fprintf(stderr, "HEX load does not give the image back\n");
    return 1;
  }
  Report("HEX load 16 MiB", load, "objcopy -I ihex -O binary",
         Command(3, "objcopy -I ihex -O binary " + hex + " " + out + ".bin"), ">= 10x");
  Report("HEX load 16 MiB", load, "srec_cat -intel -> -binary",
         Command(3, "srec_cat " + hex + " -intel -o " + out + ".bin -binary"), ">= 10x");

  // HEX save.
  const double save = BestSeconds(5, [&] { SaveFile(wb, out + ".hex", kSaveHex, quiet); });
  const double srec_save = Command(3, "srec_cat " + bin + " -binary -o " + out + "2.hex -intel");
  Report("HEX save 16 MiB (fsync'd)", save, "srec_cat -binary -> -intel", srec_save, ">= 10x");
  // The same text without the file: SaveFile's AtomicFile syncs 45 MiB to
  // disk before it renames, which srec_cat never does.
  std::size_t produced = 0;
  const double text_only = BestSeconds(5, [&] {
    HexTextWriter w([&produced](std::string_view t) {
      produced += t.size();
      return true;
    });
    w.WriteHexBlock({wb.buffers.CodeBuffer.data(), kImage}, 0);
    w.WriteEndRecord();
  });
  Report("HEX text 16 MiB (no file)", text_only, "srec_cat -binary -> -intel", srec_save,
         "(formatting alone)");

  // Checksums over 128 MiB.
  {
    Workbench big;
    SelectChip(big, BigChip(128u << 20));
    Fill(big.buffers.CodeBuffer.data(), 128u << 20);
    // Alternating runs, so a slower moment of a shared machine hits both alike.
    std::uint32_t crc = 0;
    uLong zcrc = 0;
    double ours = 1e30;
    double zlib = 1e30;
    for (int i = 0; i < 11; ++i) {
      ours = std::min(
          ours, BestSeconds(1, [&] { crc = ComputeBufferCrc(big.buffers, big.chip, big.config_block); }));
      zlib = std::min(zlib, BestSeconds(1, [&] {
                        zcrc = crc32(0, big.buffers.CodeBuffer.data(), 128u << 20);
                        zcrc = crc32(zcrc, big.config_block.bytes.data(),
                                     static_cast<uInt>(big.config_block.bytes.size()));
                      }));
    }
    if (crc != zcrc) std::fprintf(stderr, "BufferCrc differs from zlib\n");
    Report("BufferCrc 128 MiB", ours, "zlib crc32", zlib, "ratio >= 0.95");

    std::uint32_t sum = 0;
    const double sum_time = BestSeconds(5, [&] { sum = ComputeBufferSum(big.buffers, big.chip); });
    std::uint64_t x = 0;
    const double pass = BestSeconds(5, [&] {
      const auto* w = reinterpret_cast<const std::uint64_t*>(big.buffers.CodeBuffer.data());
      std::uint64_t acc[4] = {};
      for (std::size_t i = 0; i < (128u << 20) / 8; i += 4) {
        acc[0] ^= w[i];
        acc[1] ^= w[i + 1];
        acc[2] ^= w[i + 2];
        acc[3] ^= w[i + 3];
      }
      x = acc[0] ^ acc[1] ^ acc[2] ^ acc[3];
    });
    std::printf(
        "%-34s ours %8.1f ms (%.1f GB/s)   memory pass %8.1f ms (%.1f GB/s)   ratio %.2fx  (goal ~1)  [%08X "
        "%llx]\n",
        "BufferSum 128 MiB", sum_time * 1e3, 0.134217728 / sum_time, pass * 1e3, 0.134217728 / pass,
        pass / sum_time, sum, static_cast<unsigned long long>(x & 0xF));
  }

  // Peak memory of a HEX load, in a child so earlier peaks do not count.
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    Workbench w;
    SelectChip(w, BigChip(kImage));
    // A chip in use: its buffers are resident before the load, so what is
    // measured is the load's own memory, not the first touch of the buffers.
    std::memset(w.buffers.CodeBuffer.data(), 0xFF, w.buffers.CodeBuffer.size());
    std::memset(w.buffers.CodeMarks.data(), 0, w.buffers.CodeMarks.size());
    const long before = PeakKiB();
    SilentNotifier q;
    LoadFile(w, req, q);
    const long after = PeakKiB();
    std::printf("%-34s buffers %ld MiB, load adds %ld KiB  (goal <= 16 MiB)\n", "HEX load peak memory",
                before >> 10, after - before);
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::remove_all(dir);
  return 0;
}
