// Intel HEX: the reader's error codes and storing rules, the "All  Memory"
// maps of the PIC families, the writer's records, round trips, and the HEX
// files that real tool chains wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "../support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/files/binary_loader.h"
#include "core/files/file_load.h"
#include "core/files/intel_hex_writer.h"

namespace brenvo {
namespace {

using test::ChipBench;
using test::MakeChip;

LoadResult LoadText(Workbench& wb, std::string_view text, LoadRequest req, RecordingNotifier& n) {
  req.format = kFormatHex;
  MemorySource in({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return LoadFrom(wb, req, &in, n);
}

std::vector<std::uint8_t> Bytes(const ByteArray& a, std::size_t from, std::size_t n) {
  return {a.data() + from, a.data() + from + n};
}

TEST(IntelHexReader, RecordCases) {
  const std::string rec33 = ":21000000" + std::string(66, '0') + "DF\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;               // "" for success
    std::vector<std::uint8_t> first4;  // DataBuffer[0x10..0x14) afterwards
  };
  const std::vector<std::uint8_t> blank(4, 0xFF);
  const std::vector<std::uint8_t> loaded{0x01, 0x02, 0x03, 0x04};
  const Case cases[] = {
      {"plain", ":0400100001020304E2\n:00000001FF\n", "", loaded},
      {"lower case", ":0400100001020304e2\r\n", "", loaded},
      {"blank, ';' and empty lines skipped", " :0400100005050505D8\n;x\n\n:0400100001020304E2\n", "", loaded},
      {"type 3 ignored", ":0400000300001234B3\n:0400100001020304E2\n", "", loaded},
      {"end record stops", ":00000001FF\n:0400100001020304E2\n", "", blank},
      {"bad count", ":G400100001020304E2\n", "File format error!...(2)", blank},
      {"bad offset high", ":04G0100001020304E2\n", "File format error!...(3)", blank},
      {"bad offset low", ":04001G0001020304E2\n", "File format error!...(4)", blank},
      {"bad type", ":040010G001020304E2\n", "File format error!...(5)", blank},
      {"type 5", ":04000005000000CD2A\n", "File format error!...(6)", blank},
      {"33 data bytes", rec33, "File format error!...(7)", blank},
      {"bad data pair", ":0400100001020X04E2\n", "File format error!...(8)", blank},
      {"short line", ":04001000010203\n", "File format error!...(8)", blank},
      {"bad checksum pair", ":0400100001020304\n", "File format error!...(9)", blank},
      {"wrong checksum", ":0400100001020304E3\n", "File format error!...(10)", blank},
      {"segment with offset", ":02001002000FDD\n", "File format error!...(11)", blank},
      {"linear with offset 0x0010", ":02001004000FDB\n", "File format error!...(12)", blank},
      {"records before an error stay", ":0400100001020304E2\n:0400100001020304E3\n",
       "File format error!...(10)", loaded},
      {"beyond the area", ":0400FE0001020304F4\n", "Out of Address of the device!", blank},
      {"segment address", ":020000020001FB\n:0400000001020304F2\n", "", loaded},
      {"junk after the checksum", ":0400100001020304E2 ; junk\n", "", loaded},
      {"no newline at the end", ":0400100001020304E2", "", loaded},
  };
  // Each case alone, and followed by a long line: a record with that much
  // after it is parsed where it lies rather than line by line.
  for (const Case& c : cases) {
    for (const std::string& tail : {std::string(), ";" + std::string(100, '-') + "\n"}) {
      SCOPED_TRACE(std::string(c.what) + (tail.empty() ? "" : ", then a long line"));
      test::ChipBench wb(MakeChip("EE", 1, 0x100, 0x100));
      RecordingNotifier n;
      LoadRequest req;
      req.target = kTargetData;
      req.clear_mode = kClearFF;
      const LoadResult r = LoadText(wb, c.text + tail, req, n);
      EXPECT_EQ(r.message, c.message);
      EXPECT_EQ(n.messages.size(), c.message.empty() ? 0u : 1u);
      EXPECT_EQ(Bytes(wb.buffers.DataBuffer, 0x10, 4), c.first4);
    }
  }
}

// file_start drops the data below it and moves the rest to buffer_start.
TEST(IntelHexReader, FileStartAndBufferStart) {
  test::ChipBench wb(test::Eprom(0x200));
  RecordingNotifier n;
  LoadRequest req;
  req.file_start = 0x100;
  const std::string text = ":0400FE00AABBCCDDF0\n:02010200EEFF0E\n";
  EXPECT_EQ(LoadText(wb, text, req, n).status, LoadStatus::kOk);
  EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, 4), (std::vector<std::uint8_t>{0xCC, 0xDD, 0xEE, 0xFF}));
  EXPECT_EQ(wb.buffers.CodeBuffer[0x1FE], 0xFF);  // nothing at the file's own addresses

