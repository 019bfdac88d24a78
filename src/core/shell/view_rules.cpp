#include "core/shell/view_rules.h"

#include <cstdlib>

#include "core/catalogue/config_kinds.h"
#include "core/shell/command_ids.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

bool IsDeviceProtocol(std::uint8_t protocol) { return protocol != 0 && !IsTestOnlyProtocol(protocol); }

// Parses what the range edits hold; they only ever contain hex digits, but a
// value typed past 32 bits must not wrap into a small address.
std::uint64_t ParseHex(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
  return value;
}

}  // namespace

int RowWidthFor(int display_unit) {
  switch (display_unit) {
    case kUnitWords: return 8;
    case kUnitBits: return 32;
    default: return 16;
  }
}

std::string AddressPaneText(std::uint32_t current_address, std::uint8_t protocol) {
  if (IsPldProtocol(protocol)) return Format("    %.6d", static_cast<int>(current_address));
  return Format("  %.4X %.4X", current_address >> 16, current_address & 0xFFFF);
}

std::string RangeEndText(const SelectedChip& chip) {
  // A chip without a code area (logic ICs) shows 0 rather than a wrapped -1.
  const std::uint32_t cells = chip.DisplayUnit() == kUnitWords ? chip.code_size / 2 : chip.code_size;
  const std::uint32_t last = cells == 0 ? 0 : cells - 1;
  if (chip.DisplayUnit() == kUnitBits) return Format("%.8d", static_cast<int>(last));
  return Format("%.8X", last);
}

std::optional<char> FilterHexKey(char typed) {
  if ((typed >= '0' && typed <= '9') || (typed >= 'A' && typed <= 'F')) return typed;
  if (typed >= 'a' && typed <= 'f') return static_cast<char>(typed - 'a' + 'A');
  return std::nullopt;
}

bool StartAddressOutOfRange(const SelectedChip& chip, const std::string& text) {
  if (chip.code_size == 0) return false;
  std::uint64_t value = ParseHex(text);
  if (chip.flags & chip_flags::kWordAddressed) value *= 2;
  return value > chip.code_size - 1u;
}

bool EndAddressOutOfRange(const SelectedChip& chip, const std::string& text) {
  if (chip.code_size == 0 || chip.DisplayUnit() == kUnitBits) return false;
  std::uint64_t value = ParseHex(text);
  if (chip.DisplayUnit() == kUnitWords) value *= 2;
  return value > chip.code_size - 1u;
}

EndRounding RoundEndAddress(const SelectedChip& chip, const std::string& text) {
  EndRounding result;
  // A page size of 0 in a damaged record would divide by zero; there is no
  // page to round to, so the text stays.
  if (!(chip.flags & chip_flags::kPageAlignedRange) || chip.param_c == 0) return result;
  const bool doubled = (chip.flags & chip_flags::kWordAddressed) != 0;
  std::uint64_t v = ParseHex(text);
  if (doubled) v *= 2;
  const std::uint64_t page = chip.param_c;
  if ((v + 1) % page == 0) return result;
  const std::uint64_t rounded = v + page - ((v + 1) % page);
  // The edit counts in the same unit the user typed in.
  result.adjusted = true;
  result.text = Format("%llx", static_cast<unsigned long long>(doubled ? rounded / 2 : rounded));
  return result;
}

std::string PageSizeMessage(std::uint32_t page_size, std::int32_t language_flag) {
  static constexpr Bilingual kText{
      "编程页大小为 %d 字节 \t\t\t\t\t\t\n总字节数必须是页大小的整数倍！\t\t\t\t\t\t\n已自动调整结束地址，请确认是否合适！",
      "Programming page size is %d bytes \t\t\t\t\t\t\nTotal bytes must be integral multiple of the page size "
      "!\t\t\t\t\t\t\nAdjust this ending address automatic , please confirm whether appropriately!"};
  return Format(Pick(kText, language_flag), static_cast<int>(page_size));
}

InterfaceChoice ChooseInterface(const SelectedChip& chip) {
  InterfaceChoice c;
  if (chip.flags & chip_flags::kIcspOnly) {
    c.icsp_checked = true;
    c.vcc_checked = true;
    c.interface_byte = kInterfaceIcspVcc;
    c.zif_enabled = false;
  } else {
    c.zif_checked = true;
    c.vcc_enabled = false;
    if (!(chip.flags & chip_flags::kIcspAllowed)) c.icsp_enabled = false;
  }
  return c;
}

std::optional<std::uint8_t> RequestedInterface(const SelectedChip& chip, bool icsp, bool vcc) {
  const InterfaceChoice choice = ChooseInterface(chip);
  if (!icsp && !vcc) return choice.interface_byte;
  if (!choice.icsp_enabled) return std::nullopt;
  return vcc ? kInterfaceIcspVcc : kInterfaceIcsp;
}

