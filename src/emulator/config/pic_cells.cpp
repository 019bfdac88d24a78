// PIC configuration words and user IDs (config_kind 130-133). A word holds 14
// (or 12) bits; bits a layout leaves unnamed read as its default. A bulk
// erase returns the configuration words and user IDs to their erased state
// but keeps the factory calibration words (oscillator, reset-vector OSCCAL).
#include "core/config/config_tables.h"
#include "emulator/config/family_cells.h"

namespace brenvo::emu {

namespace {

// A 16-bit little-endian word of `rules` from its implemented bits.
void Word(CellRules& r, std::size_t word, std::uint16_t writable, std::uint16_t fixed, std::uint16_t fresh) {
  const std::size_t at = 2 * word;
  r.writable[at] = static_cast<std::uint8_t>(writable);
  r.writable[at + 1] = static_cast<std::uint8_t>(writable >> 8);
  r.fixed[at] = static_cast<std::uint8_t>(fixed);
  r.fixed[at + 1] = static_cast<std::uint8_t>(fixed >> 8);
  r.fresh[at] = static_cast<std::uint8_t>(fresh);
  r.fresh[at + 1] = static_cast<std::uint8_t>(fresh >> 8);
}

void Erasable(CellRules& r, std::size_t word, std::uint16_t erased) {
  r.erase_mask[2 * word] = 0xFF;
  r.erase_mask[2 * word + 1] = 0xFF;
  r.erased[2 * word] = static_cast<std::uint8_t>(erased);
  r.erased[2 * word + 1] = static_cast<std::uint8_t>(erased >> 8);
}

std::uint16_t NamedWordBits(const std::array<const char*, 14>& names) {
  std::uint16_t mask = 0;
  for (int i = 0; i < 14; ++i) {
    if (*names[static_cast<std::size_t>(i)] != '\0')
      mask = static_cast<std::uint16_t>(mask | (1u << (13 - i)));
  }
  return mask;
}

// The configuration cells of a word family: `words` words, counted in words.
void WordCells(ChipCells& cells, std::size_t words) {
  cells.config = CellRules{};
  cells.config.size = 2 * words;
  cells.config_unit_bytes = 2;
  cells.config_whole_block = false;
}

CellRules UserIdWords(std::uint16_t bits) {
  CellRules r;
  r.size = 8;
  for (std::size_t k = 0; k < 4; ++k) {
    Word(r, k, bits, 0, bits);
    Erasable(r, k, bits);
  }
  return r;
}

// Factory calibration values: a RETLW (14-bit) or MOVLW (12-bit) of 80h.
constexpr std::uint16_t kFactoryRetlw = 0x3480;
constexpr std::uint16_t kFactoryMovlw = 0x0C80;

bool Pic18(const SelectedChip& chip, ChipCells& cells) {
  const Pic18Layout* l = FindPic18Layout(chip.config_kind, chip.param_d);
  if (l == nullptr) return false;
  cells.config = CellRules{};
  cells.config.size = l->names->rows.size();
  cells.config_whole_block = true;
  for (std::size_t r = 0; r < l->names->rows.size(); ++r) {
    const Pic18Row& row = l->names->rows[r];
    NamedByte(cells.config, r, NamedBits(row.names), row.default_value);
    cells.config.erase_mask[r] = 0xFF;
    cells.config.erased[r] = row.default_value;
  }
  if (chip.config_kind == config_kind::kPic18) {
    cells.user_id = CellRules::Plain(8);
    for (std::size_t i = 0; i < 8; ++i) cells.user_id.erase_mask[i] = 0xFF, cells.user_id.erased[i] = 0xFF;
  }
  return true;
}

bool Pic14(const SelectedChip& chip, ChipCells& cells) {
  const Pic14Layout* l = FindPic14Layout(chip.param_d);
  if (l == nullptr) return false;
  WordCells(cells, 4);
  const int config_words = l->two_word != 0 ? 2 : 1;
  for (int w = 0; w < 4; ++w) {
    const auto k = static_cast<std::size_t>(w);
    if (w < config_words) {
      const std::uint16_t named = NamedWordBits(w == 0 ? l->names->word0 : l->names->word1);
      const std::uint16_t def = w == 0 ? l->names->default0 : l->names->default1;
      const auto fixed = static_cast<std::uint16_t>(def & ~named & 0x3FFF);
      Word(cells.config, k, named, fixed, def);
      Erasable(cells.config, k, static_cast<std::uint16_t>(named | fixed));
    } else if (w <= static_cast<int>(l->extra_words)) {
      Word(cells.config, k, 0x3FFF, 0, kFactoryRetlw);  // calibration word, kept by a bulk erase
    } else {
      Word(cells.config, k, 0, 0x3FFF, 0x3FFF);  // no such word
    }
  }
  cells.user_id = UserIdWords(0x3FFF);
  return true;
}

bool Pic12(const SelectedChip& chip, ChipCells& cells) {
  const Pic12Layout* l = FindPic12Layout(chip.param_d);
  if (l == nullptr) return false;
  WordCells(cells, 3);
  const std::uint16_t mask = l->names->mask;
  const auto fixed = static_cast<std::uint16_t>(l->names->default_word & ~mask & 0x0FFF);
  Word(cells.config, 0, mask, fixed, l->names->default_word);
  Erasable(cells.config, 0, static_cast<std::uint16_t>(mask | fixed));
  for (std::size_t w = 1; w < 3; ++w) {
    if (w < l->word_count) {
      Word(cells.config, w, 0x0FFF, 0, kFactoryMovlw);  // reset-vector OSCCAL and its backup
    } else {
      Word(cells.config, w, 0, 0x0FFF, 0x0FFF);
    }
  }
  cells.user_id = UserIdWords(0x0FFF);
  return true;
}

}  // namespace

bool PicCells(const SelectedChip& chip, ChipCells& cells) {
  switch (chip.config_kind) {
    case config_kind::kPic18:
    case config_kind::kPic18Short:
      return Pic18(chip, cells);
    case config_kind::kPic14:
      return Pic14(chip, cells);
    case config_kind::kPic12:
      return Pic12(chip, cells);
    default:
      return false;
  }
}

}  // namespace brenvo::emu
