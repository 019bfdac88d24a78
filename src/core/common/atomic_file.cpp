#include "core/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace brenvo {

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, int& err) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}
}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicFile::Fail(int err) {
  if (error_ == 0) error_ = err != 0 ? err : EIO;
  return false;
}

bool AtomicFile::Open() {
  if (fd_ >= 0 || error_ != 0) return error_ == 0;
  // The temporary name is the target's with a suffix, cut short where the
  // target's name already uses (almost) all the folder allows: a name the
  // user may keep must not fail only because its temporary twin is longer.
  constexpr std::string_view kSuffix = ".tmp-XXXXXX";
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t name_max = limit > static_cast<long>(kSuffix.size()) ? static_cast<std::size_t>(limit) : 255;
  std::string stem = target_.filename().string();
  if (stem.size() + kSuffix.size() > name_max) stem.resize(name_max - kSuffix.size());
  std::string pattern = (folder / stem).string();
  pattern += kSuffix;
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) return Fail(errno);
  temp_ = pattern;
  // Keep the mode of the file we replace; a new file gets the usual 0644.
  struct stat st {};
  const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd_, mode);
  buffer_.reserve(kBufferSize);
  return true;
}

bool AtomicFile::Flush() {
  if (buffer_.empty()) return true;
  int err = 0;
  const bool ok = WriteAll(fd_, buffer_.data(), buffer_.size(), err);
  buffer_.clear();
  return ok || Fail(err);
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (error_ != 0) return false;
  if (fd_ < 0) return Fail(EBADF);
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (!Flush()) return false;
    if (bytes.size() >= kBufferSize) {
      int err = 0;
      return WriteAll(fd_, bytes.data(), bytes.size(), err) || Fail(err);
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return true;
}

bool AtomicFile::Write(std::string_view text) {
  return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool AtomicFile::Commit() {
  if (error_ != 0) return false;
  if (fd_ < 0) return Fail(EBADF);
  if (!Flush()) return false;
  if (::fsync(fd_) != 0) return Fail(errno);
  if (::close(fd_) != 0) {
    fd_ = -1;
    return Fail(errno);
  }
  fd_ = -1;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
  committed_ = true;
  // Make the rename itself durable.
  std::filesystem::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

int WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  AtomicFile file(target);
  if (file.Open() && file.Write(bytes) && file.Commit()) return 0;
  return file.error();
}

}  // namespace brenvo
