// The three comparison routines of the operations and their reports:
// ScanBlank finds the first cell that is not erased (blank check), CompareFirst
// the first difference (verify after programming, production slots),
// CompareAll marks and counts every difference and asks about each (Verify).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/catalogue/selected_chip.h"
#include "core/config/config_state.h"
#include "core/operations/operation_reporter.h"

namespace brenvo {

enum class AreaKind { kCode, kData, kExtra, kConfig, kLock, kUserId };

struct CompareSetup {
  const SelectedChip& chip;
  const ConfigState& config;
  std::int32_t language_flag = 0;
};

// True when `block` (at `offset` in its area) is blank. Otherwise `message`
// holds the report of the first cell that is not, and the reporter beeps.
bool ScanBlank(const CompareSetup& setup, std::span<const std::uint8_t> block, AreaKind kind, std::uint32_t offset,
               std::string& message, OperationReporter& reporter);

// True when chip bytes equal buffer bytes (configuration under
// ConfigVerifyMask, the extra area without its skipped bytes). Otherwise
// `message` reports the first difference and the reporter beeps.
bool CompareFirst(const CompareSetup& setup, std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> chip,
                  AreaKind kind, std::uint32_t offset, std::string& message, OperationReporter& reporter);

// Verify's comparison: marks every difference with 1 in `marks` (code, data,
// extra; indexed by offset + index, ignored when too short), counts it and,
// unless `choice` is already mark-all, asks the user; returns the choice (stop
// means the caller stops). `choice` lives for the whole Verify run.
MismatchChoice CompareAll(const CompareSetup& setup, std::span<const std::uint8_t> buffer,
                          std::span<const std::uint8_t> chip, AreaKind kind, std::uint32_t offset,
                          std::span<std::uint8_t> marks, std::uint32_t& counter, MismatchChoice& choice,
                          OperationReporter& reporter);

// Fuse-map reports (fuse numbers in decimal).
std::string FuseNotBlankMessage(std::uint32_t fuse, std::int32_t language_flag);
std::string FuseVerifyMessage(std::uint32_t fuse, int buffer_value, int chip_value, std::int32_t language_flag);

}  // namespace brenvo
