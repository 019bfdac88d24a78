// The byte array behind the buffers: fills of every kind agree byte for byte
// with a plain loop, whether the array is on the heap or mapped and whether
// the range starts and ends on a page or not; writes after a lazy fill stay
// private to their array and page.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"

namespace brenvo {
namespace {

std::vector<std::uint8_t> Expected(std::vector<std::uint8_t> bytes, std::size_t offset, std::size_t length,
                                   std::vector<std::uint8_t> pattern) {
  const std::size_t end = std::min(bytes.size(), offset + length);
  for (std::size_t i = offset; i < end; ++i) bytes[i] = pattern[(i - offset) % pattern.size()];
  return bytes;
}

bool Same(const ByteArray& a, const std::vector<std::uint8_t>& b) {
  return a.size() == b.size() && std::equal(b.begin(), b.end(), a.data());
}

TEST(ByteArray, FillsAgreeWithALoopOnTheHeapAndMapped) {
  struct Case {
    std::size_t size, offset, length;
    std::vector<std::uint8_t> pattern;
  };
  constexpr std::size_t kBig = ByteArray::kMappedFrom + 3 * 4096 + 5;
  const Case cases[] = {
      {4096, 10, 100, {0xFF}},
      {4096, 1, 4000, {0xFF, 0x3F}},
      {kBig, 0, kBig, {0xFF}},
      {kBig, 0, kBig, {0xFF, 0x3F}},
      {kBig, 4097, kBig, {0x01, 0x0F}},  // odd start: the pages begin mid-pattern; past the end is clipped
      {kBig, 12345, 3 << 20, {0x00}},    // zero over whole pages and ragged ends
      {kBig, 8192, 4096 * 70, {0x12, 0x34}},  // page-aligned both ends
      {kBig, 100, 5000, {0xAA, 0x55}},        // shorter than two pages: written by hand
      {kBig, kBig - 1, 10, {0x77}},
      {kBig, kBig, 10, {0x77}},       // past the end: nothing
      {kBig, 5, 1 << 20, {1, 2, 3}},  // a longer pattern
  };
  using Mode = ByteArray::FillMode;
  for (const Mode mode : {Mode::kLazy, Mode::kResident}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.size << " @" << c.offset << " +" << c.length << " /"
                                      << c.pattern.size() << (mode == Mode::kLazy ? " lazy" : " resident"));
      ByteArray a(c.size);
      std::vector<std::uint8_t> want(c.size);
      for (std::size_t i = 0; i < c.size; ++i) want[i] = a[i] = static_cast<std::uint8_t>(i * 7);
      a.Fill(c.offset, c.length, c.pattern, mode);
      ASSERT_TRUE(Same(a, Expected(want, c.offset, c.length, c.pattern)));
      // Filled again the other way, then written: a write lands on its own
      // byte only.
      a.Fill(c.offset, c.length, c.pattern, mode == Mode::kLazy ? Mode::kResident : Mode::kLazy);
      want = Expected(want, c.offset, c.length, c.pattern);
      a[c.size / 2] ^= 0x5A;
      want[c.size / 2] ^= 0x5A;
      ASSERT_TRUE(Same(a, want));
    }
  }
}

TEST(ByteArray, LazilyBlankArraysShareNothingWrittenAndCopyDeeply) {
  constexpr std::size_t kSize = 4 << 20;
  ByteArray a(kSize);
  ByteArray b(kSize);
  a.Fill(0, kSize, 0xFF);
  b.Fill(0, kSize, 0xFF);
  a[4096 * 3] = 0x00;
  EXPECT_EQ(b[4096 * 3], 0xFF);
  EXPECT_EQ(a[4096 * 3 + 1], 0xFF);
  ByteArray copy = a;
  a[0] = 0x11;
  EXPECT_EQ(copy[0], 0xFF);
  EXPECT_EQ(copy[4096 * 3], 0x00);
  ByteArray moved = std::move(copy);
  EXPECT_EQ(copy.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from array is empty
  EXPECT_EQ(copy.data(), nullptr);
  EXPECT_EQ(moved.size(), kSize);
  EXPECT_EQ(moved[4096 * 3], 0x00);
}

// Large chips: the blank code area and its sum are what a byte-by-byte blank
// would give, for every blank pattern, also on an odd length; after edits a
// clear brings everything back.
TEST(ByteArray, LargeChipsBlankAndSumAsSmallOnes) {
  const SelectedChip chips[] = {
      test::MakeChip("EPROM", 2, 4 << 20),
      test::MakeChip("PIC14", 3, (2 << 20) + 3, 0x80, 0, config_kind::kPic14, 23, chip_flags::kDisplayWords),
      test::MakeChip("PIC12", 3, 2 << 20, 0, 0, config_kind::kPic12, 1, chip_flags::kDisplayWords),
      test::MakeChip("GAL", 224, (1 << 20) + 4097, 0, 0, 0, 0, chip_flags::kDisplayBits),
  };
  for (const SelectedChip& chip : chips) {
    SCOPED_TRACE(chip.Name());
    test::ChipBench wb(chip);
    const std::uint32_t blank_sum = wb.buffers.BufferSum;
    EXPECT_EQ(blank_sum, ComputeBufferSum(wb.buffers, wb.chip));
    wb.buffers.CodeBuffer[chip.code_size - 1] ^= 0xFF;
    wb.buffers.CodeMarks[chip.code_size - 1] = kMarkChanged;
    wb.buffers.CodeBuffer[chip.code_size] = 0;  // the slack
    ClearAllBuffers(wb.buffers, wb.chip, wb.config_block);
    EXPECT_EQ(wb.buffers.BufferSum, blank_sum);
    EXPECT_EQ(ComputeBufferSum(wb.buffers, wb.chip), blank_sum);
    EXPECT_EQ(wb.buffers.CodeMarks[chip.code_size - 1], 0);
    const std::uint8_t even = wb.buffers.CodeBuffer[0];
    const std::uint8_t odd = wb.buffers.CodeBuffer[1];
    for (std::uint32_t i = 0; i < chip.code_size; ++i) {
      ASSERT_EQ(wb.buffers.CodeBuffer[i], i % 2 ? odd : even) << i;
    }
    wb.buffers.CodeBuffer[7] = 0;
    ClearActiveArea(wb.buffers, wb.chip, wb.config_block);
    EXPECT_EQ(wb.buffers.BufferSum, blank_sum);
    EXPECT_EQ(ComputeBufferSum(wb.buffers, wb.chip), blank_sum);
  }
}

}  // namespace
}  // namespace brenvo
