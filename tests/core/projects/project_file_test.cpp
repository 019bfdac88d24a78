// Project files: a file put together byte by byte from the layout table (not
// by our writer) opens with the right buffers, settings and header, in both
// formats, with its plain-text password; every refusal of the open with its
// exact text and what it leaves behind; the writer and reader agree on every
// field for a chip of each family; two saves differ only in the scrambling;
// a password is never in the file as text; writes keep symbolic links,
// write through FIFOs and never leave a half-written file, even when killed.
#include "core/projects/project_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/projects/project_password.h"
#include "project_support.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

// An independent CRC-32 (IEEE 802.3), bit by bit.
std::uint32_t RefCrc(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to,
                     std::uint32_t crc = 0xFFFFFFFF) {
  for (std::size_t i = from; i < to; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The password an older file keeps as text.
constexpr const char* kOldPassword = "Ab3dE7xQ";

// The bytes of a 27C512-sized project (2 KiB code, no data or extra area),
// laid out by hand: header with a plain-text password, serial block,
// a pad whose offset is beyond 1024, the chip block (new format only), the
// code with its first 1024 bytes scrambled, and the configuration block.
struct HandMade {
  static constexpr std::uint32_t kOffset = 0xFFFFFC10;  // 16 modulo 1024
  static constexpr std::uint8_t kKey = 0xA5;
  static std::uint8_t Pad(std::size_t k) { return static_cast<std::uint8_t>(k * 37 + 11); }
  static std::uint8_t Code(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + (i >> 8)); }
  static std::uint8_t Config(std::size_t i) { return static_cast<std::uint8_t>(255 - i); }
  static std::uint8_t Serial(std::size_t i) { return static_cast<std::uint8_t>(i ^ 0x3C); }

  static std::vector<std::uint8_t> Bytes(const SelectedChip& chip, bool new_format) {
    const std::size_t code_size = chip.code_size;
    std::vector<std::uint8_t> h(428, 0);
    Put32(h, 0, new_format ? 0xEFAC855A : 0xEFAC8550);
    Put32(h, 12, 1536);
    PutText(h, 16, "C:\\work\\batch.mpj");
    PutText(h, 80, "Batch 7");
    PutText(h, 144, "2023-04-05 06:07");
    PutText(h, 208, "2023-04-06 08:09");
    PutText(h, 272, "27C512");
    Put32(h, 336, 3);
    Put32(h, 340, 5);
    h[344] = 1;
    PutText(h, 345, kOldPassword);
    const std::uint8_t options[] = {1, 1, 0, 1, 0, 0, 1};
    std::copy(std::begin(options), std::end(options), h.begin() + 409);
    Put32(h, 416, 0x100);
    Put32(h, 420, 0x7FF);
    h[424] = 0x81;
    h[425] = 1;
    h[426] = 0;
    Put32(h, 4, ~RefCrc(h, 12, 428));
    std::vector<std::uint8_t> buffers;
    for (std::size_t i = 0; i < code_size; ++i) buffers.push_back(Code(i));
    for (std::size_t i = 0; i < 256; ++i) buffers.push_back(Config(i));
    Put32(h, 8, ~RefCrc(buffers, 0, buffers.size()));
    for (std::size_t i = 0; i < 416; ++i) h[12 + i] ^= Pad((i + kOffset) % 1024);
    for (std::size_t i = 0; i < std::min<std::size_t>(1024, code_size); ++i)
      buffers[i] ^= Pad((i + kOffset) % 1024);

    std::vector<std::uint8_t> file = h;
    for (std::size_t i = 0; i < 512; ++i) file.push_back(Serial(i));
    std::vector<std::uint8_t> pad_block(1032);
    Put32(pad_block, 0, kOffset);
    pad_block[4] = kKey;
    for (std::size_t k = 0; k < 1024; ++k) pad_block[5 + k] = Pad(k) ^ kKey;
    PutText(pad_block, 1029, "xyz");
    file.insert(file.end(), pad_block.begin(), pad_block.end());
    if (new_format) {
      const auto block = EncodeSelectedChip(chip);
      file.insert(file.end(), block.begin(), block.end());
    }
    file.insert(file.end(), buffers.begin(), buffers.end());
    return file;
  }
};

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  const std::string text = test::ReadText(path);
  return {text.begin(), text.end()};
}

