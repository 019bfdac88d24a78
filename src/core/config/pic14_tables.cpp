// PIC 14-bit layouts (config_kind 131): name tables of the configuration
// word(s) at 2007h/2008h, the extra-word counts, and for the layouts the
// catalogue uses the sizes and device ID from the maker's programming
// specifications.
#include <array>

#include "core/config/config_tables.h"

namespace brenvo {
namespace {

constexpr std::array<const char*, 14> kNoNames = {"", "", "", "", "", "", "", "", "", "", "", "", "", ""};

constexpr Pic14NameTable kN1{
    {"CP", "", "DEBUG", "WRT1", "WRT0", "CPD", "LVP", "BOREN", "", "", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN5{
    {"", "/WURE", "FCMEN", "IESO", "BOREN1", "BOREN0", "/CPD", "/CP", "MCLRE", "/PWRTE", "WDTE", "FOSC2", "FOSC1",
     "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN6{
    {"", "", "FCMEN", "IESO", "BOREN1", "BOREN0", "/CPD", "/CP", "MCLRE", "/PWRTE", "WDTE", "FOSC2", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN17{{"", "", "", "", "", "", "", "BODEN", "", "CP0", "/PWRTE", "WDTE", "FOSC1", "FOSC0"},
                              0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN22{
    {"/CP", "", "", "", "", "/CPD", "LVP", "BODEN", "MCLRE", "FOSC2", "/PWRTE", "WDTE", "FOSC1", "FOSC0"}, 0x3FFF,
    kNoNames, 0x3FFF};
constexpr Pic14NameTable kN28{
    {"CP1", "CP0", "RESV", "", "WRT", "CPD", "LVP", "BODEN", "CP1", "CP0", "/PWRTE", "WDTE", "FOSC1", "FOSC0"}, 0x3FFF,
    kNoNames, 0x3FFF};
constexpr Pic14NameTable kN35{
    {"CP", "CCPMX", "DEBUG", "WRT1", "WRT0", "CPD", "LVP", "BOREN", "MCLRE", "FOSC2", "/PWRTE", "WDTEN", "FOSC1",
     "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN37{
    {"/DEBUG", "LVP", "FCMEN", "IESO", "BOREN1", "BOREN0", "/CPD", "/CP", "MCLRE", "/PWRTE", "WDTEN", "FOSC2", "FOSC1",
     "FOSC0"},
    0x3FFF, {"", "", "", "WRT1", "WRT0", "BOR4V", "", "", "", "", "", "", "", ""}, 0x3FFF};
constexpr Pic14NameTable kN42{
    {"CP", "CCPMX", "DEBUG", "WRT1", "WRT0", "CPD", "LVP", "BOREN", "MCLRE", "FOSC2", "/PWRTE", "WDTEN", "FOSC1",
     "FOSC0"},
    0x3FFF, {"", "", "", "", "", "", "", "", "", "", "", "", "IESO", "FCMEN"}, 0x3FFF};
constexpr Pic14NameTable kN44{
    {"", "/DEBUG", "FCMEN", "IESO", "BOREN1", "BOREN0", "/CPD", "/CP", "MCLRE", "/PWRTE", "WDTE", "FOSC2", "FOSC1",
     "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN49{
    {"CP", "CCPMX", "RESV", "", "", "BORV1", "BORV0", "BOREN", "MCLRE", "FOSC2", "/PWRTE", "WDTEN", "FOSC1", "FOSC0"},
    0x3FFF, {"", "", "", "", "", "", "", "BORSEN", "", "", "", "", "IESO", "FCMEN"}, 0x3FFF};
constexpr Pic14NameTable kN55{
    {"", "", "", "", "BOREN1", "BOREN0", "IOSCFS", "/CP", "MCLRE", "/PWRTE", "WDTE", "FOSC2", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN63{
    {"BG1", "BG0", "", "", "", "/CPD", "/CP", "BODEN", "MCLRE", "/PWRTE", "WDTE", "FOSC2", "FOSC1", "FOSC0"}, 0x3FFF,
    kNoNames, 0x3FFF};
constexpr Pic14NameTable kN67{
    {"/DEBUG", "PLLEN", "", "BORV", "BOREN1", "BOREN0", "", "/CP", "MCLRE", "/PWRTE", "WDTE", "FOSC2", "FOSC1",
     "FOSC0"},
    0x3FFF, {"", "", "", "", "", "", "", "", "VCAPEN1", "VCAPEN0", "", "", "", ""}, 0x3FFF};
constexpr Pic14NameTable kN81{{"", "", "", "", "", "", "", "", "", "CP0", "PWRTE", "WDTE", "FOSC1", "FOSC0"}, 0x3FFF,
                              kNoNames, 0x3FFF};
constexpr Pic14NameTable kN82{{"", "", "", "", "", "", "", "", "CP1", "CP0", "PWRTE", "WDTE", "FOSC1", "FOSC0"},
                              0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN83{
    {"CP1", "CP0", "CP1", "CP0", "CP1", "CP0", "", "BOREN", "CP1", "CP0", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN114{
    {"CP0", "CP0", "CP0", "CP0", "CP0", "CP0", "CP0", "BOREN", "CP0", "CP0", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN120{
    {"CP1", "CP0", "CP1", "CP0", "CP1", "CP0", "", "", "CP1", "CP0", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"}, 0x3FFF,
    kNoNames, 0x3FFF};
constexpr Pic14NameTable kN122{
    {"CP1", "CP0", "BORV1", "BORV0", "CP1", "CP0", "", "BOREN", "CP1", "CP0", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN126{{"", "", "", "", "", "", "", "BOREN", "CP1", "CP0", "/PWRTEN", "WDTE", "FOSC1", "FOSC0"},
                               0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN128{
    {"/CP", "/CP", "BORV1", "BORV0", "/CP", "/CP", "", "BOREN", "MCLRE", "/PWRTEN", "WDTE", "FOSC2", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN134{
    {"CP1", "CP0", "CP1", "CP0", "CP1", "CP0", "", "", "CP1", "CP0", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"}, 0x3FBF,
    kNoNames, 0x3FFF};
constexpr Pic14NameTable kN136{
    {"CP1", "CP0", "CP1", "CP0", "CP1", "CP0", "MCLRE", "CP1", "CP0", "PWRTE", "WDTE", "FOSC2", "FOSC1", "FOSC0"},
    0x3FFF, kNoNames, 0x3FFF};
constexpr Pic14NameTable kN140{
    {"CP", "CP", "CP", "CP", "CP", "CP", "CP", "CP", "CP", "CP", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"}, 0x3FFF,
    kNoNames, 0x3FFF};
constexpr Pic14NameTable kN144{
    {"/CP", "", "", "", "", "", "BORV", "BOREN", "", "", "/PWRTEN", "WDTEN", "FOSC1", "FOSC0"}, 0x3FFF, kNoNames,
    0x3FFF};

// Name table, extra-word count and two-word flag of every index 1-145.
struct Shape {
  const Pic14NameTable* names;
  std::uint32_t extra_words;
  std::uint32_t two_word;
};

constexpr Shape ShapeOf(std::uint32_t i) {
  if (i >= 1 && i <= 4) return {&kN1, 0, 0};
  if (i == 5 || i == 8 || i == 9) return {&kN5, 2, 0};
  if (i == 6 || i == 7 || (i >= 10 && i <= 16) || i == 53 || i == 54) return {&kN6, 1, 0};
  if (i >= 17 && i <= 21) return {&kN17, 0, 0};
  if (i >= 22 && i <= 27) return {&kN22, 0, 0};
  if (i >= 28 && i <= 34) return {&kN28, 0, 0};
  if (i == 35 || i == 36) return {&kN35, 0, 0};
  if (i >= 37 && i <= 41) return {&kN37, 2, 1};  // 2008h word 2, calibration 2009h
  if (i == 42 || i == 43) return {&kN42, 1, 1};
  if (i >= 44 && i <= 48) return {&kN44, 2, 0};
  if (i >= 49 && i <= 52) return {&kN49, 1, 1};
  if (i >= 55 && i <= 62) return {&kN55, 1, 0};
  if (i >= 63 && i <= 66) return {&kN63, 0, 0};
  if (i >= 67 && i <= 80) return {&kN67, 3, 1};  // 2008h word 2, calibration 2009h and 200Ah
  if (i == 81 || i == 94) return {&kN81, 0, 0};
  if (i == 82 || i == 87 || i == 89 || i == 97 || i == 100) return {&kN82, 0, 0};
  if (i == 114 || i == 115) return {&kN114, 0, 0};
  if (i == 120 || i == 121 || i == 124 || i == 125) return {&kN120, 0, 0};
  if (i == 122 || i == 123) return {&kN122, 0, 0};
  if ((i >= 83 && i <= 119)) return {&kN83, 0, 0};  // the rest of 83-119
  if (i == 126 || i == 127) return {&kN126, 0, 0};
  if (i >= 128 && i <= 133) return {&kN128, 0, 0};
  if (i == 134 || i == 135) return {&kN134, 0, 0};
  if (i >= 136 && i <= 139) return {&kN136, 0, 0};
  if (i >= 140 && i <= 143) return {&kN140, 0, 0};
  if (i == 144 || i == 145) return {&kN144, 0, 0};
  return {nullptr, 0, 0};
}

// Layouts the catalogue uses: program words, data EEPROM bytes, device-ID
// field and its width, from the device programming specifications.
struct Known {
  std::uint32_t index, program_words, data_size, chip_id, id_width;
};

// The ID is the DEV field of the device-ID word at 2006h (the word shifted
// right by 14 - width), which the chip-ID check compares.
constexpr Known kKnown[] = {
#include "core/config/pic14_ids.inc"
};

constexpr std::uint32_t kPic14Count = 146;

constexpr std::array<Pic14Layout, kPic14Count> BuildLayouts() {
  std::array<Pic14Layout, kPic14Count> out{};
  for (std::uint32_t i = 0; i < kPic14Count; ++i) {
    const Shape s = ShapeOf(i);
    out[i] = Pic14Layout{i, 0, 0, 0, s.extra_words, s.two_word, s.names, 0, 0};
  }
  for (const Known& k : kKnown) {
    out[k.index].program_words = k.program_words;
    out[k.index].data_size = k.data_size;
    out[k.index].chip_id = k.chip_id;
    out[k.index].id_width = k.chip_id != 0 ? k.id_width : 0;
  }
  return out;
}

constexpr std::array<Pic14Layout, kPic14Count> kPic14Layouts = BuildLayouts();

}  // namespace

std::span<const Pic14Layout> Pic14Layouts() { return kPic14Layouts; }

const Pic14Layout* FindPic14Layout(std::uint32_t param_d) {
  if (param_d == 0 || param_d >= kPic14Count || kPic14Layouts[param_d].names == nullptr) return nullptr;
  return &kPic14Layouts[param_d];
}

}  // namespace brenvo
