// The command encoders produce exactly the bytes the programmer expects, the
// replies decode as the programmer means them, and the block loops address
// the chip the way every operation relies on.
#include "core/link/protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <numeric>
#include <string>

#include "core/link/identity.h"

namespace brenvo {
namespace {

// Formats bytes as two-digit upper-case hex with one space between them and none at the ends, so a
// command can be compared as plain text and a failure prints both byte rows. An empty span gives
// an empty string.
std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

// The multi-byte fields have values whose bytes differ, so a swapped byte order or a field at the
// wrong offset changes the expected header text.
SelectedChip HeaderChip() {
  SelectedChip c;
  c.protocol = 6;
  c.variant = 0x11;
  c.code_size = 0x10000;
  c.data_size = 0x200;
  c.voltage_a = 0x35;
  c.voltage_b = 0x52;
  c.param_c = 0x12345678;
  c.param_d = 0xABCD;
  return c;
}

TEST(ChipHeaderTest, CarriesTheChipFieldsAtTheirOffsets) {
  const auto h = ChipHeader(HeaderChip(), 0x81);
  // Multi-byte fields go out low byte first: data_size 0x200 is 00 02 at bytes 3-4 and code_size
  // 0x10000 is 00 00 01 00 at bytes 12-15. Only the low 16 bits of param_c fit, so 0x12345678
  // becomes 78 56, and voltage_b follows it at byte 8. The second argument, 0x81, lands in byte
  // 11.
  EXPECT_EQ(Hex(std::span(h).first(16)), "03 06 11 00 02 35 78 56 52 CD AB 81 00 00 01 00");
  EXPECT_TRUE(std::all_of(h.begin() + 16, h.end(), [](std::uint8_t b) { return b == 0; }));
}

// Every encoder, against the bytes it must send. The block is dirtied first:
// bytes a command does not name must go out as zero, not as leftovers.
TEST(EncoderTest, EveryCommandIsByteExact) {
  std::array<std::uint8_t, 32> thirty_two{};
  // Counting 1 to 32 gives each payload byte its own value, so a copy that is shifted, reversed or
  // cut short cannot match.
  std::iota(thirty_two.begin(), thirty_two.end(), std::uint8_t{1});
  std::array<std::uint8_t, 80> image{};
  image.fill(0xEE);
  const std::array<std::uint8_t, 3> lock = {0xC0, 0xC1, 0xC2};
  const std::array<std::uint8_t, 4> data = {0xDE, 0xAD, 0xBE, 0xEF};
  const std::string ids = Hex(thirty_two);
  struct Case {
    const char* name;
    // Fills the block and returns how many bytes of it are to be sent.
    std::function<std::size_t(Block)> encode;
    std::string expected;  // the sent prefix; only its named bytes are non-zero
  };
  // Each byte brings its own leading space, so the result is appended straight to an opcode, while
  // ids needs an explicit " " before it.
  auto zeros = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " 00";
    return s;
  };
  // Where a command carries a length and an address, the length is in bytes 2-3 and the address in
  // bytes 4-6, both low byte first, with any payload from byte 7. WriteConfig is the odd one:
  // address 0x2000 goes out as C8 1F 00, which is 0x1FC8, or 0x38 lower, whereas ReadConfig sends
  // its address unchanged.
  const std::vector<Case> cases = {
      {"Identify", [](Block b) { return EncodeIdentify(b); }, "00 00 00 00 00"},
      {"Close", [](Block b) { return EncodeCloseTransaction(b); }, "04 00 00 00"},
      {"Close long", [](Block b) { return EncodeCloseTransaction(b, true); }, "04 00 00 00 00 00 00 00"},
      {"ReadChipId", [](Block b) { return EncodeReadChipId(b); }, "05" + zeros(7)},
      {"ReadUserId", [](Block b) { return EncodeReadUserId(b); }, "10" + zeros(17)},
      {"WriteUserId", [&](Block b) { return EncodeWriteUserId(b, thirty_two); },
       "11" + zeros(6) + " " + ids + zeros(25)},
      {"ReadConfig", [](Block b) { return EncodeReadConfig(b, 3, 0x012345); },
       "12 00 03 00 45 23 01" + zeros(11)},
      {"WriteConfig", [&](Block b) { return EncodeWriteConfig(b, 2, 0x2000, thirty_two); },
       "13 00 02 00 C8 1F 00 " + ids + zeros(25)},
      {"WriteUserRow", [&](Block b) { return EncodeWriteUserRow(b, 0x40, thirty_two); },
       "14 00 20 00 40 00 00 " + ids},
      {"ReadUserRow", [](Block b) { return EncodeReadUserRow(b, 0x80); }, "15 00 40 00 80 00 00" + zeros(11)},
      {"WriteCode", [&](Block b) { return EncodeWriteCode(b, 0x0A0B0C, data); },
       "20 00 04 00 0C 0B 0A DE AD BE EF"},
      {"ReadCode", [](Block b) { return EncodeReadCode(b, 0x123456, 0x40); },
       "21 00 40 00 56 34 12" + zeros(11)},
      // Above 16 MiB the address bits 24-31 go into byte 1.
      {"WriteCode 32-bit", [&](Block b) { return EncodeWriteCode(b, 0x03FFFF00, data); },
       "20 03 04 00 00 FF FF DE AD BE EF"},
      {"ReadCode 32-bit", [](Block b) { return EncodeReadCode(b, 0x01000080, 0x80); },
       "21 01 80 00 80 00 00" + zeros(11)},
      {"EraseChip", [](Block b) { return EncodeEraseChip(b, 5); }, "22 00 05 00" + zeros(11)},
      {"ReadData", [](Block b) { return EncodeReadData(b, 0x2140, 0x40); },
       "30 00 40 00 40 21 00" + zeros(11)},
      {"WriteData", [&](Block b) { return EncodeWriteData(b, 0x10, data); },
       "31 00 04 00 10 00 00 DE AD BE EF"},
      {"WriteLock", [&](Block b) { return EncodeWriteLock(b, lock); }, "40 00 00 00 00 00 00 C0 C1 C2"},
      {"WriteLock fuse", [](Block b) { return EncodeWriteLock(b, {}); }, "40" + zeros(9)},
      {"ReadLock", [](Block b) { return EncodeReadLock(b); }, "41" + zeros(17)},
      {"ReadSpecial", [](Block b) { return EncodeReadSpecial(b, 4); }, "42 00 04 00" + zeros(60)},
      {"ProtectionOff", [](Block b) { return EncodeProtectionOff(b); }, "44" + zeros(9)},
      {"ProtectionOn", [](Block b) { return EncodeProtectionOn(b); }, "45" + zeros(9)},
      {"FirmwareBlock", [&](Block b) { return EncodeFirmwareBlock(b, 0x000140, image); },
       "AA 00 50 00 40 01 00" +
           [&] {
             // Spells out the 80 image bytes, which must agree with the length field 50 00 (0x50 =
             // 80).
             std::string s;
             for (int i = 0; i < 80; ++i) s += " EE";
             return s;
           }()},
      {"FirmwareStart", [](Block b) { return EncodeFirmwareStart(b); }, "CC" + zeros(31)},
      {"FlashProbe", [](Block b) { return EncodeFlashProbe(b); }, "FC" + zeros(9)},
      {"QueryStatus", [](Block b) { return EncodeQueryStatus(b); }, "FE 00 00 00 00"},
      {"Reset", [](Block b) { return EncodeReset(b); }, "FF 00 00 00"},
      {"Self-test read", [](Block b) { return EncodeRawCommand(b, op::kSelfTestRead, 18); },
       "D2" + zeros(17)},
      {"Row read", [](Block b) { return EncodeReadRow(b, 64, 7, false); },
       "21 00 40 00 07 00 00" + zeros(11)},
      {"Arch row read", [](Block b) { return EncodeReadRow(b, 82, 60, true); },
       "21 00 52 00 3C 3C 00" + zeros(11)},
  };
  for (const auto& c : cases) {
    CommandBlock block;
    block.fill(0xA5);
    const std::size_t n = c.encode(block);
    // The text covers exactly n bytes, so a wrong returned length fails here just as a wrong byte
    // does.
    EXPECT_EQ(Hex(std::span(block).first(n)), c.expected) << c.name;
  }
}

TEST(EncoderTest, RowsPackMostSignificantBitFirstAndLeftAlignTheLastByte) {
  // 10 fuses: 1 0 1 1 0 0 0 1 | 1 1  ->  B1, C0
  const std::vector<std::uint8_t> bits = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1};
  CommandBlock block;
  block.fill(0xA5);
  // The length field counts fuses, not packed bytes: 10 goes out as 0A 00 although the data fills
  // two bytes. With the last argument true the row number 60 (3C) is repeated in byte 5; the plain
  // row read in the table above leaves that byte zero.
  ASSERT_EQ(EncodeWriteRow(block, 60, bits, true), 64u);
  EXPECT_EQ(Hex(std::span(block).first(10)), "20 00 0A 00 3C 3C 00 B1 C0 00");
  EXPECT_TRUE(std::all_of(block.begin() + 10, block.begin() + 64, [](std::uint8_t b) { return b == 0; }));
  // The fuse count has to be passed in, because the low six bits of C0 are padding that the packed
  // bytes cannot tell from real zero fuses.
  EXPECT_EQ(UnpackRowBits(std::span(block).subspan(7, 32), bits.size()), bits);
}

