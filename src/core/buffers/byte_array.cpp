#include "core/buffers/byte_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace brenvo {

namespace {

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Mapped arrays start on a huge-page boundary, so a resident fill can use
// huge pages from the first byte.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

void FillDirect(std::uint8_t* p, std::size_t n, std::span<const std::uint8_t> pattern, std::size_t phase) {
  if (pattern.size() == 1) {
    std::fill_n(p, n, pattern[0]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) p[i] = pattern[(phase + i) % pattern.size()];
}

// Replaces the pages [p, p + n) by fresh zero pages. A refused fixed mapping
// may already have taken the old pages away, and a buffer with a hole in it
// cannot go on: that ends the process with a message.
void MapZero(std::uint8_t* p, std::size_t n) {
  if (::mmap(p, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
    return;
  std::fputs("brenvo: cannot map memory back into a buffer\n", stderr);
  std::abort();
}

// The pages [p, p + n) become copy-on-write views of a small file holding
// the pattern (from `phase`), so every blank page shares the same memory
// until it is written. False, with the range left as zero pages or as it
// was, when the kernel refuses any step.
bool MapPattern(std::uint8_t* p, std::size_t n, std::span<const std::uint8_t> pattern, std::size_t phase) {
  constexpr std::size_t kChunk = std::size_t{2} << 20;
  const std::size_t chunk = std::min(kChunk, n);
  const int fd = ::memfd_create("brenvo-blank", MFD_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(chunk)) == 0;
  std::vector<std::uint8_t> block(std::min<std::size_t>(chunk, 64 << 10));
  FillDirect(block.data(), block.size(), pattern, phase);  // the block's length is a multiple of the period
  for (std::size_t at = 0; ok && at < chunk; at += block.size()) {
    ok = ::pwrite(fd, block.data(), block.size(), static_cast<off_t>(at)) ==
         static_cast<ssize_t>(block.size());
  }
  std::size_t done = 0;
  while (ok && done < n) {
    const std::size_t len = std::min(chunk, n - done);
    ok = ::mmap(p + done, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED;
    if (ok) done += len;
  }
  ::close(fd);
  if (ok) return true;
  // The part not mapped gets fresh pages again, which the caller then fills
  // by hand.
  MapZero(p + done, n - done);
  return false;
}

}  // namespace

void ByteArrayFree::operator()(std::uint8_t* p) const noexcept {
  if (mapped != 0) {
    ::munmap(p, mapped);
  } else {
    delete[] p;
  }
}

bool ByteArray::TryAllocate(std::size_t size) {
  if (size == 0) {
    Release();
    return true;
  }
  if (size >= kMappedFrom) {
    const std::size_t length = RoundUp(size, PageSize());
    void* reserved =
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) return false;
    auto* const start = static_cast<std::uint8_t*>(reserved);
    auto* const p =
        reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    if (p != start) ::munmap(start, static_cast<std::size_t>(p - start));
    const std::size_t after = static_cast<std::size_t>(start + length + kHugePage - (p + length));
    if (after != 0) ::munmap(p + length, after);
    data_ = std::unique_ptr<std::uint8_t, ByteArrayFree>(p, ByteArrayFree{length});
  } else {
    auto* p = new (std::nothrow) std::uint8_t[size];
    if (p == nullptr) return false;
    data_ = std::unique_ptr<std::uint8_t, ByteArrayFree>(p, ByteArrayFree{0});
  }
  size_ = size;
  return true;
}

void ByteArray::Fill(std::size_t offset, std::size_t length, std::span<const std::uint8_t> pattern,
                     FillMode mode) {
  if (pattern.empty() || offset >= size_) return;
  length = std::min(length, size_ - offset);
  std::uint8_t* const begin = data() + offset;
  std::uint8_t* const end = begin + length;
  const std::size_t page = PageSize();
  const bool periodic = pattern.size() <= 2;
  if (!mapped() || !periodic || length < 2 * page) {
    FillDirect(begin, length, pattern, 0);
    return;
  }
  // Whole pages inside the range are mapped; the ends are written.
  auto* const first = reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(begin), page));
  auto* const last = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(end) / page * page);
  const std::size_t head = static_cast<std::size_t>(first - begin);
  const std::size_t pages = static_cast<std::size_t>(last - first);
  const std::size_t phase = head % pattern.size();
  const bool zero = std::all_of(pattern.begin(), pattern.end(), [](std::uint8_t v) { return v == 0; });
  if (mode == FillMode::kResident) {
    // Fresh anonymous pages (not copies of a shared blank page), in huge
    // pages where the kernel allows, written once.
    MapZero(first, pages);
    ::madvise(first, pages, MADV_HUGEPAGE);  // advice only: small pages do too
    if (!zero) FillDirect(first, pages, pattern, phase);
  } else if (zero) {
    MapZero(first, pages);
  } else if (!MapPattern(first, pages, pattern, phase)) {
    FillDirect(first, pages, pattern, phase);
  }
  FillDirect(begin, head, pattern, 0);
  FillDirect(last, static_cast<std::size_t>(end - last), pattern, (head + pages) % pattern.size());
}

}  // namespace brenvo