class HandMadeFile : public ::testing::TestWithParam<bool> {};

TEST_P(HandMadeFile, OpensWithItsBuffersSettingsAndPlainPassword) {
  const bool new_format = GetParam();
  test::TempDir dir;
  test::ChipBench wb(test::Eprom(0x800));
  wb.settings.selected_mfc = 1;
  wb.settings.selected_chip = 2;
  WriteBytes(dir / "batch.mpj", HandMade::Bytes(wb.chip, new_format));
  RecordingNotifier notes;
  test::ScriptedProjectUi ui;
  ui.typed = {"ab3de7xq", "Ab3dE7x", "Ab3dE7xQ"};  // case and length count
  ASSERT_EQ(OpenProjectFile(wb, dir / "batch.mpj", ui, notes), ProjectOpenResult::kOpened)
      << ::testing::PrintToString(notes.messages);
  EXPECT_TRUE(notes.messages.empty());
  EXPECT_EQ(ui.dialog_messages, std::vector<std::string>(2, "Wrong password, please try again!"));

  for (std::size_t i = 0; i < 0x800; ++i) ASSERT_EQ(wb.buffers.CodeBuffer[i], HandMade::Code(i)) << i;
  for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(wb.config_block.bytes[i], HandMade::Config(i)) << i;
  // Decoded field by field, and every byte comes back when encoded again.
  const auto serial = EncodeSerialSettings(wb.settings.serial);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(serial[i], HandMade::Serial(i)) << i;
  EXPECT_EQ(wb.settings.serial.mode, HandMade::Serial(0));
  EXPECT_EQ(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));

  const ProjectHeader& h = wb.project.header;
  EXPECT_TRUE(wb.ProjectOpen);
  EXPECT_TRUE(wb.ProjectProtected);
  EXPECT_EQ(h.app_version(), 1536u);
  EXPECT_EQ(h.description(), "Batch 7");
  EXPECT_EQ(h.created(), "2023-04-05 06:07");
  EXPECT_EQ(h.modified(), "2023-04-06 08:09");
  EXPECT_EQ(h.chip_name(), "27C512");
  // The open records the current selection and where the file is now.
  EXPECT_EQ(h.mfc_index(), 1);
  EXPECT_EQ(h.chip_index(), 2);
  EXPECT_EQ(h.path(), (dir / "batch.mpj").string());
  EXPECT_EQ(wb.project.path, dir / "batch.mpj");
  ProjectViewOptions expected;
  expected.erase_before = expected.verify_after = expected.blank_check_before = expected.range_block = true;
  expected.block_start = 0x100;
  expected.block_end = 0x7FF;
  expected.interface_byte = 0x81;
  expected.unprotect_before = true;
  EXPECT_EQ(h.options(), expected);
  EXPECT_EQ(wb.InterfaceByte, 0x81);
  EXPECT_EQ(wb.project.pad.offset, HandMade::kOffset);
  EXPECT_EQ(PasswordFieldForm(h.password_field()), PasswordForm::kPlain);
}

INSTANTIATE_TEST_SUITE_P(Formats, HandMadeFile, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Current" : "Previous";
                         });