// The reply holds the value read back in bytes 2-3, the buffer's value in bytes 4-5 and the
// address from byte 6, each low byte first. Byte 0 marks the failed write and byte 9 the
// overcurrent.
TEST(StatusReplyTest, DecodesAndFormatsTheFailedWrite) {
  std::array<std::uint8_t, 32> r{};
  r[0] = 1;
  r[2] = 0xFF;
  r[3] = 0x3F;
  r[4] = 0x5A;
  r[5] = 0x12;
  r[6] = 0x34;
  r[7] = 0x12;
  const StatusReply bytes = DecodeStatusReply(r, false);
  EXPECT_TRUE(bytes.write_failed);
  EXPECT_FALSE(bytes.overcurrent);
  EXPECT_EQ(WriteErrorMessage(bytes, false, kLanguageEnglish),
            "ERROR!  Address:0x001234   Buffer Data:0x5A   Verify:0xFF");
  // The same reply read as words joins both bytes of each value: 5A 12 becomes 0x125A and FF 3F
  // becomes 0x3FFF. The byte reading above takes just the first of each pair.
  const StatusReply words = DecodeStatusReply(r, true);
  EXPECT_EQ(WriteErrorMessage(words, true, kLanguageEnglish),
            "ERROR!  Address:0x001234   Buffer Data:0x125A   Verify:0x3FFF");
  r[9] = 1;
  EXPECT_TRUE(DecodeStatusReply(r, false).overcurrent);
  // A failure above 16 MiB names its whole address (byte 10 holds bits 24-31).
  r[10] = 0x02;
  // 0x02 in bits 24-31 over 0x001234 gives 0x2001234; six digits are the minimum width, not a
  // limit.
  EXPECT_EQ(WriteErrorMessage(DecodeStatusReply(r, false), false, kLanguageEnglish),
            "ERROR!  Address:0x2001234   Buffer Data:0x5A   Verify:0xFF");
}

