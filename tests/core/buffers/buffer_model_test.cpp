// The buffer model: allocation and blank values per chip, the two checksums,
// clearing one area, the reserved-range check and the protection guard.
#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>

#include "../support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"

namespace brenvo {
namespace {

using test::ChipBench;
using test::MakeChip;

// Every chip kind's blank code area, over exactly code_size bytes, with a
// slack of 64 KiB that is neither summed nor part of the in-use range.
TEST(BufferModel, BlankCodeValuesAndSumPerChipKind) {
  struct Case {
    SelectedChip chip;
    std::uint8_t even, odd;
  };
  const Case cases[] = {
      {MakeChip("EPROM", 2, 0x20000), 0xFF, 0xFF},
      {MakeChip("PIC14", 3, 0x1000, 0x80, 0, config_kind::kPic14, 23, chip_flags::kDisplayWords), 0xFF, 0x3F},
      {MakeChip("PIC12", 3, 0x400, 0, 0, config_kind::kPic12, 1, chip_flags::kDisplayWords), 0xFF, 0x0F},
      {MakeChip("GAL", 224, 2194, 0, 0, 0, 0, chip_flags::kDisplayBits), 0x01, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip.Name());
    test::ChipBench wb(c.chip);
    const Buffers& b = wb.buffers;
    EXPECT_EQ(b.CodeBuffer.size(), c.chip.code_size + 65536u);
    EXPECT_EQ(b.CodeFillLength, c.chip.code_size);
    EXPECT_EQ(b.ActiveArea, kAreaCode);
    std::uint32_t expected = 0;
    for (std::uint32_t i = 0; i < c.chip.code_size; ++i) {
      const std::uint8_t want = i % 2 ? c.odd : c.even;
      ASSERT_EQ(b.CodeBuffer[i], want) << i;
      ASSERT_EQ(b.CodeMarks[i], 0) << i;
      expected += want;
    }
    expected += 0xFF * (c.chip.data_size + c.chip.extra_size);
    EXPECT_EQ(ComputeBufferSum(wb.buffers, wb.chip), expected);
    EXPECT_EQ(b.BufferSum, expected);
  }
  // A blank 131 chip: code_size / 2 x (0xFF + 0x3F) plus 0xFF per data byte.
  EXPECT_EQ(ChipBench(test::Pic628()).buffers.BufferSum, 2048u * (0xFF + 0x3F) + 128u * 0xFF);
}

TEST(BufferModel, SumFormatsAsTwoHalves) { EXPECT_EQ(FormatBufferSum(0x0012ABCD), "0x0012 ABCD"); }

// The CRC runs continuously over code, data (if any), extra (if any) and the
// whole configuration block.
TEST(BufferModel, CrcCoversInUseAreasThenConfigBlock) {
  for (const SelectedChip& chip : {MakeChip("NOAREAS", 2, 0x300), MakeChip("ALL", 1, 0x300, 0x40, 0x20)}) {
    test::ChipBench wb(chip);
    for (std::uint32_t i = 0; i < chip.code_size; ++i)
      wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i);
    wb.buffers.DataBuffer[0] = 0x12;
    wb.buffers.DataBuffer[chip.data_size] = 0x34;  // beyond the in-use range: not covered
    wb.config_block.bytes[255] = 0x5A;
    std::vector<std::uint8_t> all(wb.buffers.CodeBuffer.data(),
                                  wb.buffers.CodeBuffer.data() + chip.code_size);
    all.insert(all.end(), wb.buffers.DataBuffer.data(), wb.buffers.DataBuffer.data() + chip.data_size);
    all.insert(all.end(), wb.buffers.ExtraBuffer.data(), wb.buffers.ExtraBuffer.data() + chip.extra_size);
    all.insert(all.end(), wb.config_block.bytes.begin(), wb.config_block.bytes.end());
    EXPECT_EQ(ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block),
              crc32(0, all.data(), static_cast<uInt>(all.size())))
        << chip.Name();
  }
}

