// JEDEC fuse maps: the reader's state machine field by field, the writer's
// rows and checksums, and galette's files read, written and read back.
#include <gtest/gtest.h>

#include "../support/test_chips.h"
#include "core/files/file_save.h"
#include "core/files/jedec.h"

namespace brenvo {
namespace {

std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct ReadCase {
  const char* what;
  std::string text;
  std::size_t consumed;  // npos: the whole text
  int protect;           // -1 unchanged
};

TEST(JedecReader, Transitions) {
  const std::size_t all = std::string::npos;
  const ReadCase cases[] = {
      {"default then list", "*F1*L00010 0000*", all, -1},
      {"blank before the fuse number", "*L 10 1*", 2, -1},
      {"Q fields pass", "*QF2194* *QP20* *QP 20 *", all, -1},
      {"Q field, bad digit", "*QP2x*", 4, -1},
      {"Q field, other letter", "*QX*", all, -1},
      {"checksum any value", "*C1A2B\r\n*", all, -1},
      {"checksum bad digit", "*C12G4*", 4, -1},
      {"notes skipped", "*N note* *V0001 C0 * *X1*", all, -1},
      {"security set", "*G0*", all, 1},
      {"security cleared", "*G1*", all, 0},
      {"security empty", "*G*", all, -1},
      {"security bad", "*G2*", 2, -1},
      {"default bad", "*FX*", 2, -1},
      {"fuse data bad", "*L0 0120*", 6, -1},
      {"fuse number bad", "*L0x 1*", 3, -1},
      {"list past the map", "*L00030 00001*", 10, -1},
      {"number past the map", "*L99999999999 1*", 14, -1},
      {"list over lines", "*L00000 10\r\n01*", all, -1},
      {"text before the first field", "\x02 design notes\r\n*F0*", all, -1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> fuses(32, 7);
    bool protect = false;
    bool protect_seen = true;
    // Run twice to see whether the field changed the flag at all.
    for (bool start : {false, true}) {
      protect = start;
      const std::size_t n = ReadJedec(AsBytes(c.text), fuses.data(), 32, protect);
      EXPECT_EQ(n, c.consumed == std::string::npos ? c.text.size() : c.consumed);
      if (c.protect == -1) {
        protect_seen = protect_seen && protect == start;
      } else {
        EXPECT_EQ(protect, c.protect == 1);
      }
    }
    if (c.protect == -1) {
      EXPECT_TRUE(protect_seen);
    }
  }
  std::vector<std::uint8_t> fuses(32, 7);
  bool protect = false;
  ReadJedec(AsBytes("*F1*L00010 0000*"), fuses.data(), 32, protect);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(fuses[i], i >= 10 && i <= 13 ? 0 : 1) << i;
}

std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 16;
  t.tm_hour = 9;
  t.tm_min = 5;
  return t;
}

TEST(JedecWriter, AllZeroMapWritesOnlyTheShortLastRow) {
  const SelectedChip chip = test::Gal16V8();
  std::vector<std::uint8_t> fuses(2194, 0);
  const std::string text = JedecText(chip, fuses, FixedTime());
  std::string body =
      "\r\nDevice    :    GAL16V8\r\nCreated By:    https://www.brenvo.com\r\nDate      :    2026-12-16 09:05\r\n"
      "*QP20\r\n*QF2194\r\n*G0\r\n*F0\r\n*L02176 000000000000000000\r\n*C0000\r\n";
  unsigned sum = 3;
  for (char c : body) sum += static_cast<std::uint8_t>(c);
  EXPECT_EQ(text, "\x02" + body + "*\x03" + Format("%.4X", sum & 0xFFFF) + "\r\n");

  // One fuse set in row 1: that row is written, and the checksum counts it as bit 1 of byte 4.
  fuses[33] = 1;
  const std::string one = JedecText(chip, fuses, FixedTime());
  EXPECT_NE(one.find("*L00032 01000000000000000000000000000000\r\n"), std::string::npos);
  EXPECT_NE(one.find("*C0002\r\n"), std::string::npos);
  EXPECT_EQ(one.find("*L00000"), std::string::npos);
}

// Every file of `dir` is read to its end (GAL16V8, GAL20V8, GAL22V10 and
// GAL20RA10 maps by their name's prefix, the feature files GAL16V8 maps);
// writing the map and reading it back gives the same map with the
// protect-chip option ticked. Returns the number of files read.
int ReadWriteAndReadBack(const std::filesystem::path& dir) {
  struct Device {
    const char* prefix;
    std::uint32_t fuses;
    std::uint8_t variant;
  };
  const Device devices[] = {{"GAL16V8", 2194, 1}, {"GAL20V8", 2706, 4}, {"GAL22V10", 5892, 8},
                            {"GAL20RA10", 3274, 6}};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".jed") continue;
    const std::string name = entry.path().filename().string();
    const Device* device = &devices[0];  // the feature test files are GAL16V8 maps
    for (const Device& d : devices) {
      if (name.rfind(std::string(d.prefix) + "_", 0) == 0) device = &d;
    }
    SCOPED_TRACE(name);
    const std::string text = test::ReadText(entry.path());
    std::vector<std::uint8_t> fuses(device->fuses, 9);
    bool protect = false;
    EXPECT_EQ(ReadJedec(AsBytes(text), fuses.data(), device->fuses, protect), text.size());
    EXPECT_TRUE(std::all_of(fuses.begin(), fuses.end(), [](std::uint8_t f) { return f <= 1; }));
    // A hand-written map says beside it which fuses it sets.
    std::filesystem::path expected = entry.path();
    expected.replace_extension(".fuses");
    if (std::filesystem::exists(expected)) {
      std::string want = test::ReadText(expected);
      want.resize(device->fuses);
      std::string got;
      for (std::uint8_t f : fuses) got += static_cast<char>('0' + f);
      EXPECT_EQ(got, want);
    }