TEST(WideAddressTest, TheProgrammerDecodesWhatTheEncoderSentAndUnknownModelsRefuseBigChips) {
  CommandBlock block{};
  // The values sit on both sides of the 24-bit limit: 0xFFFFFF is the last address that leaves
  // byte 1 zero and 0x1000000 the first that needs it.
  for (std::uint32_t address : {0u, 0xFFFFFFu, 0x1000000u, 0x3FFFF80u, 0xFFFFFFFFu}) {
    EncodeReadCode(block, address, 0x80);
    EXPECT_EQ(CodeCommandAddress(std::span(block).first(18)), address);
    EncodeWriteCode(block, address, std::array<std::uint8_t, 2>{1, 2});
    // Nine bytes are the seven of the command header plus the two data bytes.
    EXPECT_EQ(CodeCommandAddress(std::span(block).first(9)), address);
  }
  SelectedChip chip;
  chip.code_size = 0x1000000;  // 16 MiB: the last address still fits 24 bits
  EXPECT_FALSE(NeedsWideCodeAddresses(chip));
  EXPECT_TRUE(ProgrammerReachesWholeChip(3, chip));
  chip.flags = chip_flags::kWordAddressed;
  // 0x2000000 bytes are 0x1000000 words, so the last word address is 0xFFFFFF and still fits. With
  // the flag cleared below, the last address is 0x1FFFFFF and needs bit 24.
  chip.code_size = 0x2000000;  // word addresses halve it
  EXPECT_FALSE(NeedsWideCodeAddresses(chip));
  chip.flags = 0;
  EXPECT_TRUE(NeedsWideCodeAddresses(chip));
  EXPECT_TRUE(ProgrammerReachesWholeChip(kModelCorvel, chip));
  EXPECT_TRUE(ProgrammerReachesWholeChip(kModelDanvik, chip));
  EXPECT_FALSE(ProgrammerReachesWholeChip(3, chip));
}

