// Saving: the format and extension rules, single-area HEX and binary files,
// the combined HEX of the PIC families, and a failed save that leaves the
// previous file alone.
#include "core/files/file_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/files/file_load.h"

namespace brenvo {
namespace {

TEST(SavePath, FormatAndExtensionRules) {
  struct Case {
    std::uint8_t protocol;
    int filter;
    std::string typed, path;
    SaveFormat format;
  };
  // The HEX rows show that ".hex" counts even when it is not at the end, so "a.hex.x" stays as
  // typed, and that case matters, so "dump.Hex" becomes "dump.Hex.hex". With protocol 230 the
  // result is JEDEC whichever filter is chosen.
  const Case cases[] = {
      {2, kSaveFilterHex, "dump", "dump.hex", kSaveHex},
      {2, kSaveFilterHex, "dump.hex", "dump.hex", kSaveHex},
      {2, kSaveFilterHex, "a.hex.x", "a.hex.x", kSaveHex},
      {2, kSaveFilterHex, "dump.Hex", "dump.Hex.hex", kSaveHex},
      {2, kSaveFilterBin, "dump", "dump.bin", kSaveBinary},
      {2, kSaveFilterBin, "d.bin", "d.bin", kSaveBinary},
      {230, kSaveFilterHex, "gal", "gal.jed", kSaveJedec},
      {230, kSaveFilterBin, "g.jed", "g.jed", kSaveJedec},
  };
  for (const Case& c : cases) {
    // ResolveSavePath changes its argument in place, so it works on a copy and c.typed stays
    // intact for the failure text.
    std::string path = c.typed;
    EXPECT_EQ(ResolveSavePath(c.protocol, c.filter, path), c.format) << c.typed;
    EXPECT_EQ(path, c.path);
  }
}

TEST(SaveFile, SingleAreaHexAndBinary) {
  test::TempDir dir;
  // Twenty bytes give one full 16-byte record and one of four, so the short last record is covered
  // too.
  test::ChipBench wb(test::MakeChip("EE20", 1, 20, 0, 0));
  for (int i = 0; i < 20; ++i) wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i);
  RecordingNotifier n;
  ASSERT_TRUE(SaveFile(wb, dir / "c.hex", kSaveHex, n));
  // The last data record sums to 04+10+10+11+12+13 = 5A hex, and 100 - 5A gives its checksum A6.
  EXPECT_EQ(test::ReadText(dir / "c.hex"),
            ":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:0400100010111213A6\r\n"
            ":00000001FF\r\n");
  ASSERT_TRUE(SaveFile(wb, dir / "c.bin", kSaveBinary, n));
  // The binary file holds the chip's 20 code bytes and not the whole buffer behind them.
  EXPECT_EQ(test::ReadText(dir / "c.bin").size(), 20u);
  wb.buffers.ActiveArea = kAreaData;  // the chip has no data area
  // An area of size zero is still a successful save: no extended address record, just the end
  // record.
  ASSERT_TRUE(SaveFile(wb, dir / "d.hex", kSaveHex, n));
  EXPECT_EQ(test::ReadText(dir / "d.hex"), ":00000001FF\r\n");
  wb.buffers.ActiveArea = kAreaConfig;
  ASSERT_TRUE(SaveFile(wb, dir / "cfg.bin", kSaveBinary, n));
  EXPECT_EQ(test::ReadText(dir / "cfg.bin").size(), 32u);
  EXPECT_EQ(n.messages.back(), "File has been saved to:" + (dir / "cfg.bin").string());
}

// A save that cannot be written reports and leaves the old file as it was.
TEST(SaveFile, FailureKeepsThePreviousFile) {
  test::TempDir dir;
  test::ChipBench wb(test::Eprom(0x100));
  test::WriteText(dir / "keep.hex", "old");
  RecordingNotifier n;
  // A folder that cannot take the file, for every user including root: a path
  // under a regular file.
  EXPECT_FALSE(SaveFile(wb, dir / "keep.hex" / "inner.hex", kSaveHex, n));
  // The system's text first, then the file and the reason.
  EXPECT_EQ(n.messages,
            std::vector<std::string>{"save file error! " + (dir / "keep.hex" / "inner.hex").string() +
                                     ": Not a directory"});
  EXPECT_EQ(test::ReadText(dir / "keep.hex"), "old");
  EXPECT_FALSE(SaveFile(wb, dir / "no" / "x.bin", kSaveBinary, n));
  // The binary path's message starts with a capital S and the HEX path's with a small one; both
  // texts are compared exactly.
  EXPECT_EQ(n.messages.back(),
            "Save file error! " + (dir / "no" / "x.bin").string() + ": No such file or directory");
  // A read-only folder stops everyone but root.
  if (::geteuid() != 0) {
    ::chmod(dir.path().c_str(), 0500);
    // Mode 0500 takes write permission from the folder, not from keep.hex, so a save that rewrote
    // the file in place would succeed here. The result is held until the mode is restored, and
    // checked after that.
    const bool saved = SaveFile(wb, dir / "keep.hex", kSaveHex, n);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::ReadText(dir / "keep.hex"), "old");
  }
}

