#include "core/projects/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/common/atomic_file.h"
#include "core/common/little_endian.h"
#include "core/projects/project_password.h"
#include "core/workbench.h"

namespace brenvo {

namespace fs = std::filesystem;

namespace {

bool ReadAll(int fd, std::uint8_t* p, std::size_t n, int& error) {
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (got == 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, int& error) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// The file a write of `path` must change: a symbolic link is followed to
// its target (relative targets from the link's folder), so the link stays.
// A loop is reported as ELOOP rather than replaced by a file.
fs::path FollowLinks(fs::path path, int& error) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)) || ec) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) {
      error = ec.value();
      return path;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  error = ELOOP;
  return path;
}

// The destination of a project write: a regular file (or a new one) is
// replaced atomically; a device or FIFO that stands at the path is written
// through, never replaced.
class ProjectOutput {
 public:
  bool Open(const fs::path& path) {
    target_ = FollowLinks(path, error_);
    if (error_ != 0) return false;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
      // Not waited on: a FIFO without a reader is an error, not a hang.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) return Fail(errno);
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      return true;
    }
    atomic_.emplace(target_);
    return atomic_->Open() || Fail(atomic_->error());
  }
  bool Write(std::span<const std::uint8_t> bytes) {
    if (error_ != 0) return false;
    if (atomic_) return atomic_->Write(bytes) || Fail(atomic_->error());
    return WriteAll(fd_, bytes.data(), bytes.size(), error_);
  }
  bool Commit() {
    if (error_ != 0) return false;
    if (atomic_) return atomic_->Commit() || Fail(atomic_->error());
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || Fail(errno);
  }
  ~ProjectOutput() {
    if (fd_ >= 0) ::close(fd_);
  }
  int error() const { return error_; }
  const fs::path& target() const { return target_; }

 private:
  bool Fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    return false;
  }

  fs::path target_;
  std::optional<AtomicFile> atomic_;
  int fd_ = -1;
  int error_ = 0;
};

// The buffers a project of this chip holds must fit the buffers we have; a
// chip record that says otherwise cannot be saved or loaded.
bool SizesFit(const Workbench& wb) {
  const SelectedChip& chip = wb.chip;
  return chip.code_size <= wb.buffers.CodeBuffer.size() && chip.data_size <= kFixedAreaSize &&
         chip.extra_size <= kFixedAreaSize;
}

}  // namespace

bool MemoryProjectSource::Read(std::span<std::uint8_t> out) {
  if (out.size() > bytes_.size()) {
    bytes_ = {};
    return false;
  }
  std::copy_n(bytes_.begin(), out.size(), out.begin());
  bytes_ = bytes_.subspan(out.size());
  return true;
}

FileProjectSource::~FileProjectSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileProjectSource::Open(const fs::path& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return true;
}

bool FileProjectSource::Read(std::span<std::uint8_t> out) {
  if (fd_ < 0) return false;
  return ReadAll(fd_, out.data(), out.size(), error_);
}

std::size_t FileProjectSource::ReadSome(std::span<std::uint8_t> out) {
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, out.data(), out.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      error_ = errno;
      return 0;
    }
  }
}

ProjectReadStatus ClassifyProjectMagic(std::uint32_t magic) {
  if ((magic & 0xFFFF0000u) != 0xEFAC0000u) return ProjectReadStatus::kFormatError;
  if (magic != kProjectMagic && magic != kProjectMagicPrevious) return ProjectReadStatus::kOldVersion;
  return ProjectReadStatus::kOk;
}

ProjectReadStatus ReadProjectHead(ProjectSource& source, ProjectHead& head) {
  std::array<std::uint8_t, kProjectChipBlockOffset> bytes{};
  if (!source.Read(std::span(bytes).first(4))) {
    return source.error() != 0 ? ProjectReadStatus::kReadError : ProjectReadStatus::kFormatError;
  }
  head.magic = LoadU32(bytes.data());
  if (const ProjectReadStatus status = ClassifyProjectMagic(head.magic); status != ProjectReadStatus::kOk) {
    return status;
  }
  // A file that ends inside the head is not a project we can take.
  if (!source.Read(std::span(bytes).subspan(4))) {
    return source.error() != 0 ? ProjectReadStatus::kReadError : ProjectReadStatus::kFormatError;
  }
  std::copy_n(bytes.begin(), kProjectHeaderSize, head.header.bytes.begin());
  head.serial = DecodeSerialSettings(
      std::span<const std::uint8_t, kSerialSettingsSize>(&bytes[kProjectSerialOffset], kSerialSettingsSize));
  head.pad = DecodePadBlock(std::span<const std::uint8_t, kProjectPadBlockSize>(
      &bytes[kProjectPadBlockOffset], kProjectPadBlockSize));
  ScrambleRange(std::span(head.header.bytes).subspan(kProjectScrambleStart), head.pad);
  head.chip.reset();
  if (head.magic == kProjectMagic) {
    std::array<std::uint8_t, kSelectedChipSize> chip{};
    if (!source.Read(chip)) {
      return source.error() != 0 ? ProjectReadStatus::kReadError : ProjectReadStatus::kFormatError;
    }
    head.chip = DecodeSelectedChip(chip);
  }
  return ProjectReadStatus::kOk;
}