std::vector<int> VisibleAreas(const SelectedChip& chip) {
  std::vector<int> areas;
  if (config_kind::HasConfigArea(chip.config_kind)) areas.push_back(kAreaConfig);
  if (chip.data_size != 0 && chip.protocol != 0) areas.push_back(kAreaData);
  areas.push_back(kAreaCode);
  if (chip.flags & chip_flags::kExtraArea) areas.push_back(kAreaExtra);
  return areas;
}

Bilingual ExtraAreaCaption(const SelectedChip& chip) {
  if (HasEncryptionTable(chip.protocol)) return {"加密表", "Encry.TB"};
  return {"用户行", "User.Row"};
}

OptionState ChooseOptions(const SelectedChip& chip) {
  OptionState o;
  o.skip_ff_enabled = (chip.flags & chip_flags::kSkipFF) != 0;
  o.erase_checked = o.erase_enabled = (chip.flags & chip_flags::kErasable) != 0;
  o.check_id_checked = chip.id_length > 0;
  o.unprotect_shown = (chip.flags & chip_flags::kUnprotectOption) != 0;
  o.protect_options_shown = (chip.flags & chip_flags::kProtectOption) != 0;
  o.serial_enabled = chip.protocol != 0 && !(chip.protocol >= 208 && chip.protocol <= 239);
  return o;
}

std::uint32_t AreaRows(const SelectedChip& chip, int area) {
  std::uint32_t cells = 0;
  std::uint32_t width = 16;
  switch (area) {
    case kAreaCode:
      cells = chip.DisplayUnit() == kUnitWords ? chip.code_size / 2 : chip.code_size;
      width = static_cast<std::uint32_t>(RowWidthFor(chip.DisplayUnit()));
      break;
    case kAreaData: cells = chip.data_size; break;
    case kAreaExtra: cells = chip.extra_size; break;
    default: return 0;
  }
  return cells / width + (cells % width != 0 ? 1 : 0);
}

Bilingual ChipTypeText(std::uint32_t chip_type) {
  switch (chip_type) {
    case 1: return {"EEPROM", "EEPROM"};
    case 2: return {"MCU/MPU", "MCU/MPU"};
    case 3: return {"PLD/CPLD", "PLD/CPLD"};
    case 4: return {"SRAM", "SRAM"};
    case 5: return {"LOGIC", "LOGIC"};
    default: return {"", ""};
  }
}

std::string ChipCapacityText(const SelectedChip& chip, std::uint32_t reserved_start,
                             std::uint32_t reserved_end, std::int32_t language_flag) {
  if (chip.protocol == 0) return {};
  constexpr Bilingual kBytes{" 字节", " Bytes"};
  std::string text;
  switch (chip.DisplayUnit()) {
    case kUnitWords:
      text = Format("0x%X", chip.code_size / 2) + Pick({" 字", " Words"}, language_flag);
      break;
    case kUnitBits:
      text = Format("%u", chip.code_size) + Pick({" 位", " Bits"}, language_flag);
      break;
    default: {
      std::uint32_t code = chip.code_size;
      if ((chip.flags & chip_flags::kReservedRange) != 0 && reserved_start < reserved_end) {
        const std::uint32_t reserved = reserved_end - reserved_start;
        code = code > reserved ? code - reserved : 0;
      }
      text = Format("0x%X", code) + Pick(kBytes, language_flag);
      break;
    }
  }
  for (const std::uint32_t size : {chip.data_size, chip.extra_size}) {
    if (size != 0) text += Format(" + 0x%X", size) + Pick(kBytes, language_flag);
  }
  return text;
}

std::string ChecksumText(std::uint32_t buffer_sum) {
  return Format("0x%.4X %.4X", buffer_sum >> 16, buffer_sum & 0xFFFF);
}

std::optional<bool> CommandEnabled(int command_id, const CommandContext& context) {
  static const SelectedChip kNoChip;
  const SelectedChip& chip = context.chip != nullptr ? *context.chip : kNoChip;
  switch (command_id) {
    case cmd::kRead:
    case cmd::kProgram:
    case cmd::kVerify:
    case cmd::kBlankCheck: return IsDeviceProtocol(chip.protocol);
    case cmd::kTest: return !IsDeviceProtocol(chip.protocol);
    case cmd::kErase: return (chip.flags & chip_flags::kErasable) != 0;
    case cmd::kReadId: return (chip.flags & chip_flags::kReadId) != 0;
    case cmd::kMultiProgramming: return MultiProgrammingAllowed(chip);
    case cmd::kProjectClose:
    case cmd::kProjectAttributes:
    case cmd::kProjectPassword: return context.project_open;
    case cmd::kReflashFirmware: return context.firmware_upgrade_allowed;
    case cmd::kDefineBlock:
    case cmd::kFind:
    case cmd::kFindNext:
    case cmd::kGoTo:
    case cmd::kSaveBlockText:
    case cmd::kPaste: return context.active_area != kAreaConfig && !IsPldProtocol(chip.protocol);
    case cmd::kCopy: return context.block_selected;
    case cmd::kToolbarSpacer: return false;
    default: return std::nullopt;
  }
}

}  // namespace brenvo
