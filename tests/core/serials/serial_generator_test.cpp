// GenerateSerial's four rules, each from a table of cases: the bytes at their
// addresses, the record text, the next current value and the marks; the
// refusals that keep a serial number out of the wrong place; and the user
// libraries (the shipped example, and fakes that lack an export, refuse or
// report nonsense).
#include "core/serials/serial_generator.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../support/fixed_time.h"
#include "../support/test_chips.h"
#include "core/serials/serial_record.h"
#include "core/serials/serial_texts.h"
#include "core/workbench.h"

namespace brenvo {
namespace {

using test::ChipBench;
using test::MakeChip;

// Runs the serial generator on an in-memory chip with a fixed clock, predictable random bytes and
// no waiting, so results can be compared with literal values. A test changes the serial settings,
// calls Generate, then reads the buffers, the marks, the record text and the current value, which
// the call may have advanced for the next chip. The tables that generate build a new bench for
// each row, so no row inherits bytes or marks from the one before. The library tests load real
// shared objects that stay loaded between chips; there LogSerial must follow Generate, because it
// tells the library whether that chip failed.
std::tm FixedClock() { return test::FixedTime(2026, 12, 16, 9, 5, 7); }

// Random bytes 00 01 02 ... 1F: word 0 is 0x03020100, word 3 0x0F0E0D0C.
void CountingRandom(std::span<std::uint8_t> bytes) {
  // The cast wraps after 0xFF, so a request for more than 256 bytes would start again at 00.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
}

// A byte chip with code, data and extra areas and the user-ID area.
SelectedChip AllAreas() {
  // Three different sizes (code 0x10000, data 0x200, extra 0x100) make a limit taken from the
  // wrong area show up in the range and mark checks.
  return MakeChip("TESTCHIP", 2, 0x10000, 0x200, 0x100, 0, 0,
                  chip_flags::kUserIdArea | chip_flags::kExtraArea);
}

// The clock, random source and sleep are replaced in the constructor, so a test that wants another
// source must assign it after construction and before Generate. The settings keep their defaults,
// which several tests rely on: increment mode, code area, length 8 and current value 0001.
struct Bench : ChipBench {
  explicit Bench(const SelectedChip& selected = AllAreas()) : ChipBench(selected) {
    serials.local_time = FixedClock;
    serials.random_fill = CountingRandom;
    serials.sleep = [](std::chrono::milliseconds) {};
  }
  bool Generate() {
    // The settings go in by reference and carry the next current value back out. The same out is
    // handed over on each call, so text from an earlier chip must be copied before generating
    // again.
    return GenerateSerial(settings.serial, chip, SerialBuffersOf(buffers, config_block), serials, 0, out);
  }
  std::span<std::uint8_t> Area(int area) {
    // The numbers are those of the area setting: 0 code, 1 data, 2 extra. Any other number reads
    // the user ID, so a bad area is not noticed here.
    switch (area) {
      case 0:
        return buffers.CodeBuffer.span();
      case 1:
        return buffers.DataBuffer.span();
      case 2:
        return buffers.ExtraBuffer.span();
      default:
        return config_block.user_id();
    }
  }
  std::vector<std::uint8_t> At(int area, std::uint32_t start, std::uint32_t length) {
    // subspan does not check its range, so start + length must lie inside the area. The copy into
    // a vector gives the EXPECT_EQ checks a type they can compare and print.
    auto a = Area(area).subspan(start, length);
    return {a.begin(), a.end()};
  }
  GeneratedSerial out;
};

// One byte per character and no terminating zero, so the result has exactly the length of the
// text.
std::vector<std::uint8_t> Ascii(std::string_view text) { return {text.begin(), text.end()}; }

// bytes must hold exactly length entries, because the whole range is compared. A nonzero high puts
// the least significant digits at the highest address; zero puts them at start.
struct IncrementCase {
  const char* name;
  std::uint8_t code, format, high;
  int area;
  std::int32_t length, start;
  const char* value;
  std::uint32_t step;
  std::vector<std::uint8_t> bytes;
  const char* next;
};

TEST(GenerateSerial, IncrementWritesTheValueAndAdvancesIt) {
  const std::uint8_t kHex = kSerialCodeHex, kAsc = kSerialCodeAscii, kH = kSerialFormatHex,
                     kD = kSerialFormatDecimal;
  // Hex code packs two digits into a byte and ASCII code stores one per byte, so length 4 holds 8
  // or 4 digits. Short values are padded with zeros: 12A at length 4 becomes 012A, stored
  // backwards as A210. The sum is cut to the digits that fit: 99990001 + 9999 = 100000000 keeps
  // eight digits, 00000000, and F + 1 = 10 at length 1 keeps 0. The length 32 row ends exactly at
  // the end of the code area, 0xFFE0 + 0x20 = 0x10000.
  const IncrementCase cases[] = {
      {"hex little-endian", kHex, kH, 0, 0, 4, 0x100, "0001", 1, {0x01, 0x00, 0x00, 0x00}, "2"},
      {"hex from high address", kHex, kH, 1, 0, 4, 0x100, "0001", 1, {0x00, 0x00, 0x00, 0x01}, "2"},
      {"ascii decimal, reading order", kAsc, kD, 1, 0, 6, 0, "99999", 1, Ascii("099999"), "100000"},
      {"ascii least significant first", kAsc, kH, 0, 1, 4, 0x10, "12A", 1, Ascii("A210"), "12B"},
      {"decimal carry into chunk 2",
       kHex,
       kD,
       0,
       0,
       8,
       0,
       "99999999",
       1,
       {0x99, 0x99, 0x99, 0x99, 0, 0, 0, 0},
       "100000000"},
      {"decimal carry through two chunks",
       kHex,
       kD,
       1,
       0,
       9,
       0,
       "9999999999999999",
       1,
       {0, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99},
       "10000000000000000"},
      {"decimal wraps at the length",
       kHex,
       kD,
       1,
       2,
       4,
       0,
       "99990001",
       9999,
       {0x99, 0x99, 0x00, 0x01},
       "00000000"},
      {"hex carry at 32 bits", kHex, kH, 1, 0, 5, 0, "FFFFFFFF", 1, {0, 0xFF, 0xFF, 0xFF, 0xFF}, "100000000"},
      {"odd-length hex: first digit alone", kHex, kH, 1, 0, 3, 0, "ABCDE", 1, {0x0A, 0xBC, 0xDE}, "ABCDF"},
      {"lower-case hex digits", kHex, kH, 1, 0, 2, 0, "abc", 1, {0x0A, 0xBC}, "ABD"},
      {"length 1 keeps one character", kAsc, kH, 0, 0, 1, 0, "F", 1, Ascii("F"), "0"},
      {"length 32", kAsc, kH, 1, 0, 32, 0xFFE0, "1", 0x10, Ascii(std::string(31, '0') + "1"), "11"},
      {"USERID area", kAsc, kD, 0, 3, 4, 4, "12", 1, Ascii("2100"), "13"},
  };
  for (const IncrementCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    SerialSettings& s = b.settings.serial;
    s.code = c.code;
    s.increment_format = c.format;
    s.from_high_address = c.high;
    s.area = static_cast<std::uint8_t>(c.area);
    s.length = c.length;
    s.start_address = c.start;
    s.step = c.step;
    ASSERT_TRUE(s.SetCurrentValue(c.value));
    ASSERT_TRUE(b.Generate()) << b.out.error;
    const auto start = static_cast<std::uint32_t>(c.start);
    EXPECT_EQ(b.At(c.area, start, static_cast<std::uint32_t>(c.length)), c.bytes);
    // The record text is the value as it was entered, without padding or a change of case: abc is
    // recorded as abc although the next value comes back as ABD.
    EXPECT_EQ(b.out.text, c.value);
    EXPECT_EQ(s.CurrentValue(), c.next);
    EXPECT_EQ(b.out.area, c.area);
    EXPECT_EQ(b.out.address, start);
  }
}

TEST(GenerateSerial, MarksOnlyTheSerialBytes) {
  Bench b;
  // Marks are set everywhere first, so a zero afterwards proves that the generator cleared the
  // mark and not that it was zero from the start.
  std::fill_n(b.buffers.CodeMarks.data(), 0x10000, kMarkChanged);
  std::fill_n(b.buffers.DataMarks.data(), 0x200, kMarkChanged);
  std::fill_n(b.buffers.ExtraMarks.data(), 0x100, kMarkChanged);
  b.buffers.DataMarks[0x200] = 7;  // past the in-use size: not the generator's
  b.settings.serial.start_address = 0x20;
  ASSERT_TRUE(b.Generate());
  for (std::uint32_t i = 0; i < 0x10000; ++i) {
    // ASSERT stops at the first wrong mark instead of reporting up to 65536 of them. The default
    // length of 8 gives the marked range 0x20 to 0x27.
    ASSERT_EQ(b.buffers.CodeMarks[i], i >= 0x20 && i < 0x28 ? kSerialMark : 0) << i;
  }
  EXPECT_TRUE(std::all_of(b.buffers.DataMarks.data(), b.buffers.DataMarks.data() + 0x200,
                          [](auto m) { return m == 0; }));
  EXPECT_EQ(b.buffers.DataMarks[0x200], 7);
  EXPECT_TRUE(std::all_of(b.buffers.ExtraMarks.data(), b.buffers.ExtraMarks.data() + 0x100,
                          [](auto m) { return m == 0; }));
  // The user ID has no marks; the code marks are cleared all the same.
  b.settings.serial.area = kSerialAreaUserId;
  // Eight bytes fit the user ID from address 0; a start of 0x20 would be refused as out of range.
  // The previous call left marks at 0x20 in the code area, and this call has to remove them.
  b.settings.serial.start_address = 0;
  ASSERT_TRUE(b.Generate());
  EXPECT_TRUE(std::all_of(b.buffers.CodeMarks.data(), b.buffers.CodeMarks.data() + 0x10000,
                          [](auto m) { return m == 0; }));
}

// text is the full record text, while written counts the characters that reach the buffer, which
// is the smaller of the text's length and the length setting.
struct DateCase {
  const char* name;
  std::uint8_t format;
  std::int32_t length;
  const char* value;
  const char* text;
  std::size_t written;
  const char* next;
};

TEST(GenerateSerial, DateAndTimeFormats) {
  // Format 1 puts a five-digit counter after the date, 11 + 5 = 16 characters; format 2 puts eight
  // digits after the minutes, 16 + 8 = 24. Format 3 appends random words 0 and 1, 03020100 and
  // 07060504, and like format 0 leaves the current value alone. In the last row 10 bytes hold just
  // the date, yet the record text stays whole and the counter still advances from 1 to 2.
  const DateCase cases[] = {
      {"format 0", 0, 16, "77", "2026-12-16 09:05", 16, "77"},
      {"format 1 counter", 1, 16, "123", "2026-12-16 00123", 16, "124"},
      {"format 2 counter", 2, 24, "12345678", "2026-12-16 09:0512345678", 24, "12345679"},
      {"format 2 wraps", 2, 24, "99999999", "2026-12-16 09:0599999999", 24, "00000000"},
      {"format 3 random tail", 3, 32, "5", "2026-12-16 09:050302010007060504", 32, "5"},
      {"a length past the text writes the text", 0, 20, "1", "2026-12-16 09:05", 16, "1"},
      {"a shorter length cuts the text", 2, 10, "1", "2026-12-16 09:0500000001", 10, "2"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    SerialSettings& s = b.settings.serial;
    s.mode = kSerialModeDateTime;
    s.date_format = c.format;
    s.length = c.length;
    s.start_address = 0x40;
    ASSERT_TRUE(s.SetCurrentValue(c.value));
    ASSERT_TRUE(b.Generate()) << b.out.error;
    EXPECT_EQ(b.out.text, c.text);
    // Takes the first written characters, then pads to the length setting. With length 20 and 16
    // characters of text, the last four bytes must still be FF.
    std::vector<std::uint8_t> expected(c.text, c.text + c.written);
    expected.resize(static_cast<std::size_t>(c.length), 0xFF);  // untouched blank bytes
    EXPECT_EQ(b.At(0, 0x40, static_cast<std::uint32_t>(c.length)), expected);
    // Checks both sides of the boundary: the last written byte is marked and the next is not, even
    // when that next byte still lies within the length setting.
    EXPECT_EQ(b.buffers.CodeMarks[0x40 + c.written - 1], kSerialMark);
    EXPECT_EQ(b.buffers.CodeMarks[0x40 + c.written], 0);
    EXPECT_EQ(s.CurrentValue(), c.next);
  }
}

TEST(GenerateSerial, RandomDrawsFromTheSystemSource) {
  Bench b;
  SerialSettings& s = b.settings.serial;
  s.mode = kSerialModeRandom;
  s.code = kSerialCodeAscii;
  s.length = 32;
  ASSERT_TRUE(b.Generate());
  // ASCII code prints the random words from the last to the first, so word 3 (0F0E0D0C) leads and
  // word 0 (03020100) ends the text.
  EXPECT_EQ(b.out.text, "0F0E0D0C0B0A09080706050403020100");
  EXPECT_EQ(b.At(0, 0, 32), Ascii(b.out.text));
  s.code = kSerialCodeHex;
  s.length = 5;
  ASSERT_TRUE(b.Generate());
  // Hex code stores the random bytes in the order drawn and records two digits for each, so five
  // bytes give ten characters.
  EXPECT_EQ(b.out.text, "0001020304");
  EXPECT_EQ(b.At(0, 0, 5), (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(s.CurrentValue(), "0001");

  // The real source: two chips in the same millisecond differ.
  Bench real;
  // Replaces the counting source set by the Bench constructor, which would give the same number
  // twice.
  real.serials.random_fill = FillFromSystemRandom;
  real.settings.serial.mode = kSerialModeRandom;
  real.settings.serial.length = 16;
  ASSERT_TRUE(real.Generate());
  const std::string first = real.out.text;
  ASSERT_TRUE(real.Generate());
  EXPECT_NE(real.out.text, first);
}

TEST(GenerateSerial, RefusesWhatWouldMisplaceASerial) {
  // change is a plain function pointer, so the lambdas in the table cannot capture anything. The
  // comma operator lets one lambda set several fields.
  struct Case {
    const char* name;
    void (*change)(SerialSettings&);
    const char* message;
  };
  // The default length of 8 from 0xFFF9 ends at 0x10001, one byte too far. Area 4 in library mode
  // names no library file and still reports the format error, so the area is checked before the
  // file name.
  const Case cases[] = {
      {"area 4", [](SerialSettings& s) { s.area = 4; }, "Format Error!"},
      {"area 4 in library mode", [](SerialSettings& s) { s.area = 4, s.mode = 3; }, "Format Error!"},
      {"mode 4", [](SerialSettings& s) { s.mode = 4; }, "Format Error!"},
      {"length 0", [](SerialSettings& s) { s.length = 0; },
       "Restrict the length of the maximum value is 32 bytes !"},
      {"length 33", [](SerialSettings& s) { s.length = 33; },
       "Restrict the length of the maximum value is 32 bytes !"},
      {"past the code", [](SerialSettings& s) { s.start_address = 0xFFF9; },
       "Serials  addresses over storage size!\nPlease reset  start address or serails length."},
      {"negative start", [](SerialSettings& s) { s.start_address = -1; },
       "Serials  addresses over storage size!\nPlease reset  start address or serails length."},
      {"user ID 4 + 5", [](SerialSettings& s) { s.area = 3, s.start_address = 4, s.length = 5; },
       "Serials  addresses over storage size!\nPlease reset  start address or serails length."},
      {"date format 4", [](SerialSettings& s) { s.mode = 1, s.date_format = 4; }, "Time Format Error!"},
      {"no library chosen", [](SerialSettings& s) { s.mode = 3; },
       "Choose a serial-number library file first."},
      {"a library path", [](SerialSettings& s) { s.mode = 3, s.SetLibraryFile("../../lib/evil.so"); },
       "A serial-number library is named by its file name inside the serialnumber folder, without a path: "
       "../../lib/evil.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    c.change(b.settings.serial);
    // Taken after the change and before the call, so the comparison shows that a refusal leaves
    // the settings, the current value included, as they were.
    const SerialSettings before = b.settings.serial;
    EXPECT_FALSE(b.Generate());
    EXPECT_EQ(b.out.error, c.message);
    EXPECT_EQ(b.settings.serial, before);
    // This is the first byte the row past the code would have written; FF means it is still blank.
    EXPECT_EQ(b.buffers.CodeBuffer[0xFFF9], 0xFF);
  }
}

// ---------------------------------------------------------------- user libraries

std::filesystem::path Fakes() { return BRENVO_SERIAL_FAKES; }
// The folder comes from a macro that the build has to define, as does the one for the fakes.
std::filesystem::path Examples() { return BRENVO_SERIAL_EXAMPLES; }

bool StillLoaded(const std::filesystem::path& path) {
  // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle counts
  // as one more reference, so it is closed again; otherwise asking would itself keep the library
  // loaded.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

// The chip has 256 code bytes, no data area and 0x40 extra bytes. The empty temporary folder is
// searched before the given one, and also serves as a place for a test's own files.
struct LibraryBench : Bench {
  LibraryBench(const char* name, std::filesystem::path dir)
      : Bench(MakeChip("AT24C02", 2, 256, 0, 0x40, 0, 0, chip_flags::kExtraArea)) {
    serials.library_dirs = {user_dir.path(), std::move(dir)};
    settings.serial.mode = kSerialModeLibrary;
    settings.serial.SetLibraryFile(name);
  }
  test::TempDir user_dir;
};

TEST(SerialLibrary, ExampleWritesAMacAddressAndGivesAFailedOneBack) {
  LibraryBench b("macserial.so", Examples());
  // Six digits are enough to start: the library answers with the address 02-00-00-00-00-01, and
  // from then on the current value has twelve digits.
  b.settings.serial.SetCurrentValue("000001");
  ASSERT_TRUE(b.Generate()) << b.out.error;
  EXPECT_EQ(b.At(0, 0xF9, 7), (std::vector<std::uint8_t>{0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(b.out.text, "MAC 02-00-00-00-00-01 check A");
  EXPECT_EQ(b.settings.serial.CurrentValue(), "020000000002");
  // The address comes first in the list although the check byte lies below it, and the reported
  // address 0xFA is taken from that first region. Together they cover 0xF9 to 0xFF, the end of the
  // chip.
  EXPECT_EQ(b.out.regions, (std::vector<SerialRegion>{{0, 0xFA, 6}, {0, 0xF9, 1}}));
  EXPECT_EQ(b.out.area, 0);
  EXPECT_EQ(b.out.address, 0xFAu);
  for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(b.buffers.CodeMarks[i], i >= 0xF9 ? kSerialMark : 0) << i;

  // The chip failed: EndProgAccess(1) gives its address to the next chip.
  ASSERT_TRUE(LogSerial(b.settings.serial, b.serials, b.out.text, true));
  ASSERT_TRUE(b.Generate());
  EXPECT_EQ(b.out.text, "MAC 02-00-00-00-00-01 check A");
  // A chip that passed uses up its address, so the next Generate moves on to 02 and leaves 03 as
  // the current value.
  ASSERT_TRUE(LogSerial(b.settings.serial, b.serials, b.out.text, false));
  ASSERT_TRUE(b.Generate());
  EXPECT_EQ(b.out.text, "MAC 02-00-00-00-00-02 check 8");
  EXPECT_EQ(b.settings.serial.CurrentValue(), "020000000003");

  const auto info = b.serials.library->GetInfo();
  EXPECT_EQ(info.chip_name, "24C02");
  EXPECT_EQ(info.lines.size(), 6u);
  // A copy is kept because the library object is gone after the reset, and the path is still
  // needed to ask whether the file was unloaded.
  const auto path = b.serials.library->path();
  EXPECT_TRUE(StillLoaded(path));
  b.serials.library.reset();
  EXPECT_FALSE(StillLoaded(path));
}

TEST(SerialLibrary, UserFolderComesFirstAndOnlySharedObjectsAreListed) {
  test::TempDir user, installed;
  // The fake takes the example's file name, so the chip name FAKE tells which of the two files was
  // really loaded.
  std::filesystem::copy_file(Fakes() / "fake_serial_good.so", user / "macserial.so");
  std::filesystem::create_directory(installed / "folder.so");
  test::WriteText(installed / "notes.txt", "x");
  std::filesystem::copy_file(Examples() / "macserial.so", installed / "macserial.so");
  std::filesystem::copy_file(Examples() / "macserial.so", installed / "other.so");
  // A name present in both folders is listed once. The directory folder.so is left out in spite of
  // its ending, and so is the text file.
  EXPECT_EQ(ListSerialLibraries({user.path(), installed.path()}),
            (std::vector<std::string>{"macserial.so", "other.so"}));
  std::string error;
  auto library = SerialLibrary::Load({user.path(), installed.path()}, "macserial.so", 0, error);
  ASSERT_NE(library, nullptr) << error;
  EXPECT_EQ(library->path(), user / "macserial.so");
  EXPECT_EQ(library->GetInfo().chip_name, "FAKE");
}

TEST(SerialLibrary, RefusedWithoutEveryExportOrOutsideTheFolders) {
  struct Case {
    const char* name;
    const char* message;
  };
  // The name itself is checked too: two dots are refused without any slash, and a backslash counts
  // as a path separator although Linux allows it in file names.
  const Case cases[] = {
      {"fake_serial_no_end_access.so",
       "The serial-number library fake_serial_no_end_access.so cannot be used: it does "
       "not export EndProgAccess"},
      {"missing.so", "The serial-number library file was not found: missing.so"},
      {"/usr/lib/x.so",
       "A serial-number library is named by its file name inside the serialnumber folder, without a "
       "path: /usr/lib/x.so"},
      {"..",
       "A serial-number library is named by its file name inside the serialnumber folder, without a path: "
       ".."},
      {"sub\\x.so",
       "A serial-number library is named by its file name inside the serialnumber folder, without a "
       "path: sub\\x.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(SerialLibrary::Load({Fakes()}, c.name, 0, error), nullptr);
    EXPECT_EQ(error, c.message);
  }
  // A library has to be opened before its exports can be looked up, so a refusal must also close
  // it again.
  EXPECT_FALSE(StillLoaded(Fakes() / "fake_serial_no_end_access.so"));
  std::string error;
  // The language flag 1 selects the Chinese message; the rows above pass 0 for English.
  SerialLibrary::Load({Fakes()}, "missing.so", 1, error);
  EXPECT_EQ(error, "找不到序列号用户库文件：missing.so");
}

TEST(SerialLibrary, NonsenseFromALibraryStaysInsideTheBuffers) {
  LibraryBench b("fake_serial_wild.so", Fakes());
  // The fake copies this byte to code address 0, which is how the test sees that the calibration
  // block was passed on.
  b.config_block.rc_calib()[0] = 0x5A;
  ASSERT_TRUE(b.Generate()) << b.out.error;
  EXPECT_EQ(b.buffers.CodeBuffer[0], 0x5A);  // the calibration block reached the library
  // An overlong answer is cut, not refused: the record text ends at 512 characters and the current
  // value at 129.
  EXPECT_EQ(b.out.text, std::string(512, 'T'));
  EXPECT_EQ(b.settings.serial.CurrentValue(), std::string(129, 'V'));
  // Ten regions at most, only areas 0-2, marks only inside the in-use sizes.
  EXPECT_LE(b.out.regions.size(), 10u);
  for (const SerialRegion& r : b.out.regions) EXPECT_LE(r.area, 2);
  // The first mark past each in-use size, 256 for code and 0x40 for extra, must stay clear, while
  // the last one inside the extra area, 0x3F, is set.
  EXPECT_EQ(b.buffers.CodeMarks[256], 0);
  EXPECT_EQ(b.buffers.ExtraMarks[0x40], 0);
  EXPECT_EQ(b.buffers.ExtraMarks[0x3F], kSerialMark);
}

TEST(SerialLibrary, ANullAnswerFailsAndLogSerialEndsTheChip) {
  LibraryBench refuses("fake_serial_refuses.so", Fakes());
  EXPECT_FALSE(refuses.Generate());
  EXPECT_EQ(refuses.out.error, "The serial-number library fake_serial_refuses.so gave no serial number.");
  // The call fails without touching the current value, so the default 0001 is still there for
  // another try.
  EXPECT_EQ(refuses.settings.serial.CurrentValue(), "0001");

  LibraryBench good("fake_serial_good.so", Fakes());
  ASSERT_TRUE(good.Generate());
  EXPECT_EQ(good.out.text, "FAKE-1");
  EXPECT_EQ(good.settings.serial.CurrentValue(), "NEXT");
  // Opens the copy the bench has already loaded, so the counters read here are the same ones
  // LogSerial changes. The handle stays open to the end because both pointers lead into the
  // library.
  void* handle = ::dlopen((Fakes() / "fake_serial_good.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  const int* end_calls = static_cast<const int*>(::dlsym(handle, "end_calls"));
  const int* last_failed = static_cast<const int*>(::dlsym(handle, "last_failed"));
  ASSERT_TRUE(end_calls && last_failed);
  // The count is compared with this starting value, so the test does not depend on how often the
  // function ran before.
  const int calls = *end_calls;
  // No record file: EndProgAccess still follows each chip.
  EXPECT_TRUE(LogSerial(good.settings.serial, good.serials, good.out.text, true));
  EXPECT_EQ(*end_calls, calls + 1);
  EXPECT_EQ(*last_failed, 1);
  // A record file that cannot be opened: the line is lost and EndProgAccess is not called.
  good.settings.serial.SetRecordFile((good.user_dir / "no-such-folder" / "r.txt").string());
  EXPECT_FALSE(LogSerial(good.settings.serial, good.serials, good.out.text, false));
  EXPECT_EQ(*end_calls, calls + 1);
  ::dlclose(handle);
}

}  // namespace
}  // namespace brenvo
