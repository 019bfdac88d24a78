// A heap byte array whose allocation does not zero it. Arrays of a megabyte
// and more come straight from the kernel as a private mapping, so the code
// buffer and the marks of a large chip (128 MiB and more) cost nothing until
// they are touched, and Fill() blanks them the same way: zero by fresh
// anonymous pages, a one- or two-byte pattern by copy-on-write views of one
// small page-cache file holding it. Copies are deep, so records that hold one
// stay plain values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

namespace brenvo {

// Frees either kind of storage: `mapped` is the mapping's length, 0 for heap
// memory.
struct ByteArrayFree {
  std::size_t mapped = 0;
  void operator()(std::uint8_t* p) const noexcept;
};

class ByteArray {
 public:
  // Arrays at least this large are mapped rather than taken from the heap.
  static constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

  ByteArray() = default;
  explicit ByteArray(std::size_t size) { Allocate(size); }
  ByteArray(const ByteArray& other) { *this = other; }
  ByteArray& operator=(const ByteArray& other) {
    if (this != &other) {
      Allocate(other.size_);
      if (size_ != 0) std::copy_n(other.data(), size_, data());
    }
    return *this;
  }
  ByteArray(ByteArray&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) {
    other.size_ = 0;
  }
  ByteArray& operator=(ByteArray&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = other.size_;
    if (this != &other) other.size_ = 0;
    return *this;
  }

  // Replaces the contents with `size` uninitialised bytes; std::bad_alloc
  // when the memory cannot be had.
  void Allocate(std::size_t size) {
    if (!TryAllocate(size)) throw std::bad_alloc();
  }
  // The same without throwing: false (and nothing changed) when the memory
  // cannot be had.
  bool TryAllocate(std::size_t size);
  void Release() {
    data_.reset();
    size_ = 0;
  }

  // How a fill of a mapped array is made: lazily (nothing is touched until
  // it is read or written), or resident, in huge pages where the kernel has
  // them, for a range about to be written over (a large file load), where a
  // fault per page would cost more than the fill.
  enum class FillMode { kLazy, kResident };

  // Sets `length` bytes from `offset` (clipped to the array) to `pattern`
  // repeated, its first byte at `offset`. Lazy patterns of one or two bytes
  // over whole pages of a mapped array touch no memory.
  void Fill(std::size_t offset, std::size_t length, std::span<const std::uint8_t> pattern,
            FillMode mode = FillMode::kLazy);
  void Fill(std::size_t offset, std::size_t length, std::uint8_t value, FillMode mode = FillMode::kLazy) {
    Fill(offset, length, {&value, 1}, mode);
  }

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::uint8_t& operator[](std::size_t i) { return data_.get()[i]; }
  std::uint8_t operator[](std::size_t i) const { return data_.get()[i]; }
  std::span<std::uint8_t> span() { return {data_.get(), size_}; }
  std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }

 private:
  bool mapped() const { return data_.get_deleter().mapped != 0; }

  std::unique_ptr<std::uint8_t, ByteArrayFree> data_;
  std::size_t size_ = 0;
};

}  // namespace brenvo