  req.file_start = 0;
  req.buffer_start = 0x1FE;  // end 0x104 + 0x1FE > 0x200
  EXPECT_EQ(LoadText(wb, text, req, n).message, "Out of Address of the device!");
  req.buffer_start = 0x200;
  EXPECT_EQ(LoadText(wb, text, req, n).status, LoadStatus::kStartOutOfSize);
  EXPECT_EQ(n.messages.back(), "Start address out of memory size!");
}

// A record at the top of the 4 GiB space ends past it: refused, not wrapped to 0.
TEST(IntelHexReader, AddressPastFourGiBDoesNotWrap) {
  test::ChipBench wb(test::Eprom(0x100));
  RecordingNotifier n;
  const std::string text = ":02000004FFFFFC\n:10FFF800000102030405060708090A0B0C0D0E0F81\n";
  EXPECT_EQ(LoadText(wb, text, {}, n).message, "Out of Address of the device!");
  EXPECT_EQ(wb.buffers.CodeBuffer[0], 0xFF);
  // Same through "All  Memory" of a 14-bit PIC (its code branch checks address + count).
  test::ChipBench pic(test::Pic628());
  LoadRequest all;
  all.target = kTargetAll;
  EXPECT_EQ(LoadText(pic, text, all, n).message, "Out of Address of the device!");
  EXPECT_EQ(pic.buffers.CodeBuffer[0], 0xFF);
}

TEST(IntelHexReader, CodeProgressAdvances1600Every100Lines) {
  test::ChipBench wb(test::Eprom(0x10000));
  std::vector<std::uint8_t> image(0x1000, 0x5A);
  const std::string text = HexText(image, 0);  // 256 data lines + 2
  MemorySource in({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  std::vector<std::uint32_t> seen;
  LoadRequest req;
  req.format = kFormatHex;
  RecordingNotifier n;
  LoadFrom(wb, req, &in, n, [&seen](std::uint32_t p) { seen.push_back(p); });
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1600, 3200}));
}

