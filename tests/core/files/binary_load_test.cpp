// Binary loading: the nine byte-extraction modes, file and buffer offsets, the
// bound at the area's in-use size, and the clear modes of each target.
#include <gtest/gtest.h>

#include "../support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/files/binary_loader.h"
#include "core/files/file_load.h"

namespace brenvo {
namespace {

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}

TEST(BinaryLoad, ModesTakeTheirBytesOfEachGroup) {
  struct Case {
    int mode;
    std::vector<std::uint8_t> first;  // leading buffer bytes
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5}}, {1, {0, 2, 4, 6}}, {2, {1, 3, 5, 7}}, {3, {0, 1, 4, 5}}, {4, {2, 3, 6, 7}},
      {5, {0, 4, 8}},          {6, {1, 5, 9}},    {7, {2, 6, 10}},   {8, {3, 7, 11}},
  };
  const std::vector<std::uint8_t> file = Counting(4096);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::uint8_t> dst(8192, 0xEE);
    MemorySource in(file);
    LoadBinary(in, dst.data(), 8192, c.mode, 0, 0);
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), dst.begin()));
  }
}

// 1000 bytes in mode 1 store 500; an odd-length file's last byte is unused;
// a 1024-byte chunk boundary is crossed without a gap.
TEST(BinaryLoad, CountsAndChunkBoundaries) {
  struct Case {
    std::size_t file_size;
    int mode;
    std::uint64_t stored;
  };
  for (const Case& c : {Case{1000, 1, 500}, Case{1001, 2, 500}, Case{3000, 4, 1500}, Case{4099, 8, 1024}}) {
    std::vector<std::uint8_t> dst(0x10000, 0xEE);
    const std::vector<std::uint8_t> file = Counting(c.file_size);
    MemorySource in(file);
    EXPECT_EQ(LoadBinary(in, dst.data(), 0x10000, c.mode, 0, 0), c.stored) << c.file_size;
    EXPECT_EQ(dst[c.stored], 0xEE);
  }
  std::vector<std::uint8_t> dst(0x10000, 0xEE);
  const std::vector<std::uint8_t> file = Counting(4096);
  MemorySource in(file);
  LoadBinary(in, dst.data(), 0x10000, 1, 0, 0);
  EXPECT_EQ(dst[511], static_cast<std::uint8_t>(1022));
  EXPECT_EQ(dst[512], static_cast<std::uint8_t>(1024));
}

// Offsets, and nothing written at or beyond the in-use size whatever the file.
TEST(BinaryLoad, OffsetsAndBounds) {
  const std::vector<std::uint8_t> file = Counting(300);
  struct Case {
    std::uint32_t size, file_start, buffer_start;
    int mode;
    std::uint64_t written;
    std::uint8_t first;
  };
  for (const Case& c : {Case{0x200, 0x10, 0x20, 0, 284, 0x10}, Case{0x100, 0, 0x80, 0, 0x80, 0},
                        Case{0x100, 0, 0xFF, 3, 1, 0}, Case{0x100, 0, 0x100, 0, 0, 0xEE},
                        Case{0x100, 0x1000, 0, 0, 0, 0xEE}}) {
    std::vector<std::uint8_t> dst(0x400, 0xEE);
    MemorySource in(file);
    EXPECT_EQ(LoadBinary(in, dst.data(), c.size, c.mode, c.file_start, c.buffer_start), c.written);
    EXPECT_EQ(dst[std::min(c.buffer_start, 0x3FFu)], c.first);
    EXPECT_TRUE(std::all_of(dst.begin() + c.size, dst.end(), [](std::uint8_t b) { return b == 0xEE; }));
  }
}

// Clear modes: "Disable" keeps what the file does not cover; 0x00 and default
// clear first; the configuration target gets its family defaults for mode 1.
TEST(BinaryLoad, ClearModesPerTarget) {
  test::TempDir dir;
  test::WriteText(dir / "two.bin", "\x11\x22");
  RecordingNotifier n;
  struct Case {
    int clear_mode;
    std::uint8_t after;  // data byte 2, not covered by the file
  };
  for (const Case& c : {Case{kClearDisable, 0x5A}, Case{kClearDefault, 0xFF}, Case{kClearZero, 0x00},
                        Case{kClearFF, 0xFF}}) {
    test::ChipBench wb(test::Avr328());
    wb.buffers.DataBuffer[2] = 0x5A;
    wb.buffers.DataMarks[2] = kMarkChanged;
    LoadRequest req{dir / "two.bin", kFormatBinary, kTargetData, 0, c.clear_mode};
    ASSERT_EQ(LoadFile(wb, req, n).status, LoadStatus::kOk);
    EXPECT_EQ(wb.buffers.DataBuffer[0], 0x11);
    EXPECT_EQ(wb.buffers.DataBuffer[2], c.after) << c.clear_mode;
    EXPECT_EQ(wb.buffers.DataMarks[2], 0);
    EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));
  }
  test::ChipBench wb(test::Avr328());
  const std::array<std::uint8_t, 32> defaults = [&] {
    std::array<std::uint8_t, 32> d{};
    std::copy_n(wb.config_block.config().begin(), 32, d.begin());
    return d;
  }();
  LoadRequest req{dir / "two.bin", kFormatBinary, kTargetConfig, 0, kClearDefault};
  ASSERT_EQ(LoadFile(wb, req, n).status, LoadStatus::kOk);
  EXPECT_EQ(wb.config_block.config()[0], 0x11);
  EXPECT_EQ(wb.config_block.config()[2], defaults[2]);

  req.file_name = dir / "missing.bin";
  EXPECT_EQ(LoadFile(wb, req, n).message,
            "File open error! " + (dir / "missing.bin").string() + ": No such file or directory");
  EXPECT_TRUE(n.messages.size() == 1);
}

// The dialog's first guess: HEX by the path, "All  Memory" for HEX on the PIC
// families, else the active area.
TEST(LoadDefaults, FormatAndTargetFromPathAndChip) {
  test::ChipBench pic(test::Pic628());
  EXPECT_EQ(DefaultLoadRequest(pic.chip, pic.buffers.ActiveArea, "a.hex").target, kTargetAll);
  EXPECT_EQ(DefaultLoadRequest(pic.chip, pic.buffers.ActiveArea, "a.HEX.bak").format, kFormatHex);
  EXPECT_EQ(DefaultLoadRequest(pic.chip, pic.buffers.ActiveArea, "a.Hex").format, kFormatBinary);
  pic.buffers.ActiveArea = kAreaData;
  EXPECT_EQ(DefaultLoadRequest(pic.chip, pic.buffers.ActiveArea, "a.bin").target, kTargetData);
  test::ChipBench avr(test::Avr328());
  const LoadRequest req = DefaultLoadRequest(avr.chip, avr.buffers.ActiveArea, "a.hex");
  EXPECT_EQ(req.target, kTargetCode);
  EXPECT_EQ(req.clear_mode, kClearDefault);
  EXPECT_EQ(req.load_mode, 0);
}

}  // namespace
}  // namespace brenvo