// Each refusal says exactly what the user reads and leaves the buffers as
// the table says: untouched before anything was loaded, cleared after.
TEST(ProjectOpen, RefusalsWithTheirTexts) {
  enum Leaves { kUntouched, kCleared };
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string message;
    Leaves leaves;
    SelectedChip open_with = test::Eprom(0x800);
  };
  const std::string crc_then_chip =
      "Check CRC Error!\nPlease select the correct chip type, then open the project again.";
  const Case cases[] = {
      {"not a project", [](auto& b) { Put32(b, 0, 0x12345678); }, "The project format error!", kUntouched},
      {"older version", [](auto& b) { Put32(b, 0, 0xEFAC8540); },
       "The project is for old APP version! Please remake.", kUntouched},
      {"three bytes", [](auto& b) { b.resize(3); }, "The project format error!", kUntouched},
      {"ends in the pad", [](auto& b) { b.resize(1500); }, "The project format error!", kUntouched},
      {"header byte changed", [](auto& b) { b[100] ^= 1; }, crc_then_chip, kUntouched},
      {"code byte changed", [](auto& b) { b[2076 + 1500] ^= 1; }, "Check CRC Error!", kCleared},
      {"scrambled code byte changed", [](auto& b) { b[2076 + 3] ^= 0x80; }, "Check CRC Error!", kCleared},
      {"configuration byte changed", [](auto& b) { b[b.size() - 1] ^= 1; }, "Check CRC Error!", kCleared},
      {"ends in the code", [](auto& b) { b.resize(2076 + 900); }, "File not found or error!", kCleared},
      {"another chip", [](auto&) {}, "Please Select Correct IC type:27C512", kCleared, test::Eprom(0x1000)},
      {"same name, other size", [](auto&) {}, "Please Select Correct IC type:27C512", kCleared,
       test::MakeChip("27C512", 2, 0x800, 0x100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<std::uint8_t> bytes = HandMade::Bytes(test::Eprom(0x800), true);
    c.damage(bytes);
    WriteBytes(dir / "p.mpj", bytes);
    test::ChipBench wb(c.open_with);
    test::FillBuffers(wb, 7);
    const auto before = test::Area(wb, kAreaCode);
    RecordingNotifier notes;
    test::ScriptedProjectUi ui;
    ui.typed = {kOldPassword};
    EXPECT_EQ(OpenProjectFile(wb, dir / "p.mpj", ui, notes), ProjectOpenResult::kFailed);
    EXPECT_EQ(notes.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(wb.ProjectOpen);
    const auto after = test::Area(wb, kAreaCode);
    if (c.leaves == kUntouched) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::uint8_t v) { return v == 0xFF; }));
    }
  }
}

TEST(ProjectOpen, FilesThatCannotBeReadSayWhy) {
  test::TempDir dir;
  fs::create_directory(dir / "folder.mpj");
  ASSERT_EQ(::mkfifo((dir / "fifo.mpj").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"missing.mpj", "File not found or error!\nNo such file or directory"},
      {"folder.mpj", "File not found or error!\nIs a directory"},
      {"fifo.mpj", "File not found or error!\nInvalid argument"},  // refused, never waited on
  };
  for (const auto& [name, message] : cases) {
    test::ChipBench wb(test::Eprom(0x800));
    RecordingNotifier notes;
    test::ScriptedProjectUi ui;
    EXPECT_EQ(OpenProjectFile(wb, dir / name, ui, notes), ProjectOpenResult::kFailed);
    EXPECT_EQ(notes.messages, std::vector<std::string>{message});
  }
}

// An at-sign suffix (a package variant) matches every chip whose name holds
// the part before it; the sizes must match as well.
TEST(ProjectChip, NameBeforeTheAtSignAndTheSizes) {
  struct Case {
    const char* saved;
    const char* current;
    std::uint32_t current_code;
    bool match;
  };
  const Case cases[] = {
      {"AT89C51@PLCC44", "AT89C51", 0x1000, true},
      {"AT89C51@PLCC44", "AT89C51@DIP40", 0x1000, true},
      {"AT89C51@PLCC44", "AT89C52", 0x1000, false},
      {"AT89C51", "AT89C51ED2", 0x1000, true},
      {"AT89C51", "AT89C51", 0x2000, false},
      {"A@B", "A@B", 0x1000, true},
      {"A@B", "A", 0x1000, false},
      {"X@", "X", 0x1000, false},
  };
  for (const Case& c : cases) {
    const SelectedChip saved = test::MakeChip(c.saved, 1, 0x1000);
    const SelectedChip current = test::MakeChip(c.current, 1, c.current_code);
    EXPECT_EQ(ChipMatchesProject(current, saved), c.match) << c.saved << " / " << c.current;
  }
  EXPECT_EQ(ProjectChipName("AT89C51@PLCC44"), "AT89C51");
  EXPECT_EQ(ProjectChipName("A@B"), "A@B");  // before position 2: kept whole
}

