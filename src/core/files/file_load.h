// Loading a binary or Intel HEX file into the buffers, as the open command
// does once the load options are chosen: the range check, clearing the target,
// the load itself, the PIC word masking and the reserved-range check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/common/notifier.h"
#include "core/files/input_source.h"
#include "core/files/intel_hex_reader.h"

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
  kStopped,  // an "All  Memory" record outside every area ended the load quietly
};

struct LoadResult {
  LoadStatus status = LoadStatus::kOk;
  std::string message;  // what the user was shown, empty if nothing
};

// Called with the progress position (0 .. code_size) while a HEX file loads
// into the code area.
using LoadProgress = std::function<void(std::uint32_t position)>;

// The target's in-use size for the range check: code_size, data_size, 32, extra_size.
std::uint32_t LoadTargetSize(const Workbench& wb, int target);
// Whether the chip offers "All  Memory" (config_kind 130-133).
bool HasAllMemoryTarget(std::uint8_t config_kind);

// The whole load as the options dialog's OK runs it, reading from `in` (or
// from request.file_name). Messages go to `notifier`; BufferSum is recomputed.
LoadResult LoadFile(Workbench& wb, const LoadRequest& request, Notifier& notifier, const LoadProgress& progress = {});
LoadResult LoadFrom(Workbench& wb, const LoadRequest& request, InputSource* in, Notifier& notifier,
                    const LoadProgress& progress = {});

// The HEX load alone into the target, no clearing or masking (fuzzing, tests).
HexResult LoadHexInto(Workbench& wb, const LoadRequest& request, InputSource& in, const LoadProgress& progress = {});

// "File format error!..." followed by the code, in the user's language.
std::string HexErrorMessage(int code, std::int32_t language_flag);

}  // namespace brenvo
