// ConfigBlock: the 256 bytes of configuration state of the selected chip. It is
// one byte array because it is treated as bytes by the chip read (a register
// reply is copied to its start), project files, the buffer CRC and file loads;
// the named fields are views into it.
//
//   0   32 config      configuration / fuse bytes or status register ("CONFIG")
//   32  32 user_id     user ID bytes
//   64  32 lock        lock bits
//   96   1 calib_value   97 1 calib_target (0 none, 1 code, 2 data)
//   98   2 reserved     100 4 calib_address
//   104 64 rc_calib    calibration values read before an operation
//   168 88 reserved    (saved with the block and covered by BufferCrc)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/common/little_endian.h"

namespace brenvo {

inline constexpr std::size_t kConfigBlockSize = 256;

struct ConfigBlock {
  std::array<std::uint8_t, kConfigBlockSize> bytes{};

  std::span<std::uint8_t, 32> config() { return std::span<std::uint8_t, 32>(&bytes[0], 32); }
  std::span<std::uint8_t, 32> user_id() { return std::span<std::uint8_t, 32>(&bytes[32], 32); }
  std::span<std::uint8_t, 32> lock() { return std::span<std::uint8_t, 32>(&bytes[64], 32); }
  std::span<std::uint8_t, 64> rc_calib() { return std::span<std::uint8_t, 64>(&bytes[104], 64); }
  std::span<const std::uint8_t, 32> config() const { return std::span<const std::uint8_t, 32>(&bytes[0], 32); }
  std::span<const std::uint8_t, 32> user_id() const { return std::span<const std::uint8_t, 32>(&bytes[32], 32); }
  std::span<const std::uint8_t, 32> lock() const { return std::span<const std::uint8_t, 32>(&bytes[64], 32); }
  std::span<const std::uint8_t, 64> rc_calib() const { return std::span<const std::uint8_t, 64>(&bytes[104], 64); }

  std::uint8_t& calib_value() { return bytes[96]; }
  std::uint8_t& calib_target() { return bytes[97]; }
  std::uint8_t calib_value() const { return bytes[96]; }
  std::uint8_t calib_target() const { return bytes[97]; }
  std::uint32_t calib_address() const { return LoadU32(&bytes[100]); }
  void set_calib_address(std::uint32_t address) { StoreU32(&bytes[100], address); }

  // 16-bit little-endian word k of `config` (PIC families keep words there).
  std::uint16_t ConfigWord(std::size_t k) const { return LoadU16(&bytes[2 * k]); }
  void SetConfigWord(std::size_t k, std::uint16_t value) { StoreU16(&bytes[2 * k], value); }
  std::uint16_t UserIdWord(std::size_t k) const { return LoadU16(&bytes[32 + 2 * k]); }
  void SetUserIdWord(std::size_t k, std::uint16_t value) { StoreU16(&bytes[32 + 2 * k], value); }
};

}  // namespace brenvo