// The block loops' addressing: remainder blocks, word addressing, the data
// offset and the reserved-range jump.
TEST(BlockLoopTest, CodeBlocksFollowTheAddressingRules) {
  SelectedChip chip;
  chip.code_size = 1000;
  // The read block comes to 128 bytes here: 1000 = 7 * 128 + 104, so seven full blocks are
  // followed by a remainder block of 104 at offset 896.
  auto blocks = CodeBlocks(chip, chip.ReadBlock());
  ASSERT_EQ(blocks.size(), 8u);
  EXPECT_EQ(blocks[6].offset, 768u);
  EXPECT_TRUE(blocks[7].remainder);
  EXPECT_EQ(blocks[7].offset, 896u);
  EXPECT_EQ(blocks[7].length, 104u);

  chip.code_size = 0x1000;
  chip.flags = chip_flags::kWordAddressed;
  blocks = CodeBlocks(chip, 0x100);
  // The offset counts bytes into the buffer while the address counts words on the chip, so block 2
  // has offset 0x200 but address 0x100.
  EXPECT_EQ(blocks[2].offset, 0x200u);
  EXPECT_EQ(blocks[2].address, 0x100u);

  chip.code_size = 0x40000;
  chip.flags = chip_flags::kReservedRange;
  blocks = CodeBlocks(chip, 0x100, {0, 0x20000});
  EXPECT_EQ(blocks.front().offset, 0x20000u);
  // The index is the block's place in the whole chip, 0x20000 / 0x100 = 0x200, not its place in
  // the list, so skipped blocks still use up numbers.
  EXPECT_EQ(blocks.front().index, 0x200u);
  EXPECT_EQ(blocks.size(), 0x200u);
  // Progress spans what is left after the reserved range: 0x40000 - 0x20000 = 0x20000.
  EXPECT_EQ(CodeProgressRange(chip, {0, 0x20000}), 0x20000u);
  // A reserved range in the middle is skipped and the loop goes on after it.
  blocks = CodeBlocks(chip, 0x10000, {0x10000, 0x30000});
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].offset, 0u);
  // The end of the range is exclusive: blocks 0x10000 and 0x20000 drop out, and the one starting
  // at 0x30000 stays.
  EXPECT_EQ(blocks[1].offset, 0x30000u);
}

// Unlike the code loop, the data loop makes no remainder block: 300 / 128 gives two blocks.
TEST(BlockLoopTest, DataBlocksAreWholeAndOffsetByParamC) {
  SelectedChip chip;
  chip.data_size = 300;
  auto blocks = DataBlocks(chip, 128);
  ASSERT_EQ(blocks.size(), 2u);  // the last 44 bytes are not transferred
  chip.data_size = 256;
  blocks = DataBlocks(chip, 512);
  ASSERT_EQ(blocks.size(), 1u);
  // A data area smaller than the block size still gets one block, cut to the area's 256 bytes,
  // instead of none.
  EXPECT_EQ(blocks[0].length, 256u);
  chip.flags = chip_flags::kDataOffset;
  chip.param_c = 0x2100;
  chip.data_size = 0x100;
  blocks = DataBlocks(chip, 0x40);
  // With the flag set, param_c is added to the offset: 0x2100 + 0x40 = 0x2140.
  EXPECT_EQ(blocks[1].address, 0x2140u);
}

}  // namespace
}  // namespace brenvo