// A source that hands the file over in small uneven pieces, so that lines
// run across every possible read boundary.
class TrickleSource final : public InputSource {
 public:
  explicit TrickleSource(std::string_view text) : text_(text) {}
  std::size_t Read(std::uint8_t* out, std::size_t n) override {
    const std::size_t take = std::min({n, text_.size() - pos_, 1 + (pos_ * 7) % 13});
    std::memcpy(out, text_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  void Seek(std::uint64_t position) override { pos_ = std::min<std::size_t>(position, text_.size()); }
  std::uint64_t Length() const override { return text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

TEST(IntelHexReader, LinesAcrossReadBoundariesAndOverlongLines) {
  std::vector<std::uint8_t> image(0x900);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 11);
  // An overlong line (ignored: it does not start with ':'), and a record line
  // with trailing junk beyond what a record can use.
  const std::string text =
      std::string(300, ';') + "\n" + HexText(image, 0).insert(17 + 43, std::string(200, 'x'));
  test::ChipBench wb(test::Eprom(0x1000));
  TrickleSource in(text);
  RecordingNotifier n;
  LoadRequest req;
  req.format = kFormatHex;
  ASSERT_EQ(LoadFrom(wb, req, &in, n).status, LoadStatus::kOk) << (n.messages.empty() ? "" : n.messages[0]);
  EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, image.size()), image);
}

// A record whose trailing junk runs over the reader's 1 MiB chunk: the rest of
// that line is passed over in the next chunk, even where it looks like a
// record, and the line after it loads.
TEST(IntelHexReader, JunkAfterARecordAcrossAChunk) {
  const std::size_t chunk = 1 << 20;
  std::string text = ";" + std::string(chunk - 300, '-') + "\n";
  text += ":0400100001020304E2";
  text.resize(chunk, 'x');
  text += ":0400100009090909C8\n";  // still the line above: never a record
  text += ":0400140005060708CE\n:00000001FF\n";
  test::ChipBench wb(MakeChip("EE", 1, 0x100, 0x100));
  RecordingNotifier n;
  LoadRequest req;
  req.target = kTargetData;
  ASSERT_EQ(LoadText(wb, text, req, n).status, LoadStatus::kOk) << (n.messages.empty() ? "" : n.messages[0]);
  EXPECT_EQ(Bytes(wb.buffers.DataBuffer, 0x10, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(IntelHexWriter, RecordsAndExtendedAddresses) {
  std::vector<std::uint8_t> twenty(20);
  std::iota(twenty.begin(), twenty.end(), 0);
  EXPECT_EQ(HexText(twenty, 0),
            ":020000040000FA\r\n"
            ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
            ":0400100010111213A6\r\n"
            ":00000001FF\r\n");
  EXPECT_EQ(HexText({}, 0), ":00000001FF\r\n");

  const std::string big = HexText(std::vector<std::uint8_t>(0x20000, 0xFF), 0);
  EXPECT_NE(big.find(":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF11\r\n:020000040001F9\r\n:10000000FF"),
            std::string::npos);

  // A block not starting on 64 KiB writes no extended record; word blocks pad with 00.
  std::string words;
  {
    HexTextWriter w([&words](std::string_view t) {
      words.append(t);
      return true;
    });
    const std::uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    w.WriteHexWordBlock(data, 0x4200);
  }
  EXPECT_EQ(words, ":10420000010002000300040005000600070008008A\r\n");  // the ninth byte is not written
}

TEST(IntelHexRoundTrip, BinaryToHexToBinary) {
  for (std::uint32_t size : {0u, 20u, 0x20000u}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> image(size);
    for (std::uint32_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    const std::string text = HexText(image, 0);
    test::ChipBench wb(test::Eprom(0x20000));
    RecordingNotifier n;
    ASSERT_EQ(LoadText(wb, text, {}, n).status, LoadStatus::kOk);
    EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, size), image);
    EXPECT_EQ(wb.buffers.CodeBuffer[size == 0x20000 ? 0 : size], size == 0x20000 ? image[0] : 0xFF);
  }
}

// One record line with its checksum.
std::string Rec(std::uint8_t type, std::uint16_t offset, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> all{static_cast<std::uint8_t>(data.size()),
                                static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                                type};
  all.insert(all.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string line = ":";
  for (std::uint8_t b : all) {
    line += Format("%02X", b);
    sum += b;
  }
  return line + Format("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
}
std::string Upper(std::uint16_t upper) {
  return Rec(4, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}

LoadResult LoadAll(Workbench& wb, const std::string& text, RecordingNotifier& n) {
  LoadRequest all;
  all.target = kTargetAll;
  return LoadText(wb, text, all, n);
}

// PIC18: code, data EEPROM, configuration and user ID by the upper address
// word; an unknown upper word ends the load without a message.
TEST(AllMemory, Pic18Map) {
  test::ChipBench wb(test::Pic4550());
  RecordingNotifier n;
  const std::string text = Upper(0x30) + Rec(0, 0, {0x12, 0xAB}) + Upper(0xF0) + Rec(0, 0x10, {0xC0, 0xDE}) +
                           Upper(0x20) + Rec(0, 0, {0x77}) + Upper(0) + Rec(0, 2, {0xBE, 0xEF}) +
                           Upper(0x3F) + Rec(0, 0, {0x00}) + Upper(0) + Rec(0, 4, {0x11});
  EXPECT_EQ(LoadAll(wb, text, n).status, LoadStatus::kStopped);
  EXPECT_TRUE(n.messages.empty());
  EXPECT_EQ(wb.config_block.config()[0], 0x12);
  EXPECT_EQ(wb.config_block.config()[1], 0xAB);
  EXPECT_EQ(wb.buffers.DataBuffer[0x10], 0xC0);
  EXPECT_EQ(wb.config_block.user_id()[0], 0x77);
  EXPECT_EQ(wb.buffers.CodeBuffer[2], 0xBE);
  EXPECT_EQ(wb.buffers.CodeBuffer[4], 0xFF);  // after the stop

  // Past the data EEPROM (256 bytes) or the 32 configuration bytes.
  for (const std::string& bad : {Upper(0xF0) + Rec(0, 0xFF, {1, 2}), Upper(0x30) + Rec(0, 0x1F, {1, 2})}) {
    test::ChipBench fresh(test::Pic4550());
    EXPECT_EQ(LoadAll(fresh, bad, n).message, "Out of Address of the device!");
  }
}

// 14-bit PIC: configuration at 0x400E, user IDs at 0x4000, data EEPROM at
// 0x4200 as words, and the 14-bit masking of code words afterwards.
TEST(AllMemory, Pic14Map) {
  test::ChipBench wb(test::Pic628());
  RecordingNotifier n;
  const std::string text = Rec(0, 0, {0x34, 0xFF}) + Rec(0, 0x400E, {0x70, 0x3F}) +
                           Rec(0, 0x4000, {1, 0, 2, 0}) + Rec(0, 0x4200 + 2 * 126, {0xAA, 0, 0xBB, 0}) +
                           Rec(0, 0x10, {0x01, 0x20});
  EXPECT_EQ(LoadAll(wb, text, n).status, LoadStatus::kOk);
  EXPECT_EQ(wb.buffers.CodeBuffer[1], 0x3F);  // high byte 0xFF masked to 14 bits
  EXPECT_EQ(wb.buffers.CodeBuffer[0x10], 0x01);
  EXPECT_EQ(wb.config_block.ConfigWord(0), 0x3F70);
  EXPECT_EQ(wb.config_block.UserIdWord(1), 0x0002);
  EXPECT_EQ(wb.buffers.DataBuffer[126], 0xAA);
  EXPECT_EQ(wb.buffers.DataBuffer[127], 0xBB);

  for (const std::string& bad :
       {Rec(0, 0x4000, {0}) + Rec(0, 0x4012, {1, 2, 3}), Rec(0, 0x4000, {0}) + Rec(0, 0x4300, {1, 0, 2, 0}),
        Rec(0, 0x4000, {0}) + Rec(0, 0x0FFF, {1, 2})}) {
    test::ChipBench fresh(test::Pic628());
    EXPECT_EQ(LoadAll(fresh, bad, n).message, "Out of Address of the device!");
  }
}

// The word map allows one word past the data EEPROM; with a full 64 KiB
// EEPROM that word would land past the buffer, so it is dropped instead.
TEST(AllMemory, Pic14WordPastAFullDataBufferIsDropped) {
  test::ChipBench wb(MakeChip("PIC14BIG", 3, 0x1000, 0x10000, 0, config_kind::kPic14, 23));
  RecordingNotifier n;
  const std::string text = Rec(0, 0x4000, {0}) + Upper(0x0002) + Rec(0, 0x41FE, {0xAA, 0, 0xBB, 0});
  EXPECT_EQ(LoadAll(wb, text, n).status, LoadStatus::kOk);
  EXPECT_EQ(wb.buffers.DataBuffer[0xFFFF], 0xAA);
}

// 12-bit PIC with a reset-vector word (K = 2): user IDs right after code and
// data, the reset-vector word into config bytes 2-3, config word at 0x1FFE.
TEST(AllMemory, Pic12Map) {
  test::ChipBench wb(test::Pic10F200());
  RecordingNotifier n;
  const std::string text = Rec(0, 0x1FE, {0x25, 0x0C}) + Rec(0, 0x200, {0xA, 0, 0xB, 0}) +
                           Rec(0, 0x1FFE, {0xEB, 0x0F}) + Rec(0, 0, {0x25, 0xFF});
  EXPECT_EQ(LoadAll(wb, text, n).status, LoadStatus::kOk);
  EXPECT_EQ(wb.config_block.config()[2], 0x25);
  EXPECT_EQ(wb.config_block.config()[3], 0x0C);
  EXPECT_EQ(wb.config_block.user_id()[2], 0x0B);
  EXPECT_EQ(wb.config_block.ConfigWord(0), 0x0FEB);
  EXPECT_EQ(wb.buffers.CodeBuffer[1], 0x0F);  // masked to 12 bits
  EXPECT_EQ(wb.buffers.CodeBuffer[0x1FE], 0xFF);
  test::ChipBench fresh(test::Pic10F200());
  EXPECT_EQ(LoadAll(fresh, Rec(0, 0x1FFE, {1, 2, 3}), n).message, "Out of Address of the device!");
}

// PIC18 variant with the configuration right after the code (config_kind 133).
TEST(AllMemory, ConfigAfterCodeMap) {
  test::ChipBench wb(MakeChip("PIC18J", 3, 0x100, 0, 0, config_kind::kPic18Short, 1));
  RecordingNotifier n;
  EXPECT_EQ(LoadAll(wb, Rec(0, 0xFE, {1, 2}) + Rec(0, 0x102, {0xC1, 0xC2}), n).status, LoadStatus::kOk);
  EXPECT_EQ(wb.buffers.CodeBuffer[0xFF], 2);
  EXPECT_EQ(wb.config_block.config()[2], 0xC1);
  EXPECT_EQ(LoadAll(wb, Rec(0, 0x107, {1, 2}), n).message, "Out of Address of the device!");
}

// The image objcopy makes of a HEX file: an outside reading of the same
// records, from the lowest address on, gaps blank (0xFF) as in the buffer.
std::vector<std::uint8_t> ObjcopyImage(const std::filesystem::path& hex, const test::TempDir& dir) {
  const std::string bin = (dir / (hex.filename().string() + ".bin")).string();
  const std::string cmd =
      "objcopy -I ihex -O binary --gap-fill 0xFF " + hex.string() + " " + bin + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "objcopy (Debian binutils) is needed";
  const std::string text = test::ReadText(bin);
  return {text.begin(), text.end()};
}

// Files written by gpasm, avr-gcc and sdcc (all memory of the PICs, the AVR's
// flash and EEPROM files, sdcc's records out of address order) load where
// they belong. `dir` holds blink628.hex, usb4550.hex, tiny10.hex,
// blink328.hex, blink328.eep and count51.ihx.
void CheckToolchainFiles(const std::filesystem::path& dir) {
  RecordingNotifier n;
  test::TempDir scratch;
  {
    test::ChipBench wb(test::Pic628());
    LoadRequest req{dir / "blink628.hex", kFormatHex, kTargetAll};
    ASSERT_EQ(LoadFile(wb, req, n).status, LoadStatus::kOk);
    EXPECT_EQ(wb.config_block.ConfigWord(0), 0x3F70);
    EXPECT_EQ(wb.config_block.UserIdWord(3), 4);
    EXPECT_EQ(Bytes(wb.buffers.DataBuffer, 0, 6), (std::vector<std::uint8_t>{'B', 'R', 'E', 'N', 'V', 'O'}));
    EXPECT_EQ(wb.buffers.CodeBuffer[0], 0x05);
    EXPECT_EQ(wb.buffers.CodeBuffer[1], 0x28);
  }
  {
    test::ChipBench wb(test::Pic4550());
    LoadRequest req{dir / "usb4550.hex", kFormatHex, kTargetAll};
    ASSERT_EQ(LoadFile(wb, req, n).status, LoadStatus::kOk);
    EXPECT_EQ(wb.config_block.config()[0], 0x24);
    EXPECT_EQ(wb.config_block.config()[5], 0x81);
    EXPECT_EQ(wb.config_block.config()[13], 0x40);
    EXPECT_EQ(wb.config_block.user_id()[7], 0x88);
    EXPECT_EQ(Bytes(wb.buffers.DataBuffer, 0, 4), (std::vector<std::uint8_t>{'E', 'E', 'P', 'R'}));
    EXPECT_EQ(wb.buffers.CodeBuffer[0x100], 0x95);
  }
  {
    test::ChipBench wb(test::Pic10F200());
    LoadRequest req{dir / "tiny10.hex", kFormatHex, kTargetAll};
    ASSERT_EQ(LoadFile(wb, req, n).status, LoadStatus::kOk);
    EXPECT_EQ(wb.config_block.ConfigWord(0), 0x0FFB);
    EXPECT_EQ(wb.config_block.UserIdWord(3), 0x0D);
    EXPECT_EQ(wb.buffers.CodeBuffer[0], 0x25);
  }
  {
    test::ChipBench wb(test::Avr328());
    ASSERT_EQ(LoadFile(wb, {dir / "blink328.hex", kFormatHex, kTargetCode}, n).status, LoadStatus::kOk);
    EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, 4), (std::vector<std::uint8_t>{0x0C, 0x94, 0x34, 0x00}));
    const auto flash = ObjcopyImage(dir / "blink328.hex", scratch);
    EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, flash.size()), flash);
    ASSERT_EQ(LoadFile(wb, {dir / "blink328.eep", kFormatHex, kTargetData}, n).status, LoadStatus::kOk);
    EXPECT_EQ(wb.buffers.DataBuffer[0x10], 'M');
  }
  {
    test::ChipBench wb(MakeChip("AT89C52", 2, 0x2000));
    ASSERT_EQ(LoadFile(wb, {dir / "count51.ihx", kFormatHex, kTargetCode}, n).status, LoadStatus::kOk);
    EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, 3),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x06}));  // ljmp 0006h
    const auto image = ObjcopyImage(dir / "count51.ihx", scratch);
    ASSERT_GT(image.size(), 0x60u);
    EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, image.size()), image);
  }
  EXPECT_TRUE(n.messages.empty());
}

