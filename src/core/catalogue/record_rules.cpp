#include "core/catalogue/record_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "catalogue/algorithm_codes.h"
#include "core/config/config_tables.h"
#include "core/operations/pld_row_table.h"

namespace brenvo {

namespace {

constexpr std::array<std::uint32_t, 81> kLogicTesterParts = {
    0x00,   0x01,   0x02,   0x04,   0x07,   0x08,   0x10,   0x11,   0x13,   0x21,   0x27,   0x30,
    0x32,   0x36,   0x42,   0x43,   0x74,   0x86,   0x93,   0x112,  0x122,  0x123,  0x125,  0x126,
    0x133,  0x134,  0x138,  0x139,  0x153,  0x156,  0x157,  0x158,  0x160,  0x161,  0x164,  0x165,
    0x166,  0x174,  0x175,  0x192,  0x193,  0x240,  0x241,  0x244,  0x245,  0x266,  0x268,  0x273,
    0x367,  0x373,  0x374,  0x378,  0x386,  0x390,  0x393,  0x573,  0x576,  0x640,  0xA001, 0xA011,
    0xA012, 0xA013, 0xA014, 0xA015, 0xA017, 0xA018, 0xA019, 0xA023, 0xA025, 0xA049, 0xA050, 0xA051,
    0xA052, 0xA053, 0xA070, 0xA071, 0xA073, 0xA075, 0xA077, 0xA081, 0xA093};

// The status-register, option-byte and DataFlash families find their layout
// by config_index, the others by param_d.
bool LayoutKnown(std::uint8_t kind, std::uint32_t param_d, std::uint32_t config_index) {
  const bool by_index = config_kind::LayoutByConfigIndex(kind);
  return ConfigLayoutExists(kind, by_index ? config_index : param_d);
}

}  // namespace

std::span<const std::uint32_t> LogicTesterParts() { return kLogicTesterParts; }

std::optional<std::string> ApplicationRecordProblem(const ChipRecord& c) {
  if (!LayoutKnown(c.config_kind, c.param_d, c.config_index)) {
    return "config_kind " + std::to_string(c.config_kind) + " has no layout " +
           std::to_string(config_kind::LayoutByConfigIndex(c.config_kind) ? c.config_index : c.param_d) +
           " (config_index or param_d outside its family's table)";
  }
  if (c.protocol >= kAlgoPldFirst && c.protocol <= kAlgoPldLast) {
    const PldRowRecord* geometry = PldRowTable(c.variant);
    if (geometry == nullptr)
      return "fuse-map chip with variant " + std::to_string(c.variant) + ", which has no geometry";
    if (static_cast<std::uint32_t>(geometry->fuse_count) != c.code_size) {
      return "fuse-map code_size " + std::to_string(c.code_size) + " is not the " +
             std::to_string(geometry->fuse_count) + " fuses of variant " + std::to_string(c.variant);
    }
  }
  if (c.chip_type == 5 &&
      std::find(kLogicTesterParts.begin(), kLogicTesterParts.end(), c.data_size) == kLogicTesterParts.end()) {
    return "the logic tester has no test for part number " + std::to_string(c.data_size);
  }
  return std::nullopt;
}

extern "C" const char* ApplicationRecordCheck(const ChipRecord* record) {
  thread_local std::string reason;
  if (record == nullptr) return "no record";
  const std::optional<std::string> problem = ApplicationRecordProblem(*record);
  if (!problem) return nullptr;
  reason = *problem;
  return reason.c_str();
}

}  // namespace brenvo