// Every field through our writer and reader, for a chip of each family.
TEST(ProjectRoundTrip, EveryFieldForEachFamily) {
  bool first = true;
  for (const test::FamilyChip& family : test::ChipsOfEachFamily()) {
    SCOPED_TRACE(family.family);
    // The password field travels like any other bytes; one hash is enough.
    const std::string password = first ? "pw" : "";
    first = false;
    test::TempDir dir;
    test::ChipBench wb(family.chip);
    test::FillBuffers(wb, 42);
    wb.settings.serial = test::SerialPattern(3);
    ProjectViewOptions options{true, false, true, false, true, true, true, 0x10, 0x3F, 0x80, true, true};
    ProjectHeader header =
        NewProjectHeader(wb, (dir / "p.mpj").string(), options, test::ClockAt(2024, 2, 29, 23, 59));
    header.set_description("十进制 batch");
    header.set_protection(true);
    StorePassword(header.password_field(), password);
    const ProjectHeader before = header;
    ASSERT_EQ(WriteProjectFile(dir / "p.mpj", header, wb.settings.serial, wb), 0);
    EXPECT_EQ(header.header_crc(), header.ComputeHeaderCrc());
    const auto code = test::Area(wb, kAreaCode), data = test::Area(wb, kAreaData),
               extra = test::Area(wb, kAreaExtra);
    const ConfigBlock config = wb.config_block;
    const SerialSettings serial = wb.settings.serial;

    test::ChipBench fresh(family.chip);
    RecordingNotifier notes;
    test::ScriptedProjectUi ui;
    ui.typed = {password};
    ASSERT_EQ(OpenProjectFile(fresh, dir / "p.mpj", ui, notes), ProjectOpenResult::kOpened)
        << ::testing::PrintToString(notes.messages);
    EXPECT_EQ(test::Area(fresh, kAreaCode), code);
    EXPECT_EQ(test::Area(fresh, kAreaData), data);
    EXPECT_EQ(test::Area(fresh, kAreaExtra), extra);
    EXPECT_EQ(fresh.config_block.bytes, config.bytes);
    EXPECT_EQ(fresh.settings.serial, serial);
    const ProjectHeader& h = fresh.project.header;
    EXPECT_EQ(h.options(), options);
    EXPECT_EQ(h.description(), "十进制 batch");
    EXPECT_EQ(h.created(), "2024-02-29 23:59");
    EXPECT_EQ(h.modified(), "2024-02-29 23:59");
    EXPECT_EQ(h.chip_name(), std::string(family.chip.Name()));
    EXPECT_EQ(h.buffer_crc(), ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block));
    EXPECT_TRUE(h.protection());
    EXPECT_TRUE(
        std::equal(h.password_field().begin(), h.password_field().end(), before.password_field().begin()));

    ProjectHead head;
    ASSERT_EQ(ReadProjectHeader(dir / "p.mpj", head), ProjectReadStatus::kOk);
    ASSERT_TRUE(head.chip.has_value());
    EXPECT_EQ(EncodeSelectedChip(*head.chip), EncodeSelectedChip(wb.chip));
    EXPECT_EQ(fs::file_size(dir / "p.mpj"),
              2076 + family.chip.code_size + family.chip.data_size + family.chip.extra_size + 256);
  }
}

// The pad is drawn anew for every write: the scrambled bytes differ, the
// buffers they open to do not.
TEST(ProjectWrite, TwoSavesDifferOnlyInTheScrambling) {
  test::TempDir dir;
  test::ChipBench wb(test::Avr328());
  test::FillBuffers(wb, 5);
  ProjectHeader header = NewProjectHeader(wb, "p.mpj", {}, test::ClockAt(2024, 1, 1, 0, 0));
  ProjectHeader second = header;
  ASSERT_EQ(WriteProjectFile(dir / "a.mpj", header, wb.settings.serial, wb), 0);
  ASSERT_EQ(WriteProjectFile(dir / "b.mpj", second, wb.settings.serial, wb), 0);
  const auto a = ReadBytes(dir / "a.mpj"), b = ReadBytes(dir / "b.mpj");
  ASSERT_EQ(a.size(), b.size());
  auto differ = [&](std::size_t from, std::size_t to) {
    return !std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
  };
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 12, b.begin()));  // magic and the two CRCs
  EXPECT_TRUE(differ(12, 428));                                   // scrambled header
  EXPECT_TRUE(differ(940, 1972));                                 // pad block
  EXPECT_TRUE(differ(2076, 2076 + 1024));                         // scrambled code
  EXPECT_TRUE(std::equal(a.begin() + 2076 + 1024, a.end(), b.begin() + 2076 + 1024));  // the rest is plain
  for (const char* name : {"a.mpj", "b.mpj"}) {
    test::ChipBench fresh(test::Avr328());
    RecordingNotifier notes;
    test::ScriptedProjectUi ui;
    ASSERT_EQ(OpenProjectFile(fresh, dir / name, ui, notes), ProjectOpenResult::kOpened);
    EXPECT_EQ(test::Area(fresh, kAreaCode), test::Area(wb, kAreaCode));
    EXPECT_EQ(test::Area(fresh, kAreaData), test::Area(wb, kAreaData));
  }
}