std::string CombinedHex(Workbench& wb) {
  std::string out;
  {
    // The writer hands its text to this callback, which returns true to report success. The
    // enclosing block ends the writer before out is returned, so nothing can be appended after
    // that.
    HexTextWriter w([&out](std::string_view t) {
      out.append(t);
      return true;
    });
    WriteAllAreasHex(w, wb.buffers, wb.chip, wb.config_block);
    w.WriteEndRecord();
  }
  return out;
}

// The combined HEX has the vendor tools' addresses and reads back through
// "All  Memory" into the same buffers.
TEST(SaveFile, CombinedHexPerFamilyRoundTrips) {
  for (const SelectedChip& chip : {test::Pic4550(), test::Pic628(), test::Pic10F200(),
                                   test::MakeChip("PIC18J", 3, 0x100, 0, 0, config_kind::kPic18Short, 1)}) {
    SCOPED_TRACE(chip.Name());
    test::ChipBench wb(chip);
    for (std::uint32_t i = 0; i < chip.code_size; ++i)
      wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i * 3);
    // The loader masks code words to the chip's word width, so the source must be masked as well
    // or the comparison below fails. On the 14-bit PIC, byte 0x55 is a high byte filled with 0xFF,
    // and becomes 0x3F.
    MaskCodeWords(wb.buffers, wb.chip);
    for (std::uint32_t i = 0; i < chip.data_size; ++i)
      wb.buffers.DataBuffer[i] = static_cast<std::uint8_t>(i + 1);
    for (int i = 0; i < 14; ++i) wb.config_block.config()[i] = static_cast<std::uint8_t>(0xC0 + i);
    for (int i = 0; i < 8; ++i) wb.config_block.user_id()[i] = static_cast<std::uint8_t>(0x10 + i);
    const std::string text = CombinedHex(wb);
    if (chip.config_kind == config_kind::kPic18) {
      // The upper address words must come in this order: 00F0 for data EEPROM, 0030 for
      // configuration, 0020 for user ID.
      EXPECT_LT(text.find(":0200000400F00A"), text.find(":020000040030CA"));
      EXPECT_LT(text.find(":020000040030CA"), text.find(":020000040020DA"));
    }
    if (chip.config_kind == config_kind::kPic14) {
      // Each data byte is written as a word with a zero high byte, so data bytes 1 to 8 fill a
      // 16-byte record at 0x4200.
      EXPECT_NE(text.find(":10420000010002000300040005000600070008008A\r\n"), std::string::npos);
      EXPECT_EQ(text.find(":02000004"), text.rfind(":02000004"));  // only the one at address 0
    }

    // A second bench takes the load, so matching contents come from the HEX text and not from the
    // buffers filled above.
    test::ChipBench back(chip);
    RecordingNotifier n;
    MemorySource in({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    ASSERT_EQ(LoadFrom(back, {"", kFormatHex, kTargetAll}, &in, n).status, LoadStatus::kOk);
    EXPECT_TRUE(std::equal(wb.buffers.CodeBuffer.data(), wb.buffers.CodeBuffer.data() + chip.code_size,
                           back.buffers.CodeBuffer.data()));
    EXPECT_TRUE(std::equal(wb.buffers.DataBuffer.data(), wb.buffers.DataBuffer.data() + chip.data_size,
                           back.buffers.DataBuffer.data()));
    // Only the bytes that belong to the chip's configuration are compared: 14, 8, or the 2 of a
    // single configuration word. On the 12-bit PIC, bytes 2 and 3 are the reset-vector word and
    // stay out of the comparison.
    const std::size_t config_bytes = chip.config_kind == config_kind::kPic18        ? 14
                                     : chip.config_kind == config_kind::kPic18Short ? 8
                                                                                    : 2;
    EXPECT_TRUE(std::equal(wb.config_block.config().begin(), wb.config_block.config().begin() + config_bytes,
                           back.config_block.config().begin()));
    if (chip.config_kind != config_kind::kPic18Short) {
      EXPECT_TRUE(std::equal(wb.config_block.user_id().begin(), wb.config_block.user_id().begin() + 8,
                             back.config_block.user_id().begin()));
    }
  }
}

}  // namespace
}  // namespace brenvo
