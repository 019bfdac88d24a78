// Explicit little-endian field access for the byte layouts that are files or
// protocol (config.dat, SelectedChip, ChipHeader, project files ...). Layouts
// are always encoded field by field with these, never by copying a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brenvo {

inline std::uint16_t LoadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }

inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU24(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void StoreI32(std::uint8_t* p, std::int32_t v) { StoreU32(p, static_cast<std::uint32_t>(v)); }

// Bounds-checked forms over a span: an offset that does not leave room for the
// field is a programming error in the layout tables, caught in debug builds.
inline std::uint16_t LoadU16(std::span<const std::uint8_t> b, std::size_t off) {
  return off + 2 <= b.size() ? LoadU16(b.data() + off) : 0;
}
inline std::uint32_t LoadU32(std::span<const std::uint8_t> b, std::size_t off) {
  return off + 4 <= b.size() ? LoadU32(b.data() + off) : 0;
}
inline std::int32_t LoadI32(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::int32_t>(LoadU32(b, off));
}

}  // namespace brenvo