TEST(RealHexFiles, FirmwareOfTheToolchainsLoadsIntoTheRightAreas) {
  CheckToolchainFiles(BRENVO_FIRMWARE_DIR);
}

// The same checks over files somebody else built with these tools.
TEST(RealHexFiles, OutsideFilesLoadIntoTheRightAreas) {
  const std::filesystem::path dir = test::SharedTestData("hex");
  if (dir.empty()) GTEST_SKIP() << test::SharedTestDataMissing();
  CheckToolchainFiles(dir);
}

// srec_cat's 32-byte records and extended segment records.
TEST(RealHexFiles, SrecCatSegmentAndWideRecords) {
  test::TempDir dir;
  std::vector<std::uint8_t> image(0x18000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
  const std::string bin = (dir / "image.bin").string();
  test::WriteText(bin, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  for (const char* options : {"-obs=32", "-address-length=3"}) {
    SCOPED_TRACE(options);
    const std::string hex = (dir / "image.hex").string();
    const std::string cmd =
        "srec_cat " + bin + " -binary -o " + hex + " -intel " + options + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "srec_cat (Debian srecord) is needed";
    test::ChipBench wb(test::Eprom(0x20000));
    RecordingNotifier n;
    ASSERT_EQ(LoadFile(wb, {hex, kFormatHex, kTargetCode}, n).status, LoadStatus::kOk)
        << test::ReadText(hex).substr(0, 200);
    EXPECT_EQ(Bytes(wb.buffers.CodeBuffer, 0, image.size()), image);
  }
}

}  // namespace
}  // namespace brenvo
