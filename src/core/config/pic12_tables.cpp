// PIC 12-bit (baseline) layouts (config_kind 132): configuration-word names,
// default word, implemented-bit mask and how many words the configuration
// area holds (word, reset vector, OSCCAL backup).
#include <array>

#include "core/config/config_tables.h"

namespace brenvo {
namespace {

constexpr Pic12NameTable kB1{{"", "", "", "", "", "", "", "", "/CP", "WDTE", "FOSC1", "FOSC0"}, 0x0FFF, 0x000F};
constexpr Pic12NameTable kB4{{"", "", "", "", "", "", "MCLRE", "/CP", "WDTE", "FOSC2", "FOSC1", "FOSC0"}, 0x0FFF, 0x003F};
constexpr Pic12NameTable kB5{
    {"", "", "", "", "", "IOSCFS", "MCLRE", "/CP", "WDTE", "FOSC2", "FOSC1", "FOSC0"}, 0x0FFF, 0x007F};
constexpr Pic12NameTable kB6{
    {"", "", "", "", "/CPDF", "IOSCFS", "MCLRE", "/CP", "WDTE", "FOSC2", "FOSC1", "FOSC0"}, 0x0FFF, 0x00FF};
constexpr Pic12NameTable kB7{{"", "", "", "", "", "", "", "MCLRE", "/CP", "WDTE", "FOSC1", "FOSC0"}, 0x0FFF, 0x001F};
constexpr Pic12NameTable kB9{{"", "", "", "", "", "", "IOSCFS", "MCLRE", "/CP", "WDTE", "FOSC1", "FOSC0"}, 0x0FFF, 0x003F};
constexpr Pic12NameTable kB10{
    {"", "", "", "", "", "/CPDF", "IOSCFS", "MCLRE", "/CP", "WDTE", "FOSC1", "FOSC0"}, 0x0FFF, 0x007F};
constexpr Pic12NameTable kB11{{"", "", "", "", "", "", "", "MCLRE", "/CP", "WDTE", "", ""}, 0x0FFF, 0x001F};
constexpr Pic12NameTable kB15{{"", "", "", "", "", "", "", "MCLRE", "/CP", "WDTE", "MCPU", "IOFSCS"}, 0x0FFF, 0x001F};
constexpr Pic12NameTable kB17{{"", "", "", "", "", "", "", "", "CP", "WDTE", "FOSC1", "FOSC0"}, 0x000F, 0x001F};
constexpr Pic12NameTable kB20{{"CP", "CP", "CP", "CP", "CP", "CP", "CP", "CP", "CP", "WDTE", "FOSC1", "FOSC0"}, 0x0FFF,
                              0x0FFF};
constexpr Pic12NameTable kB38{
    {"CP", "CP", "CP", "CP", "CP", "CP", "MCLRE", "CP", "WDTE", "FOSC2", "FOSC1", "FOSC0"}, 0x0FFF, 0x0FFF};
constexpr Pic12NameTable kB39{{"", "", "", "", "", "", "", "MCLRE", "CP", "WDTE", "FOSC1", "FOSC0"}, 0x0FFF, 0x001F};

struct Shape {
  const Pic12NameTable* names;
  std::uint32_t words;
};

constexpr Shape ShapeOf(std::uint32_t i) {
  if (i >= 1 && i <= 3) return {&kB1, 1};
  if (i == 4) return {&kB4, 3};
  if (i == 5) return {&kB5, 3};
  if (i == 6) return {&kB6, 3};
  if (i == 7 || i == 8) return {&kB7, 3};
  if (i == 9) return {&kB9, 3};
  if (i == 10) return {&kB10, 3};
  if (i >= 11 && i <= 14) return {&kB11, 3};
  if (i == 15 || i == 16) return {&kB15, 3};
  if ((i >= 17 && i <= 19) || i == 25 || i == 27 || i == 30 || i == 34) return {&kB17, 1};
  if (i >= 20 && i <= 37) return {&kB20, 1};
  if (i == 38) return {&kB38, 2};
  if (i == 39 || i == 41) return {&kB39, 1};
  if (i >= 40 && i <= 46) return {&kB39, 2};
  return {nullptr, 0};
}

// Program words (without the last word, which holds the reset vector) and
// flash data bytes of the layouts the catalogue uses.
struct Known {
  std::uint32_t index, program_words, data_size;
};

constexpr Known kKnown[] = {
    {1, 511, 0},     // PIC16F54
    {2, 2047, 0},    // PIC16F57
    {3, 2047, 0},    // PIC16F59
    {4, 1023, 0},    // PIC16F505
    {5, 1023, 0},    // PIC16F506
    {6, 1023, 64},   // PIC16F526
    {7, 511, 0},     // PIC12F508
    {8, 1023, 0},    // PIC12F509
    {9, 1023, 0},    // PIC12F510
    {10, 1023, 64},  // PIC12F519
    {11, 255, 0},    // PIC10F200
    {12, 511, 0},    // PIC10F202
    {13, 255, 0},    // PIC10F204
    {14, 511, 0},    // PIC10F206
    {15, 255, 0},    // PIC10F220
    {16, 511, 0},    // PIC10F222
};

constexpr std::uint32_t kPic12Count = 47;

constexpr std::array<Pic12Layout, kPic12Count> BuildLayouts() {
  std::array<Pic12Layout, kPic12Count> out{};
  for (std::uint32_t i = 0; i < kPic12Count; ++i) {
    const Shape s = ShapeOf(i);
    out[i] = Pic12Layout{i, 0, 0, 0, s.words, s.names, 0, 0};
  }
  for (const Known& k : kKnown) {
    out[k.index].program_words = k.program_words;
    out[k.index].data_size = k.data_size;
  }
  return out;
}

constexpr std::array<Pic12Layout, kPic12Count> kPic12Layouts = BuildLayouts();

}  // namespace

std::span<const Pic12Layout> Pic12Layouts() { return kPic12Layouts; }

const Pic12Layout* FindPic12Layout(std::uint32_t param_d) {
  if (param_d == 0 || param_d >= kPic12Count || kPic12Layouts[param_d].names == nullptr) return nullptr;
  return &kPic12Layouts[param_d];
}

}  // namespace brenvo