bool Contains(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A password typed now, and one an older file kept as text, are both written
// as a hash: neither is in the file, and both still open it.
TEST(ProjectWrite, PasswordsAreNeverWrittenAsText) {
  test::TempDir dir;
  test::ChipBench wb(test::Eprom(0x800));
  WriteBytes(dir / "old.mpj", HandMade::Bytes(wb.chip, true));
  ProjectHead head;
  ASSERT_EQ(ReadProjectHeader(dir / "old.mpj", head), ProjectReadStatus::kOk);
  ProjectHeader old_header = head.header;
  ASSERT_EQ(WriteProjectFile(dir / "resaved.mpj", old_header, head.serial, wb), 0);
  ProjectHeader typed = NewProjectHeader(wb, "new.mpj", {}, test::ClockAt(2024, 1, 1, 0, 0));
  StorePassword(typed.password_field(), "Secr3t!x");
  ASSERT_EQ(WriteProjectFile(dir / "new.mpj", typed, head.serial, wb), 0);

  for (const auto& [name, password] :
       {std::pair{"resaved.mpj", kOldPassword}, std::pair{"new.mpj", "Secr3t!x"}}) {
    SCOPED_TRACE(name);
    ProjectHead written;
    ASSERT_EQ(ReadProjectHeader(dir / name, written), ProjectReadStatus::kOk);
    EXPECT_EQ(PasswordFieldForm(written.header.password_field()), PasswordForm::kHashed);
    EXPECT_FALSE(Contains(ReadBytes(dir / name), password));
    // Nor in the unscrambled header.
    const std::vector<std::uint8_t> plain(written.header.bytes.begin(), written.header.bytes.end());
    EXPECT_FALSE(Contains(plain, password));
    EXPECT_TRUE(PasswordMatches(written.header.password_field(), password));
    EXPECT_FALSE(PasswordMatches(written.header.password_field(), std::string(password) + "x"));
    EXPECT_FALSE(PasswordMatches(written.header.password_field(), ""));
  }
}

TEST(ProjectPassword, FieldForms) {
  std::array<std::uint8_t, 64> field{};
  EXPECT_EQ(PasswordFieldForm(field), PasswordForm::kNone);
  EXPECT_TRUE(PasswordMatches(field, ""));
  EXPECT_FALSE(PasswordMatches(field, "a"));
  StorePassword(field, "a");
  EXPECT_EQ(PasswordFieldForm(field), PasswordForm::kHashed);
  // The same password hashes differently each time (a fresh salt).
  std::array<std::uint8_t, 64> again{};
  StorePassword(again, "a");
  EXPECT_NE(field, again);
  // A marked field whose costs are out of bounds matches nothing and costs nothing.
  field[3] = 40;
  EXPECT_EQ(PasswordFieldForm(field), PasswordForm::kUnknown);
  EXPECT_FALSE(PasswordMatches(field, "a"));
  StorePassword(field, "");
  EXPECT_EQ(field, (std::array<std::uint8_t, 64>{}));
}

// Long texts never reach into the next field; a long path keeps its end.
TEST(ProjectHeaderFields, TextsStayInsideTheirFields) {
  ProjectHeader h;
  h.set_chip_name("NEXT");
  h.set_path("/" + std::string(100, 'd') + "/项目.mpj");
  EXPECT_EQ(h.path().size(), 63u);
  EXPECT_TRUE(h.path().starts_with("...")) << h.path();
  EXPECT_TRUE(h.path().ends_with("/项目.mpj")) << h.path();
  h.set_description(std::string(60, 'x'));
  EXPECT_EQ(h.description(), std::string(49, 'x'));
  h.set_description("一二三四五六七八九十一二三四五六七八九十一二三四五");  // 25 characters, 75 bytes
  EXPECT_EQ(h.description(), "一二三四五六七八九十一二三四五六七八九十一");
  EXPECT_EQ(h.bytes[80 + 63], 0);
  h.set_created(std::string(80, '9'));
  EXPECT_EQ(h.created().size(), 63u);
  EXPECT_EQ(h.chip_name(), "NEXT");
}

// Through a symbolic link the target is written and the link stays; a FIFO
// is written through (and one without a reader is an error, not a hang).
TEST(ProjectWrite, LinksStayAndFifosAreWrittenThrough) {
  test::TempDir dir;
  test::ChipBench wb(test::Eprom(0x800));
  test::FillBuffers(wb, 9);
  fs::create_directory(dir / "real");
  fs::create_symlink("real/target.mpj", dir / "link.mpj");
  ProjectHeader header = NewProjectHeader(wb, "x", {}, test::ClockAt(2024, 1, 1, 0, 0));
  ASSERT_EQ(WriteProjectFile(dir / "link.mpj", header, wb.settings.serial, wb), 0);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.mpj")));
  EXPECT_EQ(fs::file_size(dir / "real" / "target.mpj"), 2076u + 0x800 + 256);
  ASSERT_EQ(RewriteProjectSerialBlock(dir / "link.mpj", SerialSettings{}), 0);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.mpj")));

  ASSERT_EQ(::mkfifo((dir / "fifo.mpj").c_str(), 0600), 0);
  EXPECT_EQ(WriteProjectFile(dir / "fifo.mpj", header, wb.settings.serial, wb), ENXIO);
  std::vector<std::uint8_t> received;
  std::thread reader([&] { received = ReadBytes(dir / "fifo.mpj"); });
  int result = ENXIO;
  for (int tries = 0; tries < 500 && result == ENXIO; ++tries) {
    result = WriteProjectFile(dir / "fifo.mpj", header, wb.settings.serial, wb);
    if (result == ENXIO) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(received.size(), 2076u + 0x800 + 256);
  EXPECT_EQ(received[0], 0x5A);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "fifo.mpj").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  EXPECT_EQ(WriteProjectFile(dir / "no" / "such" / "folder.mpj", header, wb.settings.serial, wb), ENOENT);
}

// A writer killed at any moment leaves a complete project at the path: the
// old one or a new one, never a part of either.
TEST(ProjectWrite, KilledSaveLeavesACompleteFile) {
  test::TempDir dir;
  test::ChipBench wb(test::MakeChip("BIG", 2, 8 << 20));
  test::FillBuffers(wb, 1);
  ProjectHeader header = NewProjectHeader(wb, "big.mpj", {}, test::ClockAt(2024, 1, 1, 0, 0));
  ASSERT_EQ(WriteProjectFile(dir / "big.mpj", header, wb.settings.serial, wb), 0);
  const std::uintmax_t size = fs::file_size(dir / "big.mpj");
  const auto code = test::Area(wb, kAreaCode);

  for (int round = 0; round < 3; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        ProjectHeader copy = header;
        WriteProjectFile(dir / "big.mpj", copy, wb.settings.serial, wb);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 100 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(fs::file_size(dir / "big.mpj"), size);
    test::ChipBench fresh(wb.chip);
    RecordingNotifier notes;
    test::ScriptedProjectUi ui;
    ASSERT_EQ(OpenProjectFile(fresh, dir / "big.mpj", ui, notes), ProjectOpenResult::kOpened)
        << ::testing::PrintToString(notes.messages);
    EXPECT_EQ(test::Area(fresh, kAreaCode), code);
  }
}

}  // namespace
}  // namespace brenvo