    SelectedChip chip = test::Gal16V8();
    chip.code_size = device->fuses;
    chip.variant = device->variant;
    const std::string written = JedecText(chip, fuses, FixedTime());
    std::vector<std::uint8_t> back(device->fuses, 9);
    bool back_protect = false;
    EXPECT_EQ(ReadJedec(AsBytes(written), back.data(), device->fuses, back_protect), written.size());
    EXPECT_EQ(back, fuses);
    EXPECT_TRUE(back_protect);
    ++files;
  }
  return files;
}

// Maps written by hand for each device: CR LF and LF lines, a field carried
// over two lines, notes, the security fuse set and cleared, a last partial
// row, with and without the STX/ETX frame.
TEST(JedecFiles, HandWrittenMapsReadAndRoundTrip) {
  EXPECT_EQ(ReadWriteAndReadBack(test::Fixture("jedec")), 4);
}

// The same over galette's files, an assembler somebody else wrote.
TEST(JedecFiles, GaletteFilesReadAndRoundTrip) {
  const std::filesystem::path dir = test::SharedTestData("jedec");
  if (dir.empty()) GTEST_SKIP() << test::SharedTestDataMissing();
  EXPECT_GE(ReadWriteAndReadBack(dir), 29);
}

// SaveFile writes the JEDEC text of the code area through the injected clock.
TEST(JedecFiles, SaveFileWritesTheFuseMap) {
  test::ChipBench wb(test::Gal16V8());
  std::fill_n(wb.buffers.CodeBuffer.data(), 2194, 0);
  wb.buffers.CodeBuffer[5] = 1;
  test::TempDir dir;
  std::string path = (dir / "gal").string();
  ASSERT_EQ(ResolveSavePath(wb.chip.protocol, kSaveFilterBin, path), kSaveJedec);
  EXPECT_EQ(path, (dir / "gal.jed").string());
  RecordingNotifier n;
  ASSERT_TRUE(SaveFile(wb, path, kSaveJedec, n, FixedTime));
  EXPECT_EQ(n.messages, std::vector<std::string>{"File has been saved to:" + path});
  EXPECT_EQ(test::ReadText(path), JedecText(wb.chip, {wb.buffers.CodeBuffer.data(), 2194}, FixedTime()));
}

}  // namespace
}  // namespace brenvo
