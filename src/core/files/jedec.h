// JEDEC fuse maps of programmable logic. The fuse map is CodeBuffer, one byte
// (0 or 1) per fuse. The reader is one pass of a small state machine over the
// file's characters; the writer produces the file the reader reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace brenvo {

struct SelectedChip;

// Reads `text` into fuses[0, fuse_count). The security field "*G0" sets
// `protect_chip`, "*G1" clears it. Returns the number of characters consumed:
// text.size() when the whole file was understood, else the index of the
// character at which reading stopped (everything set before it stays).
std::size_t ReadJedec(std::span<const std::uint8_t> text, std::uint8_t* fuses, std::uint32_t fuse_count,
                      bool& protect_chip);

// The whole text of a JEDEC file for the chip's fuse map `fuses`
// (code_size bytes), dated `now` (local time).
std::string JedecText(const SelectedChip& chip, std::span<const std::uint8_t> fuses, const std::tm& now);

// The maker's web address in the created-by line.
inline constexpr std::string_view kJedecCreatedBy = "https://www.brenvo.com";

}  // namespace brenvo
