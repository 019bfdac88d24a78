// SelectedChip: the application's copy of the selected chip's parameters. Every
// subsystem reads the chip from here, never from the catalogue. Project files
// store it byte for byte (104 bytes, little-endian), so its encoding is a file
// format; the padding bytes are kept so a block read from a file is written
// back unchanged.
//
//   0 u8 protocol (1-3 pad)   4 u32 code_size     8 char[40] name
//  48 u8 variant (49-51 pad) 52 u32 data_size    56 u32 extra_size
//  60 u8 config_kind (61 pad) 62 u16 read_block  64 u32 write_block
//  68 u8 voltage_a  69 u8 voltage_b (70-71 pad)  72 u32 param_c
//  76 u32 param_d   80 u32 chip_id   84 i32 id_length  88 u32 config_index
//  92 u32 package   96 u32 flags    100 u32 chip_type
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace brenvo {

inline constexpr std::size_t kSelectedChipSize = 104;
inline constexpr std::size_t kChipNameSize = 40;

struct SelectedChip {
  std::uint8_t protocol = 0;
  std::uint32_t code_size = 0;
  std::array<char, kChipNameSize> name{};
  std::uint8_t variant = 0;
  std::uint32_t data_size = 0;
  std::uint32_t extra_size = 0;
  std::uint8_t config_kind = 0;
  std::uint16_t read_block = 0;
  std::uint32_t write_block = 0;
  std::uint8_t voltage_a = 0;
  std::uint8_t voltage_b = 0;
  std::uint32_t param_c = 0;
  std::uint32_t param_d = 0;
  std::uint32_t chip_id = 0;
  std::int32_t id_length = 0;
  std::uint32_t config_index = 0;
  std::uint32_t package = 0;
  std::uint32_t flags = 0;
  std::uint32_t chip_type = 0;
  // Padding bytes 1-3, 49-51, 61, 70-71 as last read; zero in a fresh process.
  std::array<std::uint8_t, 9> pad{};

  // The name up to its terminator (at most 40 characters of a damaged block).
  std::string_view Name() const;
  // Display unit of the code area: 0 bytes, 1 16-bit words, 2 bits (fuse map);
  // any other top byte of `flags` counts as 0.
  int DisplayUnit() const;
  // Bytes per read transfer: read_block, or 128 when it is 0.
  std::uint32_t ReadBlock() const { return read_block != 0 ? read_block : 128; }
};

// `flags` bits.
namespace chip_flags {
inline constexpr std::uint32_t kSkipFF = 0x8;
inline constexpr std::uint32_t kErasable = 0x10;
inline constexpr std::uint32_t kReadId = 0x20;
inline constexpr std::uint32_t kRangeStart = 0x40;
inline constexpr std::uint32_t kUserIdArea = 0x100;
inline constexpr std::uint32_t kConfigArea = 0x200;
inline constexpr std::uint32_t kLockArea = 0x400;
inline constexpr std::uint32_t kExtraArea = 0x800;
inline constexpr std::uint32_t kDataOffset = 0x1000;
inline constexpr std::uint32_t kWordAddressed = 0x2000;
inline constexpr std::uint32_t kUnprotectOption = 0x4000;
inline constexpr std::uint32_t kProtectOption = 0x8000;
inline constexpr std::uint32_t kNoConfigReadBack = 0x10000;
inline constexpr std::uint32_t kNoExtraReadBack = 0x20000;
inline constexpr std::uint32_t kNoLockReadBack = 0x40000;
inline constexpr std::uint32_t kCalibrationForLibrary = 0x80000;
inline constexpr std::uint32_t kIcspAllowed = 0x100000;
inline constexpr std::uint32_t kIcspOnly = 0x200000;
inline constexpr std::uint32_t kPageAlignedRange = 0x400000;
inline constexpr std::uint32_t kReservedRange = 0x800000;
inline constexpr std::uint32_t kDisplayWords = 0x1000000;  // top byte 1
inline constexpr std::uint32_t kDisplayBits = 0x2000000;   // top byte 2
}  // namespace chip_flags

std::array<std::uint8_t, kSelectedChipSize> EncodeSelectedChip(const SelectedChip& chip);
SelectedChip DecodeSelectedChip(std::span<const std::uint8_t, kSelectedChipSize> bytes);

// protocol ranges with behaviour of their own.
inline bool IsTestOnlyProtocol(std::uint8_t protocol) { return protocol >= 208 && protocol <= 223; }
inline bool IsPldProtocol(std::uint8_t protocol) { return protocol >= 224 && protocol <= 239; }
inline bool HasEncryptionTable(std::uint8_t protocol) { return protocol == 1 || protocol == 133; }

}  // namespace brenvo
