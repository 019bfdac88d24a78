// The two checksums the system shows and stores: the IEEE 802.3 CRC-32 (through
// zlib, which is faster than anything we would write) and the plain 32-bit sum
// of bytes used as the buffer checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brenvo {

// Continues a CRC-32 (reflected, polynomial 0xEDB88320, initial value and final
// complement 0xFFFFFFFF) over `bytes`; start with crc = 0. Any length works,
// including more than 4 GiB.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// Adds every byte of `bytes` to `sum`, modulo 2^32.
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes, std::uint32_t sum = 0);

}  // namespace brenvo
