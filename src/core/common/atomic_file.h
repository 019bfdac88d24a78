// Writing a file that a user keeps (settings, saved images, projects, emulator
// chip images) without ever leaving it half-written: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed
// over the target. A crash, a full disk or a failed write before Commit()
// leaves the previous file exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace brenvo {

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();  // discards the temporary file unless Commit() succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. False (with error()) when the folder is not
  // writable or does not exist.
  bool Open();
  // Buffered appends; false once any write failed. Later calls do nothing.
  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view text);
  // Flushes, syncs, renames over the target and syncs the folder.
  bool Commit();

  // errno of the first failure, 0 while all went well.
  int error() const { return error_; }
  const std::filesystem::path& target() const { return target_; }

 private:
  bool Flush();
  bool Fail(int err);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
  std::vector<std::uint8_t> buffer_;
};

// One-shot form: the whole content at once. Returns 0 or the errno of the failure.
int WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace brenvo
