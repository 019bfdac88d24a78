// Where the loaders read from: an open file (read in pieces, never whole) or
// bytes already in memory (JEDEC files, fuzzing, tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace brenvo {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Up to `n` bytes; 0 at the end or on a read error.
  virtual std::size_t Read(std::uint8_t* out, std::size_t n) = 0;
  // Positions the next read; a position past the end reads nothing.
  virtual void Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Length() const = 0;
};

class MemorySource final : public InputSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* out, std::size_t n) override;
  void Seek(std::uint64_t position) override { pos_ = position; }
  std::uint64_t Length() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

class FileSource final : public InputSource {
 public:
  explicit FileSource(const std::filesystem::path& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool is_open() const { return fd_ >= 0; }
  std::size_t Read(std::uint8_t* out, std::size_t n) override;
  void Seek(std::uint64_t position) override;
  std::uint64_t Length() const override { return length_; }

 private:
  int fd_ = -1;
  std::uint64_t length_ = 0;
};

}  // namespace brenvo
