// PIC18 layouts: config_kind 130 (14 configuration bytes 0x300000-0x30000D)
// and 133 (8 bytes 0x300000-0x300007 at the end of program memory). Bit names
// and defaults follow each datasheet's configuration-bit chapter; the IDs are
// the device-ID words (DEVID2:DEVID1 with a zero revision) split as the
// layout records keep them. A record whose ID is not yet checked against the
// datasheet keeps ID 0: the catalogue drops chips that would need it.
#include <array>

#include "core/config/config_tables.h"

namespace brenvo {
namespace {

#define NONE(v) \
  Pic18Row { {"", "", "", "", "", "", "", ""}, v }

// PIC18F2420/4420.
constexpr Pic18Row kRows2420[] = {
    NONE(0x00),
    {{"IESO", "FCMEN", "", "", "FOSC3", "FOSC2", "FOSC1", "FOSC0"}, 0x07},
    {{"", "", "", "BORV1", "BORV0", "BOREN1", "BOREN0", "/PWRTEN"}, 0x1F},
    {{"", "", "", "WDTPS3", "WDTPS2", "WDTPS1", "WDTPS0", "WDTEN"}, 0x1F},
    NONE(0x00),
    {{"MCLRE", "", "", "", "", "LPT1OSC", "PBADEN", "CCP2MX"}, 0x83},
    {{"/DEBUG", "XINST", "BBSIZ1", "BBSIZ0", "", "LVP", "", "STVERN"}, 0x85},
    NONE(0x00),
    {{"", "", "", "", "", "", "CP1", "CP0"}, 0x03},
    {{"CPD", "CPB", "", "", "", "", "", ""}, 0xC0},
    {{"", "", "", "", "", "", "WRT1", "WRT0"}, 0x03},
    {{"WRTD", "WRTB", "WRTC", "", "", "", "", ""}, 0xE0},
    {{"", "", "", "", "", "", "EBTR1", "EBTR0"}, 0x03},
    {{"", "EBTRB", "", "", "", "", "", ""}, 0x40},
};

// PIC18F2520/4520 and PIC18F2620/4620: four code blocks.
constexpr Pic18Row kRows2520[] = {
    NONE(0x00),
    {{"IESO", "FCMEN", "", "", "FOSC3", "FOSC2", "FOSC1", "FOSC0"}, 0x07},
    {{"", "", "", "BORV1", "BORV0", "BOREN1", "BOREN0", "/PWRTEN"}, 0x1F},
    {{"", "", "", "WDTPS3", "WDTPS2", "WDTPS1", "WDTPS0", "WDTEN"}, 0x1F},
    NONE(0x00),
    {{"MCLRE", "", "", "", "", "LPT1OSC", "PBADEN", "CCP2MX"}, 0x83},
    {{"/DEBUG", "XINST", "BBSIZ1", "BBSIZ0", "", "LVP", "", "STVERN"}, 0x85},
    NONE(0x00),
    {{"", "", "", "", "CP3", "CP2", "CP1", "CP0"}, 0x0F},
    {{"CPD", "CPB", "", "", "", "", "", ""}, 0xC0},
    {{"", "", "", "", "WRT3", "WRT2", "WRT1", "WRT0"}, 0x0F},
    {{"WRTD", "WRTB", "WRTC", "", "", "", "", ""}, 0xE0},
    {{"", "", "", "", "EBTR3", "EBTR2", "EBTR1", "EBTR0"}, 0x0F},
    {{"", "EBTRB", "", "", "", "", "", ""}, 0x40},
};

// PIC18F2455/2550/4455/4550 (USB): the 24 KB parts have three code blocks.
#define USB_ROWS(cp_names, cp_default, wrt_names, ebtr_names)                                            \
  {                                                                                                      \
    {{"", "", "USBDIV", "CPUDIV1", "CPUDIV0", "PLLDIV2", "PLLDIV1", "PLLDIV0"}, 0x00},                   \
        {{"IESO", "FCMEN", "", "", "FOSC3", "FOSC2", "FOSC1", "FOSC0"}, 0x05},                           \
        {{"", "", "VREGEN", "BORV1", "BORV0", "BOREN1", "BOREN0", "/PWRTEN"}, 0x1F},                     \
        {{"", "", "", "WDTPS3", "WDTPS2", "WDTPS1", "WDTPS0", "WDTEN"}, 0x1F}, NONE(0x00),               \
        {{"MCLRE", "", "", "", "", "LPT1OSC", "PBADEN", "CCP2MX"}, 0x83},                                \
        {{"/DEBUG", "XINST", "ICPRT", "", "", "LVP", "", "STVERN"}, 0x85}, NONE(0x00),                   \
        {cp_names, cp_default}, {{"CPD", "CPB", "", "", "", "", "", ""}, 0xC0}, {wrt_names, cp_default}, \
        {{"WRTD", "WRTB", "WRTC", "", "", "", "", ""}, 0xE0}, {ebtr_names, cp_default}, {                \
      {"", "EBTRB", "", "", "", "", "", ""}, 0x40                                                        \
    }                                                                                                    \
  }

constexpr Pic18Row kRows2550[] =
    USB_ROWS((std::array<const char*, 8>{"", "", "", "", "CP3", "CP2", "CP1", "CP0"}), 0x0F,
             (std::array<const char*, 8>{"", "", "", "", "WRT3", "WRT2", "WRT1", "WRT0"}),
             (std::array<const char*, 8>{"", "", "", "", "EBTR3", "EBTR2", "EBTR1", "EBTR0"}));
constexpr Pic18Row kRows2455[] =
    USB_ROWS((std::array<const char*, 8>{"", "", "", "", "", "CP2", "CP1", "CP0"}), 0x07,
             (std::array<const char*, 8>{"", "", "", "", "", "WRT2", "WRT1", "WRT0"}),
             (std::array<const char*, 8>{"", "", "", "", "", "EBTR2", "EBTR1", "EBTR0"}));

// PIC18F252/452.
constexpr Pic18Row kRows252[] = {
    NONE(0x00),
    {{"", "", "/OSCEN", "", "", "FOSC2", "FOSC1", "FOSC0"}, 0x27},
    {{"", "", "", "", "BORV1", "BORV0", "BOREN", "/PWRTEN"}, 0x0F},
    {{"", "", "", "", "WDTPS2", "WDTPS1", "WDTPS0", "WDTEN"}, 0x0F},
    NONE(0x00),
    {{"", "", "", "", "", "", "", "CCP2MX"}, 0x01},
    {{"/DEBUG", "", "", "", "", "LVP", "", "STVERN"}, 0x85},
    NONE(0x00),
    {{"", "", "", "", "CP3", "CP2", "CP1", "CP0"}, 0x0F},
    {{"CPD", "CPB", "", "", "", "", "", ""}, 0xC0},
    {{"", "", "", "", "WRT3", "WRT2", "WRT1", "WRT0"}, 0x0F},
    {{"WRTD", "WRTB", "WRTC", "", "", "", "", ""}, 0xE0},
    {{"", "", "", "", "EBTR3", "EBTR2", "EBTR1", "EBTR0"}, 0x0F},
    {{"", "EBTRB", "", "", "", "", "", ""}, 0x40},
};

// The table the PIC18FxxJ10-style layouts share.
constexpr Pic18Row kRowsJ[] = {
    {{"/DEBUG", "XINST", "STVREN", "", "", "", "", "WDTEN"}, 0xE1},
    {{"", "", "", "", "", "CP0", "", ""}, 0xF4},
    {{"IESO", "FCMEN", "", "", "", "FOSC2", "FOSC1", "FOSC0"}, 0xC7},
    {{"", "", "", "", "WDTPS3", "WDTPS2", "WDTPS1", "WDTPS0"}, 0xFF},
    NONE(0xF2),
    {{"", "", "", "", "", "", "", "CCP2MX"}, 0xF1},
    NONE(0xFF),
    NONE(0xFF),
};

#undef USB_ROWS
#undef NONE

constexpr Pic18NameTable kT2420{kRows2420};
constexpr Pic18NameTable kT2520{kRows2520};
constexpr Pic18NameTable kT2550{kRows2550};
constexpr Pic18NameTable kT2455{kRows2455};
constexpr Pic18NameTable kT252{kRows252};
constexpr Pic18NameTable kTJ{kRowsJ};

// A record from the device-ID word: ID high = DEVID2, ID low = DEV<2:0>.
constexpr Pic18Layout Record(std::uint32_t index, std::uint32_t program_size, std::uint32_t data_size,
                             const Pic18NameTable* names, std::uint32_t device_id) {
  return Pic18Layout{index, 0, program_size, data_size, 0, 0, names, (device_id >> 5) & 7, device_id >> 8};
}

constexpr std::uint32_t kCount130 = 55;  // records 1-54
constexpr std::uint32_t kCount133 = 77;  // records 1-76

constexpr std::array<Pic18Layout, kCount130> BuildPic18Layouts() {
  std::array<Pic18Layout, kCount130> out{};
  for (std::uint32_t i = 0; i < kCount130; ++i) out[i] = Pic18Layout{i, 0, 0, 0, 0, 0, nullptr, 0, 0};
  out[1] = Record(1, 16384, 256, &kT2420, 0x1140);  // PIC18F2420
  out[2] = Record(2, 16384, 256, &kT2420, 0x10C0);  // PIC18F4420
  out[3] = Record(3, 32768, 256, &kT2520, 0x1100);  // PIC18F2520
  out[4] = Record(4, 32768, 256, &kT2520, 0x1080);  // PIC18F4520
  out[5] = Record(5, 32768, 256, &kT2550, 0);       // PIC18F2550
  out[6] = Record(6, 32768, 256, &kT2550, 0);       // PIC18F4550
  out[7] = Record(7, 24576, 256, &kT2455, 0);       // PIC18F2455
  out[8] = Record(8, 24576, 256, &kT2455, 0);       // PIC18F4455
  out[9] = Record(9, 65536, 1024, &kT2520, 0);      // PIC18F2620
  out[10] = Record(10, 65536, 1024, &kT2520, 0);    // PIC18F4620
  out[11] = Record(11, 32768, 256, &kT252, 0);      // PIC18F252
  out[12] = Record(12, 32768, 256, &kT252, 0);      // PIC18F452
  return out;
}

constexpr bool SharesJTable(std::uint32_t i) {
  return (i >= 45 && i <= 53) || (i >= 55 && i <= 59) || (i >= 61 && i <= 69) || (i >= 71 && i <= 75);
}

constexpr std::array<Pic18Layout, kCount133> BuildPic18ShortLayouts() {
  std::array<Pic18Layout, kCount133> out{};
  for (std::uint32_t i = 0; i < kCount133; ++i) {
    out[i] = Pic18Layout{i, 0, 0, 0, 0, 0, SharesJTable(i) ? &kTJ : nullptr, 0, 0};
  }
  out[45] = Record(45, 16384, 0, &kTJ, 0);  // PIC18F24J10
  out[46] = Record(46, 32768, 0, &kTJ, 0);  // PIC18F25J10
  out[47] = Record(47, 16384, 0, &kTJ, 0);  // PIC18F44J10
  out[48] = Record(48, 32768, 0, &kTJ, 0);  // PIC18F45J10
  return out;
}

constexpr std::array<Pic18Layout, kCount130> kLayouts130 = BuildPic18Layouts();
constexpr std::array<Pic18Layout, kCount133> kLayouts133 = BuildPic18ShortLayouts();

}  // namespace

std::span<const Pic18Layout> Pic18Layouts(std::uint8_t config_kind) {
  if (config_kind == config_kind::kPic18) return kLayouts130;
  if (config_kind == config_kind::kPic18Short) return kLayouts133;
  return {};
}

const Pic18Layout* FindPic18Layout(std::uint8_t config_kind, std::uint32_t param_d) {
  std::span<const Pic18Layout> all = Pic18Layouts(config_kind);
  if (param_d == 0 || param_d >= all.size() || all[param_d].names == nullptr) return nullptr;
  return &all[param_d];
}

}  // namespace brenvo
