// A file written through AtomicFile is either the old one or the new one, never
// a mixture, whatever happens to the writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/common/atomic_file.h"

namespace brenvo {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("brenvo-atomic-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    target_ = dir_ / "file.bin";
    std::ofstream(target_) << "old contents";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int FileCount() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::filesystem::path dir_;
  std::filesystem::path target_;
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetAndLeavesNoTemporary) {
  AtomicFile f(target_);
  ASSERT_TRUE(f.Open());
  EXPECT_TRUE(f.Write(std::string(300000, 'a')));  // larger than the internal buffer
  EXPECT_TRUE(f.Write("tail"));
  EXPECT_EQ(ReadAll(target_), "old contents");  // nothing visible before Commit
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(ReadAll(target_), std::string(300000, 'a') + "tail");
  EXPECT_EQ(FileCount(), 1);
}

TEST_F(AtomicFileTest, AbandonedWriteKeepsTheOldFile) {
  {
    AtomicFile f(target_);
    ASSERT_TRUE(f.Open());
    f.Write("new");
  }
  EXPECT_EQ(ReadAll(target_), "old contents");
  EXPECT_EQ(FileCount(), 1);
}

TEST_F(AtomicFileTest, WriterKilledBeforeRenameKeepsTheOldFile) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile f(target_);
    if (f.Open() && f.Write(std::string(1 << 20, 'x'))) ::raise(SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadAll(target_), "old contents");
}

TEST_F(AtomicFileTest, FolderThatCannotTakeFilesReportsTheError) {
  // A path under a regular file cannot be created, even by root.
  const auto bad = target_ / "inner.bin";
  EXPECT_EQ(WriteFileAtomically(bad, std::span<const std::uint8_t>()), ENOTDIR);
  EXPECT_EQ(ReadAll(target_), "old contents");
}

TEST_F(AtomicFileTest, NameAsLongAsTheFolderAllowsIsWritten) {
  // The temporary file must fit the folder's name limit even when the
  // target's own name already uses all of it; the old file is replaced.
  const long name_max = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(name_max, 8);
  const auto longest = dir_ / (std::string(static_cast<std::size_t>(name_max) - 4, 'n') + ".BIN");
  std::ofstream(longest) << "old contents";
  const std::string text = "new contents";
  EXPECT_EQ(WriteFileAtomically(longest, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
            0);
  EXPECT_EQ(ReadAll(longest), text);
  EXPECT_EQ(FileCount(), 2);  // file.bin and the long one, no temporary left
}

}  // namespace
}  // namespace brenvo
