#include "core/config/voltage_options.h"

#include "catalogue/algorithm_codes.h"
#include "core/catalogue/config_kinds.h"

namespace brenvo {
namespace {

constexpr VoltageEntry kVpp6[] = {{"10.00V", 4}, {"12.50V", 0}, {"13.50V", 3},
                                  {"14.00V", 5}, {"16.00V", 1}, {"21.00V", 2}};
constexpr VoltageEntry kVpp7[] = {{"10.00V", 4}, {"12.50V", 0}, {"13.50V", 3}, {"14.00V", 5},
                                  {"16.00V", 1}, {"18.00V", 6}, {"21.00V", 2}};
constexpr VoltageEntry kSupply[] = {{"3.30V", 2}, {"4.00V", 1}, {"4.50V", 5},
                                    {"5.00V", 0}, {"5.50V", 4}, {"6.25V", 3}};
constexpr VoltageEntry kPulse[] = {{"25us", 25},   {"50us", 50},   {"100us", 100},
                                   {"200us", 200}, {"500us", 500}, {"1000us", 1000}};

constexpr Bilingual kVppCaption{"编程电压VPP:", "VPP Program:"};
constexpr Bilingual kVddCaption{"写入电压VDD:", "VDD Write:"};
constexpr Bilingual kVccCaption{"校验电压VCC:", "VCC Verify:"};
constexpr Bilingual kPulseCaption{"编程脉冲延时:", "Pulse Delay:"};

int Find(std::span<const VoltageEntry> entries, std::uint32_t code) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::vector<VoltageList> BuildVoltageOptions(const SelectedChip& chip) {
  const std::uint32_t vpp = chip.voltage_a >> 4;
  if (chip.config_kind == config_kind::kVoltageLists) {
    return {{kVppList, kVppCaption, kVpp6, Find(kVpp6, vpp)},
            {kVddList, kVddCaption, kSupply, Find(kSupply, chip.voltage_b >> 4)},
            {kVccList, kVccCaption, kSupply, Find(kSupply, chip.voltage_b & 0x0Fu)},
            {kPulseList, kPulseCaption, kPulse, Find(kPulse, chip.param_d)}};
  }
  if (chip.config_kind == config_kind::kVppProtect)
    return {{kVpp7List, kVppCaption, kVpp7, Find(kVpp7, vpp)}};
  return {};
}

bool HasProtectChipOption(const SelectedChip& chip) {
  return chip.config_kind == config_kind::kVppProtect ||
         (chip.protocol >= kAlgoPldFirst && chip.protocol <= kAlgoPldLast);
}

Bilingual ProtectChipCaption() { return {"编程后加密芯片", "Protect Chip"}; }

bool ApplyVoltageChoice(int id, int index, SelectedChip& chip) {
  for (const VoltageList& list : BuildVoltageOptions(chip)) {
    if (list.id != id) continue;
    if (index < 0 || static_cast<std::size_t>(index) >= list.entries.size()) return false;
    const std::uint32_t code = list.entries[index].code;
    switch (id) {
      case kVppList:
      case kVpp7List:
        chip.voltage_a = static_cast<std::uint8_t>((code << 4) | (chip.voltage_a & 0x0Fu));
        break;
      case kVddList:
        chip.voltage_b = static_cast<std::uint8_t>((code << 4) | (chip.voltage_b & 0x0Fu));
        break;
      case kVccList:
        chip.voltage_b = static_cast<std::uint8_t>((chip.voltage_b & 0xF0u) | code);
        break;
      case kPulseList:
        chip.param_d = code;
        break;
      default:
        return false;
    }
    return true;
  }
  return false;
}

}  // namespace brenvo
