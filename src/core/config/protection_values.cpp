#include "core/config/protection_values.h"

#include "core/common/text.h"

namespace brenvo {
namespace {

constexpr SectorTitles kA{{"X", "SEC0", "SEC1", "SEC2", "SEC3", "SEC4", "SEC5", "SEC6", "SEC7"}, 45};
constexpr SectorTitles kB{{"X", "SEC0", "SEC1", "SEC2", "SEC3", "SEC4", "SEC5", "SEC6", ""}, 50};
constexpr SectorTitles kC{{"X", "Chip Protection State", "", "", "", "", "", "", ""}, 360};
constexpr SectorTitles kD{{"X", "SECTOR0", "SECTOR1", "", "", "", "", "", ""}, 180};
constexpr SectorTitles kE{{"X", "SECTOR0", "SECTOR1", "SECTOR2", "SECTOR3", "", "", "", ""}, 90};
constexpr SectorTitles kF{{"X", "Boot Sector Protection State", "", "", "", "", "", "", ""}, 360};

constexpr SectorLayout kSectorLayouts[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}, 0, &kA},
    {{0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000}, 8, &kA},
    {{0, 0x4000, 0x8000, 0xC000, 0x10000, 0x14000, 0x18000, 0x1C000}, 8, &kA},
    {{0, 0x8000, 0x10000, 0x18000, 0x20000, 0x28000, 0x30000, 0x38000}, 8, &kA},
    {{0, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000}, 8, &kA},
    {{0, 0x8000, 0x10000, 0x18000, 0x1C000, 0x1D000, 0x1E000, 0}, 7, &kB},
    {{0, 0x2000, 0x3000, 0x4000, 0x8000, 0x10000, 0x18000, 0}, 7, &kB},
    {{0, 0x10000, 0x20000, 0x30000, 0x38000, 0x3A000, 0x3C000, 0}, 7, &kB},
    {{0, 0x4000, 0x6000, 0x8000, 0x10000, 0x20000, 0x30000, 0}, 7, &kB},
    {{0, 0, 0, 0, 0, 0, 0, 0}, 1, &kC},
    {{0, 0x8000, 0, 0, 0, 0, 0, 0}, 2, &kD},
    {{0, 0x8000, 0x10000, 0x18000, 0, 0, 0, 0}, 4, &kE},
    {{0x3C000, 0, 0, 0, 0, 0, 0, 0}, 1, &kF},
    {{0xC000, 0, 0, 0, 0, 0, 0, 0}, 1, &kF},
    {{0, 0x4000, 0x8000, 0xC000, 0, 0, 0, 0}, 4, &kE},
};

// The panel's digit rule: codes up to '@' count from '0', the others from 'A'
// (lower-case letters are folded first so "ff" means 0xFF).
int PanelDigit(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const int code = static_cast<unsigned char>(c);
  return code <= 0x40 ? code - '0' : code - 55;
}

}  // namespace

std::span<const SectorLayout> SectorLayouts() { return kSectorLayouts; }

const SectorLayout* FindSectorLayout(std::uint32_t param_d) {
  if (param_d >= std::size(kSectorLayouts)) return nullptr;
  return &kSectorLayouts[param_d];
}

std::string ToggleLockCell(std::string_view cell) {
  return std::string(cell.find("NO") != std::string_view::npos ? kSectorLocked : kSectorUnlocked);
}

std::uint8_t LockMaskFromCells(std::span<const std::string> cells) {
  std::uint8_t mask = 0;
  for (std::size_t i = 1; i <= 8 && i < cells.size(); ++i) {
    if (cells[i].find("LOCK") != std::string::npos) mask = static_cast<std::uint8_t>(mask | (1u << (i - 1)));
  }
  return mask;
}

void ApplyProtectRegisterDefaults(const SelectedChip& chip, ConfigBlock& block) {
  block.bytes[0] = 1;
  block.bytes[1] = static_cast<std::uint8_t>((chip.code_size / 2 - 1) & 0xFF);
}

void ApplyProtectAddressText(std::string_view text, ConfigBlock& block) {
  if (text.empty()) return;
  const std::string_view t = text.substr(0, 2);
  int value = PanelDigit(t[0]);
  if (t.size() == 2) value = value * 16 + PanelDigit(t[1]);
  block.bytes[1] = static_cast<std::uint8_t>(value & 0xFF);
}

void ApplyPic18UserIdText(std::string_view text, ConfigBlock& block) {
  const std::string_view t = text.substr(0, 16);
  auto uid = block.user_id();
  std::size_t k = 0;
  for (; 2 * k < t.size(); ++k) {
    int value = PanelDigit(t[2 * k]) * 16;
    if (2 * k + 1 < t.size()) value += PanelDigit(t[2 * k + 1]);
    uid[k] = static_cast<std::uint8_t>(value & 0xFF);
  }
  for (; k < 8; ++k) uid[k] = 0;
}

std::string Pic18UserIdText(const ConfigBlock& block) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += Format("%.2X", block.user_id()[i]);
  return out;
}

std::string CalibrationBytesText(std::span<const std::uint8_t> bytes) {
  std::string out = bytes.size() == 4 || bytes.size() == 2 ? "(LOW)" : "";
  for (std::uint8_t b : bytes) out += Format("%.2X ", b);
  return out;
}

}  // namespace brenvo
