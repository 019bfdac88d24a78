// Loading a binary or Intel HEX file into the buffers, as the open command
// does once the load options are chosen: the range check, clearing the target,
// the load itself, the PIC word masking and the reserved-range check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/buffers/buffers.h"
#include "core/common/notifier.h"
#include "core/files/input_source.h"
#include "core/files/intel_hex_reader.h"
#include "core/files/load_findings.h"

namespace brenvo {

struct Workbench;

enum LoadFormat : int { kFormatBinary = 0, kFormatHex = 1 };
enum LoadTarget : int { kTargetCode = 0, kTargetData = 1, kTargetConfig = 2, kTargetExtra = 3, kTargetAll = 4 };
enum ClearMode : int { kClearDisable = 0, kClearDefault = 1, kClearZero = 2, kClearFF = 3 };

struct LoadRequest {
  std::filesystem::path file_name;
  int format = kFormatBinary;
  int target = kTargetCode;
  int load_mode = 0;
  int clear_mode = kClearDefault;
  std::uint32_t file_start = 0;
  std::uint32_t buffer_start = 0;
};

enum class LoadStatus {
  kOk,
  kStartOutOfSize,  // refused before anything changed
  kOpenError,
  kFormatError,
  kOutOfAddress,
  kStopped,    // an "All  Memory" record outside every area ended the load quietly
  kReadError,  // the file failed part-way; what came before it stays loaded
};

struct LoadResult {
  LoadStatus status = LoadStatus::kOk;
  std::string message;  // what the user was shown, empty if nothing
  // Doubts about a load that did not fail (also kept in Workbench::last_load).
  LoadFindings findings;
};

// Called with the progress position (0 .. code_size) while a HEX file loads
// into the code area.
using LoadProgress = std::function<void(std::uint32_t position)>;

// The target's in-use size for the range check: code_size, data_size, 32, extra_size.
std::uint32_t LoadTargetSize(const SelectedChip& chip, int target);
// Whether the chip offers "All  Memory" (config_kind 130-133).
bool HasAllMemoryTarget(std::uint8_t config_kind);

// The whole load as the options dialog's OK runs it, reading from `in` (or
// from request.file_name). Messages go to `notifier`; BufferSum is recomputed.
LoadResult LoadFile(Workbench& wb, const LoadRequest& request, Notifier& notifier, const LoadProgress& progress = {});
LoadResult LoadFrom(Workbench& wb, const LoadRequest& request, InputSource* in, Notifier& notifier,
                    const LoadProgress& progress = {});

// The HEX load alone into the target, no clearing or masking (fuzzing, tests).
HexResult LoadHexInto(Workbench& wb, const LoadRequest& request, InputSource& in, const LoadProgress& progress = {});

// The load-options dialog's initial request for `path`: Intel HEX when the
// path contains ".hex" or ".HEX"; "All  Memory" for such a file on a chip with
// config_kind 130-133, else the target of `active_area`; mode "Normal",
// clear "Clear buffer with default", both offsets 0.
LoadRequest DefaultLoadRequest(const SelectedChip& chip, int active_area, const std::filesystem::path& path);

// A JEDEC file read whole into the fuse map (CodeBuffer) of a programmable
// logic chip; "*G0"/"*G1" tick or clear `protect_chip`. "File open error!" or
// "File format error!..." (the file was not consumed to its end) go to
// `notifier`; what was read before an error stays. BufferSum is recomputed.
LoadResult LoadJedecFile(Workbench& wb, const std::filesystem::path& path, bool& protect_chip, Notifier& notifier);

// "File format error!..." followed by the code, in the user's language.
std::string HexErrorMessage(int code, std::int32_t language_flag);

// The findings of the last load while the buffers still hold what it loaded
// (same chip, same checksum), as LoadFindingTexts gives them; empty otherwise.
std::vector<std::string> PendingLoadWarnings(const LastLoad& last_load, const Buffers& buffers,
                                             const SelectedChip& chip, std::int32_t language_flag);

}  // namespace brenvo