bool ReadProjectBuffers(ProjectSource& source, const ProjectPad& pad, Workbench& wb) {
  if (!SizesFit(wb)) return false;
  const SelectedChip& chip = wb.chip;
  Buffers& b = wb.buffers;
  if (!source.Read({b.CodeBuffer.data(), chip.code_size})) return false;
  if (chip.data_size > 0 && !source.Read({b.DataBuffer.data(), chip.data_size})) return false;
  if (chip.extra_size > 0 && !source.Read({b.ExtraBuffer.data(), chip.extra_size})) return false;
  if (!source.Read(wb.config_block.bytes)) return false;
  ScrambleRange({b.CodeBuffer.data(), std::min<std::size_t>(chip.code_size, kProjectPadSize)}, pad);
  b.CodeMarks.Fill(0, b.CodeFillLength, 0);
  std::fill_n(b.DataMarks.data(), b.DataMarks.size(), 0);
  std::fill_n(b.ExtraMarks.data(), b.ExtraMarks.size(), 0);
  return true;
}

std::optional<std::uint32_t> ReadProjectMagic(const fs::path& path) {
  FileProjectSource source;
  std::array<std::uint8_t, 4> bytes{};
  if (!source.Open(path) || !source.Read(bytes)) return std::nullopt;
  return LoadU32(bytes.data());
}

ProjectReadStatus ReadProjectHeader(const fs::path& path, ProjectHead& head, int* error) {
  FileProjectSource source;
  if (!source.Open(path)) {
    if (error != nullptr) *error = source.error();
    return ProjectReadStatus::kReadError;
  }
  const ProjectReadStatus status = ReadProjectHead(source, head);
  if (error != nullptr) *error = source.error();
  return status;
}

bool ChipMatchesProject(const SelectedChip& current, const SelectedChip& saved) {
  const std::string wanted = ProjectChipName(saved.Name());
  return current.Name().find(wanted) != std::string_view::npos && current.code_size == saved.code_size &&
         current.data_size == saved.data_size && current.extra_size == saved.extra_size;
}

int WriteProjectFile(const fs::path& path, ProjectHeader& header, const SerialSettings& serial,
                     const Workbench& wb, ProjectPad* pad_out) {
  if (!SizesFit(wb)) return EINVAL;
  ProjectHeader written = header;
  written.set_magic(kProjectMagic);
  HashPlainPassword(written.password_field());
  written.set_header_crc(written.ComputeHeaderCrc());
  const ProjectPad pad = DrawProjectPad();

  // The scrambled forms are copies: the header and buffers in memory stay as
  // they are, whatever happens to the write.
  ProjectHeader scrambled = written;
  ScrambleRange(std::span(scrambled.bytes).subspan(kProjectScrambleStart), pad);
  const SelectedChip& chip = wb.chip;
  const Buffers& b = wb.buffers;
  const std::size_t head = std::min<std::size_t>(chip.code_size, kProjectPadSize);
  std::vector<std::uint8_t> code_head(b.CodeBuffer.data(), b.CodeBuffer.data() + head);
  ScrambleRange(code_head, pad);

  ProjectOutput out;
  const auto serial_block = EncodeSerialSettings(serial);
  const bool ok = out.Open(path) && out.Write(scrambled.bytes) && out.Write(serial_block) &&
                  out.Write(EncodePadBlock(pad)) && out.Write(EncodeSelectedChip(chip)) &&
                  out.Write(code_head) && out.Write({b.CodeBuffer.data() + head, chip.code_size - head}) &&
                  (chip.data_size == 0 || out.Write({b.DataBuffer.data(), chip.data_size})) &&
                  (chip.extra_size == 0 || out.Write({b.ExtraBuffer.data(), chip.extra_size})) &&
                  out.Write(wb.config_block.bytes) && out.Commit();
  if (!ok) return out.error() != 0 ? out.error() : EIO;
  header = written;
  if (pad_out != nullptr) *pad_out = pad;
  return 0;
}

int RewriteProjectSerialBlock(const fs::path& path, const SerialSettings& serial) {
  int error = 0;
  const fs::path target = FollowLinks(path, error);
  if (error != 0) return error;
  FileProjectSource source;
  if (!source.Open(target)) return source.error() != 0 ? source.error() : EINVAL;
  std::array<std::uint8_t, kProjectHeaderSize> head{};
  std::array<std::uint8_t, kProjectPadBlockSize> pad_block{};
  std::array<std::uint8_t, 4> magic{};
  // Only a file that still is a project gets its block replaced.
  if (!source.Read(magic)) return source.error() != 0 ? source.error() : EINVAL;
  if (ClassifyProjectMagic(LoadU32(magic.data())) != ProjectReadStatus::kOk) return EINVAL;
  std::copy(magic.begin(), magic.end(), head.begin());
  std::array<std::uint8_t, kSerialSettingsSize> old{};
  if (!source.Read(std::span(head).subspan(4)) || !source.Read(old) || !source.Read(pad_block)) {
    return source.error() != 0 ? source.error() : EINVAL;
  }
  AtomicFile out(target);
  if (!out.Open() || !out.Write(head) || !out.Write(EncodeSerialSettings(serial)) || !out.Write(pad_block)) {
    return out.error();
  }
  // The rest (chip block and buffers) is copied as it is.
  std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
  for (;;) {
    const std::size_t got = source.ReadSome(chunk);
    if (got == 0) break;
    if (!out.Write(std::span(chunk).first(got))) return out.error();
  }
  if (source.error() != 0) return source.error();
  return out.Commit() ? 0 : out.error();
}

std::string ErrorReason(int error) { return error != 0 ? std::string(std::strerror(error)) : std::string(); }

}  // namespace brenvo