// Clearing the active area touches only that area and its marks.
TEST(BufferModel, ClearActiveAreaBlanksOnlyThatArea) {
  test::ChipBench wb(MakeChip("ALL", 1, 0x100, 0x100, 0x100));
  auto dirty = [&wb] {
    wb.buffers.CodeBuffer[3] = 0;
    wb.buffers.CodeMarks[3] = kMarkChanged;
    wb.buffers.DataBuffer[3] = 0;
    wb.buffers.DataMarks[3] = kMarkChanged;
    wb.buffers.ExtraBuffer[3] = 0;
    wb.buffers.ExtraMarks[3] = kMarkChanged;
  };
  for (int area : {kAreaCode, kAreaData, kAreaExtra}) {
    dirty();
    wb.buffers.ActiveArea = area;
    ClearActiveArea(wb.buffers, wb.chip, wb.config_block);
    EXPECT_EQ(wb.buffers.CodeBuffer[3], area == kAreaCode ? 0xFF : 0x00) << area;
    EXPECT_EQ(wb.buffers.DataBuffer[3], area == kAreaData ? 0xFF : 0x00) << area;
    EXPECT_EQ(wb.buffers.ExtraBuffer[3], area == kAreaExtra ? 0xFF : 0x00) << area;
    EXPECT_EQ(wb.buffers.DataMarks[3], area == kAreaData ? 0 : kMarkChanged) << area;
    EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));
  }
}

// A byte inside the reserved range is reported and the whole range reset;
// chips without the flag are never touched.
TEST(BufferModel, ReservedRangeCheckResetsTheRange) {
  test::ChipBench wb(MakeChip("RSV", 1, 0x80000, 0, 0, 0, 0, chip_flags::kReservedRange));
  wb.config.ReservedStart = 0;
  wb.config.ReservedEnd = 0x20000;
  RecordingNotifier n;
  EXPECT_TRUE(CheckReservedRange(wb, n));
  wb.buffers.CodeBuffer[0x1FFFF] = 0x00;
  wb.buffers.CodeBuffer[0x10] = 0x12;
  wb.buffers.CodeBuffer[0x20000] = 0x00;  // just outside
  EXPECT_FALSE(CheckReservedRange(wb, n));
  ASSERT_EQ(n.messages, std::vector<std::string>{"Include Data In Reserved Buffer,The file maybe error!"});
  EXPECT_EQ(wb.buffers.CodeBuffer[0x1FFFF], 0xFF);
  EXPECT_EQ(wb.buffers.CodeBuffer[0x10], 0xFF);
  EXPECT_EQ(wb.buffers.CodeBuffer[0x20000], 0x00);

  wb.chip.flags = 0;
  wb.buffers.CodeBuffer[0x10] = 0x12;
  EXPECT_TRUE(CheckReservedRange(wb, n));
  EXPECT_EQ(wb.buffers.CodeBuffer[0x10], 0x12);
}

TEST(BufferModel, ProtectionGuardOnlyForAProtectedOpenProject) {
  Workbench wb;
  RecordingNotifier n;
  EXPECT_FALSE(ProtectionGuard(wb, n));
  wb.ProjectProtected = true;
  EXPECT_FALSE(ProtectionGuard(wb, n));
  wb.ProjectOpen = true;
  EXPECT_TRUE(ProtectionGuard(wb, n));
  EXPECT_EQ(n.messages, std::vector<std::string>{"The project is protected, this Operation is disable!"});
}

// A new chip gets fresh buffers: nothing of the previous chip's data survives.
TEST(BufferModel, SelectingAChipClearsEverything) {
  test::ChipBench wb(test::Avr328());
  wb.buffers.CodeBuffer[0] = 0;
  wb.buffers.DataBuffer[0] = 0;
  wb.buffers.ActiveArea = kAreaData;
  SelectChip(wb, test::Eprom(0x100));
  EXPECT_EQ(wb.buffers.CodeBuffer.size(), 0x100u + 65536u);
  EXPECT_EQ(wb.buffers.CodeBuffer[0], 0xFF);
  EXPECT_EQ(wb.buffers.DataBuffer[0], 0xFF);
  EXPECT_EQ(wb.buffers.ActiveArea, kAreaCode);
  EXPECT_EQ(wb.chip.Name(), "27C512");
}

}  // namespace
}  // namespace brenvo
