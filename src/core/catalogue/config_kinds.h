// The values of the chip record's `config_kind` byte, by name. Bit 7 set
// means the chip has a configuration area and an editor family; the values
// below 0x80 give the main view's protection panel or voltage options. The
// numbers are those of the catalogue records and project files, so they are
// fixed; everything else spells them by these names.
#pragma once

#include <cstdint>

namespace brenvo::config_kind {

// ---- No configuration area (bit 7 clear) ----------------------------------

// Serial EEPROM and flash chips with per-sector write protection; the three
// differ in how the protection is cleared.
inline constexpr std::uint8_t kSectorProtect98401 = 2;
inline constexpr std::uint8_t kSectorProtect = 3;
inline constexpr std::uint8_t kSectorProtectFull = 4;
// DataFlash with a protect register (enable flag and address byte).
inline constexpr std::uint8_t kProtectRegister = 5;
// VPP, VDD, VCC and pulse lists.
inline constexpr std::uint8_t kVoltageLists = 6;
// Protect-chip box and a seven-level VPP list.
inline constexpr std::uint8_t kVppProtect = 7;
// A note on the encryption table, no controls.
inline constexpr std::uint8_t kEncryptionNote = 9;

// ---- Configuration families (bit 7 set) -----------------------------------

inline constexpr std::uint8_t kConfigAreaBit = 0x80;

inline constexpr std::uint8_t kAvrFuses = 129;         // fuse bytes, lock byte, calibration byte
inline constexpr std::uint8_t kPic18 = 130;            // 14 configuration bytes 0x300000-0x30000D
inline constexpr std::uint8_t kPic14 = 131;            // 14-bit word(s) at 2007h (and 2008h)
inline constexpr std::uint8_t kPic12 = 132;            // 12-bit word, reset vector, OSCCAL backup
inline constexpr std::uint8_t kPic18Short = 133;       // 8 configuration bytes 0x300000-0x300007
inline constexpr std::uint8_t kAvrOneFuse = 134;       // one fuse byte and a lock radio group
inline constexpr std::uint8_t k8051FourLocks = 135;    // lock levels LB1-LB3, four radios
inline constexpr std::uint8_t k8051ThreeLocks = 136;   // lock levels LB1-LB2, three radios
inline constexpr std::uint8_t k8051LockOptions = 137;  // SB1-SB3 and "Enable Clock Double" options
inline constexpr std::uint8_t k8051SecurityRegister = 138;
inline constexpr std::uint8_t kStatusRegister = 139;  // one serial-EEPROM status byte
inline constexpr std::uint8_t k8051LockedBit = 140;
inline constexpr std::uint8_t k8051LockedBitIsp = 141;  // adds the ISP page count
inline constexpr std::uint8_t k8051OptionLists = 142;   // option bytes as drop-down lists
inline constexpr std::uint8_t kDataFlash = 143;         // page size, lockdown, sector protection
inline constexpr std::uint8_t kStatusTwoBytes = 144;
inline constexpr std::uint8_t kStatusThreeBytes = 145;

inline constexpr bool HasConfigArea(std::uint8_t kind) { return (kind & kConfigAreaBit) != 0; }

// PIC word chips whose code words are narrower than 16 bits (0x3FFF, 0x0FFF).
inline constexpr bool IsPicNarrowWord(std::uint8_t kind) { return kind == kPic14 || kind == kPic12; }

// The kinds of per-sector write protection.
inline constexpr bool IsSectorProtect(std::uint8_t kind) {
  return kind >= kSectorProtect98401 && kind <= kSectorProtectFull;
}

// The families whose per-chip table is chosen by `config_index` (the others
// use `param_d`).
inline constexpr bool LayoutByConfigIndex(std::uint8_t kind) {
  return kind == kStatusRegister || kind >= k8051OptionLists;
}

}  // namespace brenvo::config_kind
