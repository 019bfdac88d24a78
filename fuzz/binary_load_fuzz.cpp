// Binary loader: the first byte picks the load mode and target size, the next
// two the file and buffer offsets; the rest is the file. The destination is
// exactly the in-use size, so ASan catches any byte stored beyond it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/files/binary_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int mode = data[0] % 9;
  const std::uint32_t area = 1u + (data[0] >> 4) * 97u;
  const std::uint32_t file_start = data[1] * 13u;
  const std::uint32_t buffer_start = data[2] % (area + 1);
  std::vector<std::uint8_t> dst(area);
  brenvo::MemorySource in({data + 3, size - 3});
  brenvo::LoadBinary(in, dst.data(), area, mode, file_start, buffer_start);
  return 0;
}
