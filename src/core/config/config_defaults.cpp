// The configuration side of a chip selection: family defaults into
// ConfigBlock and the counts, verify mask, reserved range and chip ID the
// operations read. A chip whose record points at a missing table entry keeps
// the bytes it has (the catalogue self-check refuses such records).
#include "core/config/config_defaults.h"

#include "core/catalogue/config_kinds.h"
#include "core/config/config_tables.h"
#include "core/config/protection_values.h"

namespace brenvo {
namespace {

void FillUserIdWords(ConfigBlock& block, std::uint16_t value) {
  for (std::size_t k = 0; k < 16; ++k) block.SetUserIdWord(k, value);
}

void ApplyOptionDefaults(const Mcs51OptionLayout& layout, ConfigBlock& block) {
  for (std::size_t i = 0; i < 12; ++i) block.bytes[i] = 0xFF;
  for (const OptionDescriptor* option : layout.options) {
    if (option == nullptr || option->default_choice >= option->choices.size()) continue;
    std::uint8_t& b = block.bytes[option->byte];
    b = static_cast<std::uint8_t>((b & ~option->mask) |
                                  (option->choices[option->default_choice].value & option->mask));
  }
}

}  // namespace

void SetConfigDefaults(const SelectedChip& chip, ConfigBlock& block) {
  auto config = block.config();
  switch (chip.config_kind) {
    case config_kind::kAvrFuses:
      if (const AvrFuseLayout* l = FindAvrFuseLayout(chip.param_d)) {
        for (std::size_t i = 0; i < 3; ++i) config[i] = l->names->blocks[i].default_value;
      }
      break;
    case config_kind::kPic18:
    case config_kind::kPic18Short:
      if (const Pic18Layout* l = FindPic18Layout(chip.config_kind, chip.param_d)) {
        for (std::size_t i = 0; i < l->names->rows.size(); ++i) config[i] = l->names->rows[i].default_value;
      }
      if (chip.config_kind == config_kind::kPic18) {
        for (auto& b : block.user_id()) b = 0xFF;
      }
      break;
    case config_kind::kPic14:
    case config_kind::kPic12: {
      const std::uint16_t blank = chip.config_kind == config_kind::kPic14 ? 0x3FFF : 0x0FFF;
      std::uint16_t word0 = block.ConfigWord(0);
      if (chip.config_kind == config_kind::kPic14) {
        if (const Pic14Layout* l = FindPic14Layout(chip.param_d)) word0 = l->names->default0;
      } else if (const Pic12Layout* l = FindPic12Layout(chip.param_d)) {
        word0 = l->names->default_word;
      }
      block.SetConfigWord(0, word0);
      for (std::size_t k = 1; k <= 3; ++k) block.SetConfigWord(k, blank);
      FillUserIdWords(block, blank);
      break;
    }
    case config_kind::kAvrOneFuse:
      if (const SmallAvrLayout* l = FindSmallAvrLayout(chip.param_d)) config[0] = l->fuse_default;
      break;
    case config_kind::k8051FourLocks:
    case config_kind::k8051ThreeLocks:
      config[0] = chip.variant == 4 ? 250 : 0;
      // Variants 4 and 5 write their lock bits inverted (0 programs all three,
      // AT89S8253 style), so their unlocked value is 0x07: a Program left at
      // the defaults must never lock a chip the user did not ask to lock.
      block.lock()[0] = chip.variant == 4 || chip.variant == 5 ? 0x07 : 0x00;
      break;
    case config_kind::k8051LockOptions:
    case config_kind::k8051LockedBit:
    case config_kind::k8051LockedBitIsp:
      config[0] = 0;
      block.lock()[0] = 0;
      break;
    case config_kind::k8051SecurityRegister:
      config[0] = 0xFF;
      break;
    case config_kind::kStatusRegister:
      if (const StatusRegisterLayout* l = FindStatusRegisterLayout(chip.config_index))
        config[0] = l->default_value;
      break;
    case config_kind::k8051OptionLists:
      if (const Mcs51OptionLayout* l = FindMcs51OptionLayout(chip.config_index))
        ApplyOptionDefaults(*l, block);
      break;
    case config_kind::kDataFlash:
      if (const DataFlashLayout* l = FindDataFlashLayout(chip.config_index)) {
        for (auto& b : config) b = 0;
        if (l->power_of_two != 0) config[0] = 1;
      }
      break;
    case config_kind::kStatusTwoBytes:
    case config_kind::kStatusThreeBytes:
      if (const MultiStatusLayout* l = FindMultiStatusLayout(chip.config_kind, chip.config_index)) {
        for (std::size_t i = 0; i < l->byte_count; ++i) config[i] = l->default_value[i];
      }
      break;
    default:
      break;
  }
}

void ApplyConfigSelection(SelectedChip& chip, ConfigBlock& block, ConfigState& state) {
  state.Reset();
  SetConfigDefaults(chip, block);
  switch (chip.config_kind) {
    case config_kind::kAvrFuses:
      if (const AvrFuseLayout* l = FindAvrFuseLayout(chip.param_d)) {
        block.lock()[0] = l->names->blocks[3].default_value;
        block.calib_value() = 0;
        block.calib_target() = 0;
        block.set_calib_address(0);
        state.ConfigUnitCount = 1u + l->extended_byte + l->high_byte;
        state.ConfigWriteCount = state.ConfigUnitCount;
      }
      break;
    case config_kind::kProtectRegister:
      ApplyProtectRegisterDefaults(chip, block);
      break;
    case config_kind::kPic18:
    case config_kind::kPic18Short:
      if (const Pic18Layout* l = FindPic18Layout(chip.config_kind, chip.param_d)) {
        // A layout whose ID is not known keeps the catalogue's chip_id rather
        // than making every chip-ID check fail.
        if (Pic18ChipId(*l) != 0) chip.chip_id = Pic18ChipId(*l);
        // Only the bits the part implements are verified: it reads the others
        // (and whole unimplemented bytes such as CONFIG3L) as 0, while HEX
        // files pad those gaps with FF.
        for (std::size_t r = 0; r < l->names->rows.size() && r < state.ConfigVerifyMask.size(); ++r) {
          std::uint8_t implemented = 0;
          for (std::size_t b = 0; b < 8; ++b) {
            const char* name = l->names->rows[r].names[b];
            if (name != nullptr && *name != '\0')
              implemented = static_cast<std::uint8_t>(implemented | (0x80u >> b));
          }
          state.ConfigVerifyMask[r] = implemented;
        }
      }
      break;
    case config_kind::kPic14:
      if (const Pic14Layout* l = FindPic14Layout(chip.param_d)) {
        if (l->chip_id != 0) chip.chip_id = l->chip_id;
        if (l->index >= 63 && l->index <= 66) {
          state.ConfigVerifyMask[0] = 0xFF;
          state.ConfigVerifyMask[1] = 0x01;
        }
        if (l->two_word != 0) {
          state.ConfigWriteCount = 2;
          state.ConfigUnitCount = l->extra_words == 0 ? 2 : l->extra_words + 1;
        } else {
          state.ConfigWriteCount = 1;
          state.ConfigUnitCount = l->extra_words + 1;
        }
      }
      break;
    case config_kind::kPic12:
      if (const Pic12Layout* l = FindPic12Layout(chip.param_d)) {
        state.ConfigVerifyMask[0] = static_cast<std::uint8_t>(l->names->mask & 0xFF);
        state.ConfigVerifyMask[1] = static_cast<std::uint8_t>(l->names->mask >> 8);
        state.ConfigWriteCount = 1;
        state.ConfigUnitCount = l->word_count;
      }
      break;
    case config_kind::kAvrOneFuse:
      if (const SmallAvrLayout* l = FindSmallAvrLayout(chip.param_d)) block.lock()[0] = l->lock_default;
      break;
    case config_kind::kStatusRegister:
      if (const StatusRegisterLayout* l = FindStatusRegisterLayout(chip.config_index)) {
        state.ConfigVerifyMask[0] = l->implemented_mask;
      }
      break;
    case config_kind::k8051OptionLists:
      if (const Mcs51OptionLayout* l = FindMcs51OptionLayout(chip.config_index)) {
        // The range exists only for chips that declare one; the others keep it empty.
        if ((chip.flags & chip_flags::kReservedRange) != 0) {
          state.ReservedStart = l->reserved_start;
          state.ReservedEnd = l->reserved_end;
        }
        state.ConfigUnitCount = l->option_bytes;
        state.ConfigWriteCount = l->option_bytes;
        for (std::size_t i = 0; i < l->verify_mask.size(); ++i) state.ConfigVerifyMask[i] = l->verify_mask[i];
      }
      break;
    case config_kind::kDataFlash:
      if (const DataFlashLayout* l = FindDataFlashLayout(chip.config_index)) {
        state.ConfigUnitCount = l->unit_count;
        state.ConfigWriteCount = l->unit_count;
      }
      break;
    case config_kind::kStatusTwoBytes:
    case config_kind::kStatusThreeBytes:
      if (const MultiStatusLayout* l = FindMultiStatusLayout(chip.config_kind, chip.config_index)) {
        for (std::size_t i = 0; i < l->byte_count; ++i) state.ConfigVerifyMask[i] = l->implemented_mask[i];
        state.ConfigUnitCount = l->byte_count;
        state.ConfigWriteCount = l->byte_count;
      }
      break;
    default:
      break;
  }
}

bool Pic14TwoWordLayout(std::uint32_t param_d) {
  const Pic14Layout* l = FindPic14Layout(param_d);
  return l != nullptr && l->two_word != 0;
}

int Pic12WordCount(std::uint32_t param_d) {
  const Pic12Layout* l = FindPic12Layout(param_d);
  return l != nullptr ? static_cast<int>(l->word_count) : 0;
}

int Pic14IdWidth(std::uint32_t param_d) {
  const Pic14Layout* l = FindPic14Layout(param_d);
  return l != nullptr ? static_cast<int>(l->id_width) : 0;
}

int AvrCalibrationByteCount(std::uint32_t param_d) {
  const AvrFuseLayout* l = FindAvrFuseLayout(param_d);
  return l != nullptr ? static_cast<int>(l->calibration_bytes) : 0;
}

bool ConfigLayoutExists(std::uint8_t config_kind, std::uint32_t param_d_or_index) {
  const std::uint32_t i = param_d_or_index;
  switch (config_kind) {
    case config_kind::kAvrFuses:
      return FindAvrFuseLayout(i) != nullptr;
    case config_kind::kPic18:
    case config_kind::kPic18Short:
      return FindPic18Layout(config_kind, i) != nullptr;
    case config_kind::kPic14:
      return FindPic14Layout(i) != nullptr;
    case config_kind::kPic12:
      return FindPic12Layout(i) != nullptr;
    case config_kind::kAvrOneFuse:
      return FindSmallAvrLayout(i) != nullptr;
    case config_kind::kStatusRegister:
      return FindStatusRegisterLayout(i) != nullptr;
    case config_kind::k8051OptionLists:
      return FindMcs51OptionLayout(i) != nullptr;
    case config_kind::kDataFlash:
      return FindDataFlashLayout(i) != nullptr;
    case config_kind::kStatusTwoBytes:
    case config_kind::kStatusThreeBytes:
      return FindMultiStatusLayout(config_kind, i) != nullptr;
    default:
      return true;
  }
}

std::uint32_t ConfigLayoutChipId(std::uint8_t config_kind, std::uint32_t param_d_or_index) {
  if (config_kind == config_kind::kPic14) {
    const Pic14Layout* l = FindPic14Layout(param_d_or_index);
    return l != nullptr ? l->chip_id : 0;
  }
  if (config_kind == config_kind::kPic18 || config_kind == config_kind::kPic18Short) {
    const Pic18Layout* l = FindPic18Layout(config_kind, param_d_or_index);
    return l != nullptr ? Pic18ChipId(*l) : 0;
  }
  return 0;
}

}  // namespace brenvo
