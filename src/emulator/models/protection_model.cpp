#include "emulator/models/protection_model.h"

#include "core/catalogue/config_kinds.h"
#include "core/config/protection_values.h"

namespace brenvo::emu {
namespace {

constexpr std::size_t kModeByte = 4;
constexpr std::size_t kRegisterEnableByte = 7;
constexpr std::size_t kRegisterAddressByte = 8;
// A DataFlash protect register names sectors of 64 KiB: those up to the
// address byte are protected while the register is enabled.
constexpr std::uint32_t kDataFlashSectorShift = 16;

bool SectorKind(const SelectedChip& chip) { return config_kind::IsSectorProtect(chip.config_kind); }

// The end (exclusive) of sector `i` of the layout: the next start above it,
// or the chip's end.
std::uint64_t SectorEnd(const SectorLayout& layout, int i, std::uint32_t code_size) {
  std::uint64_t end = code_size;
  for (int k = 0; k < layout.count; ++k) {
    const std::uint32_t s = layout.starts[static_cast<std::size_t>(k)];
    if (s > layout.starts[static_cast<std::size_t>(i)] && s < end) end = s;
  }
  return end;
}

}  // namespace

void ProtectionModel::Insert(const SelectedChip& chip) {
  sector_mask_ = 0;
  register_enable_ = 1;
  register_address_ = static_cast<std::uint8_t>((chip.code_size / 2 - 1) & 0xFF);
}

bool ProtectionModel::Handles(const SelectedChip& chip) const {
  return SectorKind(chip) || chip.config_kind == config_kind::kProtectRegister;
}

std::vector<std::uint8_t> ProtectionModel::Read(const SelectedChip& chip) const {
  std::vector<std::uint8_t> reply(64, 0);
  if (chip.config_kind == config_kind::kProtectRegister) {
    reply[0] = register_enable_;
    reply[1] = register_address_;
    return reply;
  }
  const SectorLayout* layout = FindSectorLayout(chip.param_d);
  if (layout == nullptr) return reply;
  for (int i = 0; i < layout->count; ++i) reply[static_cast<std::size_t>(i)] = (sector_mask_ >> i) & 1;
  return reply;
}

void ProtectionModel::Write(const SelectedChip& chip, std::span<const std::uint8_t> command) {
  if (chip.config_kind == config_kind::kProtectRegister) {
    if (command.size() > kRegisterAddressByte) {
      register_enable_ = command[kRegisterEnableByte];
      register_address_ = command[kRegisterAddressByte];
    }
    return;
  }
  const SectorLayout* layout = FindSectorLayout(chip.param_d);
  if (layout == nullptr || command.size() <= kModeByte) return;
  const unsigned valid = (1u << layout->count) - 1u;
  sector_mask_ = static_cast<std::uint8_t>(command[kModeByte] & valid);
}

void ProtectionModel::Clear(const SelectedChip& chip) {
  if (SectorKind(chip)) sector_mask_ = 0;
}

bool ProtectionModel::AnyLocked(const SelectedChip& chip) const {
  if (chip.config_kind == config_kind::kProtectRegister) return register_enable_ == 0;
  return SectorKind(chip) && sector_mask_ != 0;
}

bool ProtectionModel::Locked(const SelectedChip& chip, std::uint32_t offset) const {
  if (chip.config_kind == config_kind::kProtectRegister) {
    return register_enable_ == 0 && (offset >> kDataFlashSectorShift) <= register_address_;
  }
  if (!SectorKind(chip) || sector_mask_ == 0) return false;
  const SectorLayout* layout = FindSectorLayout(chip.param_d);
  if (layout == nullptr) return false;
  for (int i = 0; i < layout->count; ++i) {
    if (((sector_mask_ >> i) & 1) == 0) continue;
    const std::uint32_t start = layout->starts[static_cast<std::size_t>(i)];
    if (offset >= start && offset < SectorEnd(*layout, i, chip.code_size)) return true;
  }
  return false;
}

}  // namespace brenvo::emu
