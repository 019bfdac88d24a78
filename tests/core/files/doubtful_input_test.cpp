// Inputs that cannot be right never pass for good ones: a read error is not
// the end of the file, what is not a regular file is refused without waiting
// or reading for ever, and a load that "succeeds" with no data, without its
// HEX end record or with more bytes than the area names what it found.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "../support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/files/file_load.h"
#include "core/shell/settings.h"

namespace brenvo {
namespace {

// Gives `good` bytes of `text`, then fails the way a disk does.
class FailingSource final : public InputSource {
 public:
  FailingSource(std::string text, std::size_t good) : text_(std::move(text)), good_(good) {}
  std::size_t Read(std::uint8_t* out, std::size_t n) override {
    const std::size_t take = std::min(n, good_ > pos_ ? good_ - pos_ : 0);
    std::memcpy(out, text_.data() + pos_, take);
    pos_ += take;
    if (take < n) error_ = EIO;
    return take;
  }
  void Seek(std::uint64_t position) override { pos_ = static_cast<std::size_t>(position); }
  std::uint64_t Length() const override { return text_.size(); }

 private:
  std::string text_;
  std::size_t good_;
  std::size_t pos_ = 0;
};

TEST(DoubtfulInput, AReadErrorIsReportedWithTheFileAndNotTakenForTheEnd) {
  const std::string hex = ":0400000001020304F2\n:0400040005060708DE\n:00000001FF\n";
  for (const int format : {kFormatBinary, kFormatHex}) {
    SCOPED_TRACE(format);
    test::ChipBench wb(test::Eprom(0x100));
    RecordingNotifier n;
    LoadRequest req{"image", format, kTargetCode};
    FailingSource in(format == kFormatHex ? hex : std::string(64, 'A'), 20);
    const LoadResult r = LoadFrom(wb, req, &in, n);
    EXPECT_EQ(r.status, LoadStatus::kReadError);
    EXPECT_EQ(n.messages, std::vector<std::string>{"File read error! image: Input/output error"});
    EXPECT_FALSE(r.findings.Any());
  }
  // A real file whose reads fail: /proc/self/mem opens as a regular file and
  // reads at address 0 fail with EIO.
  test::ChipBench wb(test::Eprom(0x100));
  RecordingNotifier n;
  LoadRequest req{"/proc/self/mem", kFormatHex, kTargetCode};
  EXPECT_EQ(LoadFile(wb, req, n).status, LoadStatus::kReadError);
  ASSERT_EQ(n.messages.size(), 1u);
  EXPECT_EQ(n.messages[0], "File read error! /proc/self/mem: Input/output error");
}

// A FIFO nobody writes to and /dev/zero: refused at once by every reader of
// user files (binary, HEX, JEDEC, config.dat, language.dat), and the buffer
// keeps what it held.
TEST(DoubtfulInput, FifosAndDevicesAreRefusedWithoutWaiting) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  for (const std::filesystem::path& path : {dir / "fifo", std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    for (const int format : {kFormatBinary, kFormatHex}) {
      test::ChipBench wb(test::Eprom(0x100));
      wb.buffers.CodeBuffer.data()[0] = 0x5A;
      RecordingNotifier n;
      EXPECT_EQ(LoadFile(wb, LoadRequest{path, format, kTargetCode}, n).status, LoadStatus::kOpenError);
      EXPECT_EQ(n.messages,
                std::vector<std::string>{"File open error! " + path.string() + ": not a regular file"});
      EXPECT_EQ(wb.buffers.CodeBuffer.data()[0], 0x5A);
    }
    test::ChipBench gal(test::Gal16V8());
    RecordingNotifier n;
    bool protect = false;
    EXPECT_EQ(LoadJedecFile(gal, path, protect, n).status, LoadStatus::kOpenError);
  }
  std::filesystem::create_symlink("/dev/zero", dir / "language.dat");
  ASSERT_EQ(::mkfifo((dir / "config.dat").c_str(), 0600), 0);
  EXPECT_EQ(LoadLanguage(dir.path()), kLanguageEnglish);
  ConfigFile config;
  config.selected_chip = 7;
  EXPECT_FALSE(LoadConfig(dir.path(), config));
  EXPECT_EQ(config.selected_chip, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// What each load found, and that the findings stay attached to the buffers
// only while they still hold what was loaded.
TEST(DoubtfulInput, LoadsThatCannotBeRightSayWhatTheyFound) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    int format;
    int load_mode;
    bool no_data, no_end_record;
    std::uint64_t beyond;
  };
  const std::string record = ":0400000001020304F2\n";
  const Case cases[] = {
      {"good.hex", record + ":00000001FF\n", kFormatHex, 0, false, false, 0},
      {"empty.hex", "", kFormatHex, 0, true, false, 0},
      {"nuls.hex", std::string(300, '\0'), kFormatHex, 0, true, false, 0},
      {"cut.hex", record + record, kFormatHex, 0, false, true, 0},
      {"only_end.hex", ":00000001FF\n", kFormatHex, 0, true, false, 0},
      {"fits.bin", std::string(0x100, 'x'), kFormatBinary, 0, false, false, 0},
      {"empty.bin", "", kFormatBinary, 0, true, false, 0},
      {"large.bin", std::string(0x130, 'x'), kFormatBinary, 0, false, false, 0x30},
      {"large_words.bin", std::string(0x230, 'x'), kFormatBinary, 1, false, false, 0x18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteText(dir / c.name, c.content);
    test::ChipBench wb(test::Eprom(0x100));
    RecordingNotifier n;
    LoadRequest req{dir / c.name, c.format, kTargetCode, c.load_mode};
    const LoadResult r = LoadFile(wb, req, n);
    EXPECT_EQ(r.status, LoadStatus::kOk);
    EXPECT_TRUE(n.messages.empty());
    EXPECT_EQ(r.findings.no_data, c.no_data);
    EXPECT_EQ(r.findings.no_end_record, c.no_end_record);
    EXPECT_EQ(r.findings.beyond_area, c.beyond);
    EXPECT_EQ(PendingLoadWarnings(wb.last_load, wb.buffers, wb.chip, wb.LanguageFlag).size(),
              r.findings.Any() ? 1u : 0u);
  }

  test::ChipBench wb(test::Eprom(0x100));
  RecordingNotifier n;
  ASSERT_EQ(LoadFile(wb, LoadRequest{dir / "cut.hex", kFormatHex, kTargetCode}, n).status, LoadStatus::kOk);
  EXPECT_EQ(PendingLoadWarnings(wb.last_load, wb.buffers, wb.chip, wb.LanguageFlag),
            std::vector<std::string>{(dir / "cut.hex").string() +
                                     ": the Intel HEX file has no end-of-file record; it may be cut short."});
  // An edit changes what would be programmed: the file's findings retire.
  wb.buffers.CodeBuffer.data()[0x80] = 0x00;
  ShowBufferSum(wb.buffers, wb.chip);
  EXPECT_TRUE(PendingLoadWarnings(wb.last_load, wb.buffers, wb.chip, wb.LanguageFlag).empty());
  ASSERT_EQ(LoadFile(wb, LoadRequest{dir / "large.bin", kFormatBinary, kTargetCode}, n).status,
            LoadStatus::kOk);
  wb.LanguageFlag = kLanguageChinese;
  EXPECT_EQ(PendingLoadWarnings(wb.last_load, wb.buffers, wb.chip, wb.LanguageFlag),
            std::vector<std::string>{(dir / "large.bin").string() + "：文件比目标区域大，有48字节未载入。"});
  // A clean load clears what an earlier one found.
  ASSERT_EQ(LoadFile(wb, LoadRequest{dir / "good.hex", kFormatHex, kTargetCode}, n).status, LoadStatus::kOk);
  EXPECT_TRUE(PendingLoadWarnings(wb.last_load, wb.buffers, wb.chip, wb.LanguageFlag).empty());
}

}  // namespace
}  // namespace brenvo
