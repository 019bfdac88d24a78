// The buffer checksums over a 128 MiB image: the sum should run at memory speed
// and the CRC at zlib's speed (it is zlib's).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/common/checksum.h"

namespace {

const std::vector<std::uint8_t>& Image() {
  static const std::vector<std::uint8_t> image = [] {
    std::vector<std::uint8_t> v(128u << 20);
    std::uint32_t x = 12345;
    for (auto& b : v) {
      x = x * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
  }();
  return image;
}

void BM_ByteSum128MiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(brenvo::ByteSum(Image()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Image().size()));
}
BENCHMARK(BM_ByteSum128MiB)->Unit(benchmark::kMillisecond);

void BM_Crc32_128MiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(brenvo::Crc32(Image()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Image().size()));
}
BENCHMARK(BM_Crc32_128MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
