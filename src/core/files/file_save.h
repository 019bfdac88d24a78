// Saving the active area as a binary image or Intel HEX, every area of a PIC
// into one HEX file, or the fuse map of programmable logic as JEDEC. Every
// file is written through AtomicFile: a failed save leaves the previous file
// as it was.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "core/buffers/buffers.h"
#include "core/common/notifier.h"
#include "core/files/intel_hex_writer.h"

namespace brenvo {

struct Workbench;

enum SaveFormat : int { kSaveBinary = 0, kSaveJedec = 1, kSaveHex = 2 };

// Save-dialog filter entries for ordinary chips.
inline constexpr int kSaveFilterBin = 1;
inline constexpr int kSaveFilterHex = 2;

// The format that the chip and the chosen filter entry fix, with the
// extension appended to `path` unless the path already holds it.
SaveFormat ResolveSavePath(std::uint8_t protocol, int filter_index, std::string& path);

// The bytes a binary or single-area HEX save writes for `area`.
std::span<const std::uint8_t> SaveAreaBytes(Buffers& buffers, const SelectedChip& chip,
                                            const ConfigBlock& config_block, int area);

// The combined HEX of config_kind 130-133 (without the end record).
void WriteAllAreasHex(HexTextWriter& out, Buffers& buffers, const SelectedChip& chip,
                      const ConfigBlock& config_block);

using LocalClock = std::function<std::tm()>;
std::tm LocalNow();

// Writes the active area in `format` to `path` and tells the user where it
// went, or that the save failed. True on success.
bool SaveFile(Workbench& wb, const std::filesystem::path& path, SaveFormat format, Notifier& notifier,
              const LocalClock& clock = LocalNow);

}  // namespace brenvo
