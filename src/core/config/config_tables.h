// The per-chip tables of the configuration families, as data. A chip's
// record selects one entry of its family's table (by `param_d` or
// `config_index`); everything else (defaults, control sets, summaries) is
// derived from that entry. Every lookup returns nullptr for an index that the
// table does not hold, so a catalogue record can never read outside a table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/catalogue/config_kinds.h"

namespace brenvo {

// ---- AVR (config_kind 129 and 134) ----------------------------------------

// One byte of a FuseNameTable: names bit 7 first ("" = bit not shown).
struct FuseByteNames {
  std::array<const char*, 8> names;
  std::uint8_t default_value;
};

// Blocks in the order low, high, extended, lock.
struct FuseNameTable {
  std::array<FuseByteNames, 4> blocks;
};

struct AvrFuseLayout {
  std::uint32_t index;
  std::uint32_t code;  // not used by the editor
  const FuseNameTable* names;
  std::uint32_t calibration_bytes;
  std::uint8_t extended_byte;
  std::uint8_t high_byte;
  std::uint8_t lock_radio;
};

// Layouts 1-22; nullptr for 0 and anything else.
const AvrFuseLayout* FindAvrFuseLayout(std::uint32_t param_d);
std::span<const AvrFuseLayout> AvrFuseLayouts();

struct SmallAvrLayout {
  std::uint32_t index;
  std::array<const char*, 8> fuse_names;  // bit 7 first
  std::uint8_t fuse_default;
  std::array<const char*, 3> lock_captions;
  std::uint8_t lock_default;
};

const SmallAvrLayout* FindSmallAvrLayout(std::uint32_t param_d);
std::span<const SmallAvrLayout> SmallAvrLayouts();

// Lock byte values of the three-level radio group (both AVR families).
inline constexpr std::array<std::uint8_t, 3> kAvrLockLevels = {0xFF, 0xFD, 0xF9};

// ---- PIC 14-bit (config_kind 131) -----------------------------------------

struct Pic14NameTable {
  std::array<const char*, 14> word0;  // bit 13 first, "" = no control
  std::uint16_t default0;
  std::array<const char*, 14> word1;  // two-word layouts only
  std::uint16_t default1;
};

struct Pic14Layout {
  std::uint32_t index;
  std::uint32_t sub_code;       // descriptive, not read
  std::uint32_t program_words;  // descriptive, not read
  std::uint32_t data_size;      // descriptive, not read
  std::uint32_t extra_words;    // words after 2007h in the configuration area (0-3)
  std::uint32_t two_word;
  const Pic14NameTable* names;
  std::uint32_t chip_id;   // device-ID field (ID bits only, revision removed); 0 = not known
  std::uint32_t id_width;  // 9 or 10; 0 with an unknown ID
};

const Pic14Layout* FindPic14Layout(std::uint32_t param_d);
std::span<const Pic14Layout> Pic14Layouts();  // position = index, entry 0 empty

// ---- PIC 12-bit (config_kind 132) -----------------------------------------

struct Pic12NameTable {
  std::array<const char*, 12> names;  // bit 11 first
  std::uint16_t default_word;
  std::uint16_t mask;  // implemented bits
};

struct Pic12Layout {
  std::uint32_t index;
  std::uint32_t sub_code;       // descriptive
  std::uint32_t program_words;  // descriptive
  std::uint32_t data_size;      // descriptive
  std::uint32_t word_count;     // 1-3
  const Pic12NameTable* names;
  std::uint32_t reserved0;
  std::uint32_t reserved1;
};

const Pic12Layout* FindPic12Layout(std::uint32_t param_d);
std::span<const Pic12Layout> Pic12Layouts();

// ---- PIC18 (config_kind 130: 14 rows, 133: 8 rows) ------------------------

struct Pic18Row {
  std::array<const char*, 8> names;  // bit 7 first
  std::uint8_t default_value;
};

struct Pic18NameTable {
  std::span<const Pic18Row> rows;
};

struct Pic18Layout {
  std::uint32_t index;
  std::uint32_t sub_code, program_size, data_size, block_a, block_b;  // descriptive
  const Pic18NameTable* names;
  std::uint32_t id_low;
  std::uint32_t id_high;
};

// (ID low + 8 x ID high) x 32: the device ID with a zero revision.
inline std::uint32_t Pic18ChipId(const Pic18Layout& layout) {
  return (layout.id_low + 8 * layout.id_high) * 32;
}

const Pic18Layout* FindPic18Layout(std::uint8_t config_kind, std::uint32_t param_d);
std::span<const Pic18Layout> Pic18Layouts(std::uint8_t config_kind);

// ---- 8051 option bytes (config_kind 142) ----------------------------------

struct OptionChoice {
  const char* text;
  std::uint8_t value;
};

struct OptionDescriptor {
  const char* caption;
  std::span<const OptionChoice> choices;
  std::uint8_t default_choice;
  std::uint8_t mask;
  std::uint8_t byte;
};

struct Mcs51OptionLayout {
  std::uint32_t index;
  std::uint32_t option_bytes;  // 12, 9 or 2
  std::uint32_t reserved_start;
  std::uint32_t reserved_end;
  std::array<const OptionDescriptor*, 32> options;  // nullptr = not present
  std::uint32_t group_mask;
  std::array<std::uint8_t, 12> verify_mask;
};

const Mcs51OptionLayout* FindMcs51OptionLayout(std::uint32_t config_index);
std::span<const Mcs51OptionLayout> Mcs51OptionLayouts();

// ---- Status registers (139, 144, 145) and DataFlash (143) -----------------

struct StatusLevel {
  const char* caption;
  std::uint8_t value;
};

struct StatusRegisterLayout {
  std::uint32_t index;
  std::uint8_t mode;  // 1 eight bit check boxes, 0 radio groups
  std::uint8_t level_count;
  std::uint8_t protection_group;
  std::uint8_t wpen;
  std::uint8_t watchdog;
  std::uint8_t block_protect_mask;
  std::uint8_t watchdog_mask;
  std::uint8_t implemented_mask;
  std::uint8_t default_value;
  std::span<const StatusLevel> levels;     // mode 0
  std::array<const char*, 8> bit_names;    // mode 1, bit 7 first
  std::span<const StatusLevel> watchdogs;  // four when present
};

const StatusRegisterLayout* FindStatusRegisterLayout(std::uint32_t config_index);
std::span<const StatusRegisterLayout> StatusRegisterLayouts();  // entry 0 empty

struct MultiStatusLayout {
  std::uint32_t index;
  std::uint32_t byte_count;                         // 2 or 3
  std::array<std::array<const char*, 8>, 3> names;  // per byte, bit 7 first
  std::array<std::uint8_t, 3> implemented_mask;
  std::array<std::uint8_t, 3> default_value;
};

// config_kind 144 (records 1-5) or 145 (record 1).
const MultiStatusLayout* FindMultiStatusLayout(std::uint8_t config_kind, std::uint32_t config_index);
std::span<const MultiStatusLayout> MultiStatusLayouts(std::uint8_t config_kind);

struct DataFlashLayout {
  std::uint32_t index;
  std::uint32_t protect_sectors;
  std::uint32_t lockdown_sectors;
  std::uint32_t power_of_two;
  std::uint32_t page_size;
  std::uint32_t unit_count;
};

const DataFlashLayout* FindDataFlashLayout(std::uint32_t config_index);
std::span<const DataFlashLayout> DataFlashLayouts();

// ---- Catalogue self-check -------------------------------------------------

// Whether the table entry a catalogue chip of `config_kind` points at
// (`param_d` or `config_index`, by family) exists. Kinds without a per-chip
// table (135-138, 140, 141 and the kinds without a configuration area) have
// nothing to miss and answer true.
bool ConfigLayoutExists(std::uint8_t config_kind, std::uint32_t param_d_or_index);

// The chip ID the selection derives from the layout (families 130, 131, 133),
// 0 when the layout has none or the ID is not known.
std::uint32_t ConfigLayoutChipId(std::uint8_t config_kind, std::uint32_t param_d_or_index);

}  // namespace brenvo
