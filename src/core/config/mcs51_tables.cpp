// 8051-family option bytes (config_kind 142): the option descriptors and the
// per-chip records chosen by config_index. Option slots: 0-7 the "Options"
// rows, 8-12 "Pin Function", 13-20 "ISP Entry Mech.", 21-22 "Set
// OP/Comparator"; the group mask says which of them a record shows.
#include <array>

#include "core/config/config_tables.h"

namespace brenvo {
namespace {

constexpr OptionChoice kCodeProtect0[] = {{"Disable", 0xFF}, {"Enable", 0x00}};
constexpr OptionChoice kCodeProtect2[] = {{"Disable", 0x55}, {"Enable", 0x00}};
constexpr OptionChoice kBor[] = {{"Disable", 0x10}, {"Enable", 0x00}};
constexpr OptionChoice kClk6t[] = {{"Disable", 0x20}, {"Enable", 0x00}};
constexpr OptionChoice kPsen[] = {{"Disable", 0x80}, {"Enable", 0x00}};
constexpr OptionChoice kWatchDog1[] = {{"Disable", 0x40}, {"Enable", 0x00}};
constexpr OptionChoice kWatchDog3[] = {{"Disable", 0x80}, {"Enable", 0x00}};
constexpr OptionChoice kIspBlock8[] = {{"No ISP Block", 0}, {"N = 01 ", 1}, {"N = 02 ", 2}, {"N = 03 ", 3},
                                       {"N = 04 ", 4},      {"N = 05 ", 5}, {"N = 06 ", 6}, {"N = 07 ", 7},
                                       {"N = 08 ", 8}};
constexpr OptionChoice kIspBlock16[] = {
    {"No ISP Block", 0}, {"N = 01 ", 1},  {"N = 02 ", 2},  {"N = 03 ", 3},  {"N = 04 ", 4},  {"N = 05 ", 5},
    {"N = 06 ", 6},      {"N = 07 ", 7},  {"N = 08 ", 8},  {"N = 09 ", 9},  {"N = 10 ", 10}, {"N = 11 ", 11},
    {"N = 12 ", 12},     {"N = 13 ", 13}, {"N = 14 ", 14}, {"N = 15 ", 15}, {"N = 16 ", 16}};
constexpr OptionChoice kVlr[] = {{"High Level", 0x00}, {"Low  Level", 0x03}};
constexpr OptionChoice kRtc[] = {{"Disable", 0x10}, {"Enable", 0x00}};
constexpr OptionChoice kSpeed0F[] = {{"Int.OSC 24M", 0x8}, {"Int.OSC 20M", 0x9}, {"Int.OSC 16M", 0xA},
                                     {"Int.OSC 12M", 0xB}, {"Int.OSC 8M", 0xC},  {"Int.OSC 4M", 0xD},
                                     {"Int.OSC 2M", 0xE},  {"Int.OSC 1M", 0xF},  {"Ext.OSC", 0x0}};
constexpr OptionChoice kSpeed1F[] = {{"Int.OSC 24M", 0x18}, {"Int.OSC 20M", 0x19}, {"Int.OSC 16M", 0x1A},
                                     {"Int.OSC 12M", 0x1B}, {"Int.OSC 8M", 0x1C},  {"Int.OSC 4M", 0x1D},
                                     {"Int.OSC 2M", 0x1E},  {"Int.OSC 1M", 0x1F},  {"Ext.OSC", 0x10}};
constexpr OptionChoice kSpeedFF[] = {{"Ext.OSC ", 0xF7}, {"Ext.XT2=I/O", 0xE7}, {"11.0592M", 0xF9},
                                     {"5.5296M", 0xFA},  {"2.2764M", 0xFB},     {"1.3824M", 0xFC},
                                     {"22.1184M", 0xFF}};
constexpr OptionChoice kPinFunc[] = {{"Disable", 0xF0}, {"Enable", 0x00}};
constexpr OptionChoice kReset[] = {{"Bi-Direction I/O", 0x00}, {"RESET", 0x08}};
constexpr OptionChoice kOciSda[] = {{"Bi-Direction I/O", 0x00}, {"OCI_SDA", 0x04}};
constexpr OptionChoice kAle[] = {{"Bi-Direction I/O", 0x00}, {"ALE", 0x02}};
constexpr OptionChoice kOciScl[] = {{"Bi-Direction I/O", 0x00}, {"OCI_SCL", 0x01}};
constexpr OptionChoice kResetTime[] = {{"200 ms", 0x06}, {"100 ms", 0x05}, {"50  ms", 0x04}, {"25  ms", 0xFF},
                                       {"16  ms", 0x03}, {"8   ms", 0x02}, {"4   ms", 0x01}};
constexpr OptionChoice kPowerOn80[] = {{"Power On Enable", 0x00}, {"Power On Disable", 0x80}};
constexpr OptionChoice kPadReset40[] = {{"Pad Reset Enable", 0x00}, {"Pad Reset Disable", 0x40}};
constexpr OptionChoice kPowerOn20[] = {{"Power On Enable", 0x00}, {"Power On Disable", 0x20}};
constexpr OptionChoice kPadReset10[] = {{"Pad Reset Enable", 0x00}, {"Pad Reset Disable", 0x10}};
constexpr OptionChoice kPowerOn08[] = {{"Power On Enable", 0x00}, {"Power On Disable", 0x08}};
constexpr OptionChoice kPadReset04[] = {{"Pad Reset Enable", 0x00}, {"Pad Reset Disable", 0x04}};
constexpr OptionChoice kPowerOn02[] = {{"Power On Enable", 0x00}, {"Power On Disable", 0x02}};
constexpr OptionChoice kPadReset01[] = {{"Pad Reset Enable", 0x00}, {"Pad Reset Disable", 0x01}};
constexpr OptionChoice kOp0[] = {{"Digital GPIO", 0xF0},
                                 {"External pin as Comp.Input", 0xA0},
                                 {"Internal VBG as Comp.Input", 0x90},
                                 {"External pin as OP.Input", 0x60},
                                 {"Internal VBG as OP.Input", 0x50}};
constexpr OptionChoice kOp1[] = {{"Digital GPIO", 0x0F},
                                 {"External pin as Comp.Input", 0x0A},
                                 {"Internal VBG as Comp.Input", 0x09},
                                 {"External pin as OP.Input", 0x06},
                                 {"Internal VBG as OP.Input", 0x05}};

// caption, choices, default choice, mask, byte
constexpr OptionDescriptor kOptCodeProtect0{"CODE Protect:", kCodeProtect0, 0, 0xFF, 0};
constexpr OptionDescriptor kOptCodeProtect2{"CODE Protect:", kCodeProtect2, 0, 0xFF, 2};
constexpr OptionDescriptor kOptBor{"BOR(LVD):", kBor, 0, 0x10, 1};
constexpr OptionDescriptor kOptClk6t{"CLK6T:", kClk6t, 0, 0x20, 1};
constexpr OptionDescriptor kOptPsen{"PSEN clock out:", kPsen, 0, 0x80, 1};
constexpr OptionDescriptor kOptWatchDog1{"Watch Dog:", kWatchDog1, 1, 0x40, 1};
constexpr OptionDescriptor kOptWatchDog3{"Watch Dog:", kWatchDog3, 1, 0x80, 3};
constexpr OptionDescriptor kOptIspBlock1{"ISP Block (N):", kIspBlock8, 2, 0x0F, 1};
constexpr OptionDescriptor kOptIspBlock7{"ISP Block (N):", kIspBlock16, 2, 0xFF, 7};
constexpr OptionDescriptor kOptVlr{"VLR Voltage:", kVlr, 0, 0x03, 3};
constexpr OptionDescriptor kOptRtc{"RTC:", kRtc, 0, 0x10, 4};
constexpr OptionDescriptor kOptSpeed0F{"Mcu Speed:", kSpeed0F, 8, 0x0F, 4};
constexpr OptionDescriptor kOptSpeed1F{"Mcu Speed:", kSpeed1F, 8, 0x1F, 4};
constexpr OptionDescriptor kOptSpeedFF{"Mcu Speed:", kSpeedFF, 6, 0xFF, 4};
constexpr OptionDescriptor kOptPinFunc{"Pin Func.:", kPinFunc, 0, 0xF0, 5};
constexpr OptionDescriptor kOptReset{"RESET:", kReset, 1, 0x08, 5};
constexpr OptionDescriptor kOptOciSda{"OCI_SDA:", kOciSda, 1, 0x04, 5};
constexpr OptionDescriptor kOptAle{"ALE:", kAle, 1, 0x02, 5};
constexpr OptionDescriptor kOptOciScl{"OCI_SCL:", kOciScl, 1, 0x01, 5};
constexpr OptionDescriptor kOptResetTime{"Reset Time:", kResetTime, 3, 0xFF, 6};
constexpr OptionDescriptor kOptEntry1a{"Addr.($0000)=FF (1):", kPowerOn80, 0, 0x80, 8};
constexpr OptionDescriptor kOptEntry1b{"Addr.($0000)=FF (1):", kPadReset40, 0, 0x40, 8};
constexpr OptionDescriptor kOptEntry2a{"P2.6+P2.7=0 (2):", kPowerOn20, 0, 0x20, 8};
constexpr OptionDescriptor kOptEntry2b{"P2.6+P2.7=0 (2):", kPadReset10, 0, 0x10, 8};
constexpr OptionDescriptor kOptEntry3a{"P4.3=0 (3):", kPowerOn08, 0, 0x08, 8};
constexpr OptionDescriptor kOptEntry3b{"P4.3=0 (3):", kPadReset04, 0, 0x04, 8};
constexpr OptionDescriptor kOptEntry4a{"P3.0 inputs 2 Clock(4):", kPowerOn02, 0, 0x02, 8};
constexpr OptionDescriptor kOptEntry4b{"P3.0 inputs 2 Clock(4):", kPadReset01, 0, 0x01, 8};
constexpr OptionDescriptor kOptOp0{"OP_0/Comparator_0:", kOp0, 0, 0xF0, 11};
constexpr OptionDescriptor kOptOp1{"OP_1/Comparator_1:", kOp1, 0, 0x0F, 11};

using OptionList = std::array<const OptionDescriptor*, 32>;

// Slots 8-22 are the same in every record that shows their groups.
constexpr OptionList WithSharedGroups(OptionList list, bool comparator) {
  list[8] = &kOptPinFunc;
  list[9] = &kOptReset;
  list[10] = &kOptOciSda;
  list[11] = &kOptAle;
  list[12] = &kOptOciScl;
  list[13] = &kOptEntry1a;
  list[14] = &kOptEntry1b;
  list[15] = &kOptEntry2a;
  list[16] = &kOptEntry2b;
  list[17] = &kOptEntry3a;
  list[18] = &kOptEntry3b;
  list[19] = &kOptEntry4a;
  list[20] = &kOptEntry4b;
  if (comparator) {
    list[21] = &kOptOp0;
    list[22] = &kOptOp1;
  }
  return list;
}

constexpr OptionList RtcList() {
  OptionList l{};
  l[0] = &kOptCodeProtect2;
  l[1] = &kOptWatchDog3;
  l[3] = &kOptRtc;
  l[4] = &kOptSpeed0F;
  l[5] = &kOptIspBlock7;
  l[6] = &kOptResetTime;
  return WithSharedGroups(l, true);
}

constexpr OptionList VlrList() {
  OptionList l{};
  l[0] = &kOptCodeProtect2;
  l[1] = &kOptWatchDog3;
  l[4] = &kOptSpeedFF;
  l[5] = &kOptIspBlock7;
  l[6] = &kOptResetTime;
  l[7] = &kOptVlr;
  return WithSharedGroups(l, true);
}

constexpr OptionList NineByteList(const OptionDescriptor* speed) {
  OptionList l{};
  l[0] = &kOptCodeProtect2;
  l[1] = &kOptWatchDog3;
  l[4] = speed;
  l[5] = &kOptIspBlock7;
  l[6] = &kOptResetTime;
  return WithSharedGroups(l, false);
}

constexpr OptionList TwoByteList() {
  OptionList l{};
  l[0] = &kOptCodeProtect0;
  l[1] = &kOptWatchDog1;
  l[2] = &kOptPsen;
  l[3] = &kOptClk6t;
  l[6] = &kOptIspBlock1;
  l[7] = &kOptBor;
  return l;
}

constexpr std::array<std::uint8_t, 12> kMask12 = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF};
constexpr std::array<std::uint8_t, 12> kMask9 = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kMask2 = {0xA0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// index, option bytes, reserved start/end, options, group mask, verify masks
const Mcs51OptionLayout kMcs51Layouts[] = {
    {0, 12, 0x8000, 0xF000, RtcList(), 0x77B, kMask12},
    {1, 12, 0x8000, 0xF000, VlrList(), 0x7F3, kMask12},
    {2, 12, 0x4000, 0xF000, VlrList(), 0x7F3, kMask12},
    {3, 12, 0, 0, VlrList(), 0x7F3, kMask12},
    {4, 12, 0x4000, 0xF000, RtcList(), 0x77B, kMask12},
    {5, 12, 0x2000, 0x3000, RtcList(), 0x77B, kMask12},
    {6, 12, 0, 0, RtcList(), 0x77B, kMask12},
    {7, 9, 0x8000, 0xF000, NineByteList(&kOptSpeed1F), 0x373, kMask9},
    {8, 9, 0x4000, 0xF000, NineByteList(&kOptSpeed1F), 0x373, kMask9},
    {9, 9, 0, 0, NineByteList(&kOptSpeed1F), 0x373, kMask9},
    {10, 9, 0x2000, 0x3000, NineByteList(&kOptSpeed0F), 0x373, kMask9},
    {11, 9, 0x1000, 0x3000, NineByteList(&kOptSpeed0F), 0x373, kMask9},
    {12, 9, 0, 0, NineByteList(&kOptSpeed0F), 0x373, kMask9},
    {13, 2, 0, 0, TwoByteList(), 0xCF, kMask2},
    {14, 2, 0, 0, TwoByteList(), 0xCF, kMask2},
};

}  // namespace

std::span<const Mcs51OptionLayout> Mcs51OptionLayouts() { return kMcs51Layouts; }

const Mcs51OptionLayout* FindMcs51OptionLayout(std::uint32_t config_index) {
  if (config_index >= std::size(kMcs51Layouts)) return nullptr;
  return &kMcs51Layouts[config_index];
}

}  // namespace brenvo
