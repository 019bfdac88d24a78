// AVR fuse and lock tables: the general layouts of config_kind 129 and the
// one-fuse-byte layouts of config_kind 134. Names carry "=0" because a ticked
// box means a programmed (0) bit.
#include "core/config/config_tables.h"

namespace brenvo {
namespace {

constexpr FuseByteNames kNone{{"", "", "", "", "", "", "", ""}, 0xFF};

constexpr FuseByteNames kLowT1{
    {"BODLEVEL=0", "BODEN=0", "SUT1=0", "SUT0=0", "CKSEL3=0", "CKSEL2=0", "CKSEL1=0", "CKSEL0=0"}, 0xE1};
constexpr FuseByteNames kLowT4{
    {"CKDIV8=0", "CKOUT=0", "SUT1=0", "SUT0=0", "CKSEL3=0", "CKSEL2=0", "CKSEL1=0", "CKSEL0=0"}, 0x62};
constexpr FuseByteNames kHighT1{
    {"RSTDISBL=0", "WDTON=0", "SPIEN=0", "CKOPT=0", "EESAVE=0", "BOOTSZ1=0", "BOOTSZ0=0", "BOOTRST=0"}, 0xD9};
constexpr FuseByteNames kHighT2{
    {"OCDEN=0", "JTAGEN=0", "SPIEN=0", "CKOPT=0", "EESAVE=0", "BOOTSZ1=0", "BOOTSZ0=0", "BOOTRST=0"}, 0x99};
constexpr FuseByteNames kHighT4{
    {"OCDEN=0", "JTAGEN=0", "SPIEN=0", "WDTON=0", "EESAVE=0", "BOOTSZ1=0", "BOOTSZ0=0", "BOOTRST=0"}, 0x99};
constexpr FuseByteNames kHighT5{
    {"RSTDISBL=0", "DWEN=0", "SPIEN=0", "WDTON=0", "EESAVE=0", "BODLEVEL2=0", "BODLEVEL1=0", "BODLEVEL0=0"}, 0xDF};
constexpr FuseByteNames kHighT7{
    {"RSTDISBL=0", "DWEN=0", "SPIEN=0", "WDTON=0", "EESAVE=0", "BOOTSZ1=0", "BOOTSZ0=0", "BOOTRST=0"}, 0xD9};
constexpr FuseByteNames kLockT1{{"", "", "BLB12=0", "BLB11=0", "BLB02=0", "BLB01=0", "LB2=0", "LB1=0"}, 0xFF};
constexpr FuseByteNames kLockLb{{"", "", "", "", "", "", "LB2=0", "LB1=0"}, 0xFF};
constexpr FuseByteNames kSelfPrg{{"", "", "", "", "", "", "", "SELFPRGEN=0"}, 0xFF};
constexpr FuseByteNames kLockRadio{{"No Lock Bit", "Lock LB1", "Lock LB1 LB2", "", "", "", "", ""}, 0xFF};

constexpr FuseNameTable kT1{{kLowT1, kHighT1, kNone, kLockT1}};
constexpr FuseNameTable kT2{{kLowT1, kHighT2, kNone, kLockT1}};
constexpr FuseNameTable kT3{{kLowT1, kHighT2, FuseByteNames{{"", "", "", "", "", "", "M103C=0", "WDTON=0"}, 0xFD}, kLockT1}};
constexpr FuseNameTable kT4{
    {kLowT4, kHighT4, FuseByteNames{{"", "", "", "", "BODLEVEL2=0", "BODLEVEL1=0", "BODLEVEL0=0", "RSTDISBL=0"}, 0xFF}, kLockT1}};
constexpr FuseNameTable kT5{{kLowT4, kHighT5, kSelfPrg, kLockLb}};
constexpr FuseNameTable kT6{{kLowT4, kHighT5, FuseByteNames{{"", "", "", "", "", "BOOTSZ1=0", "BOOTSZ0=0", "BOOTRST=0"}, 0xF9}, kLockT1}};
constexpr FuseNameTable kT7{
    {kLowT4, kHighT7, FuseByteNames{{"", "", "", "", "", "BODLEVEL2=0", "BODLEVEL1=0", "BODLEVEL0=0"}, 0xFF}, kLockT1}};
constexpr FuseNameTable kT8{
    {kLowT4, kHighT4, FuseByteNames{{"", "", "", "M161C=0", "BODLEVEL2=0", "BODLEVEL1=0", "BODLEVEL0=0", ""}, 0xFF}, kLockT1}};
constexpr FuseNameTable kT9{
    {kLowT4, kHighT4, FuseByteNames{{"", "", "", "", "", "BODLEVEL2=0", "BODLEVEL1=0", "BODLEVEL0=0"}, 0xFF}, kLockT1}};
constexpr FuseNameTable kT10{
    {kLowT1,
     FuseByteNames{{"S8515C=0", "WDTON=0", "SPIEN=0", "CKOPT=0", "EESAVE=0", "BOOTSZ1=0", "BOOTSZ0=0", "BOOTRST=0"}, 0xD9},
     kNone,
     kLockT1}};
constexpr FuseNameTable kT11{
    {kLowT1,
     FuseByteNames{{"S8535C=0", "WDTON=0", "SPIEN=0", "CKOPT=0", "EESAVE=0", "BOOTSZ1=0", "BOOTSZ0=0", "BOOTRST=0"}, 0xD9},
     kNone,
     kLockT1}};
constexpr FuseNameTable kT12{
    {kLowT4,
     FuseByteNames{{"DWEN=0", "EESAVE=0", "SPIEN=0", "WDTON=0", "BODLEVEL2=0", "BODLEVEL1=0", "BODLEVEL0=0", "RSTDISBL=0"}, 0xDF},
     kSelfPrg,
     kLockLb}};
constexpr FuseNameTable kT13{
    {FuseByteNames{{"PLLCK=0", "CKOPT=0", "SUT1=0", "SUT0=0", "CKSEL3=0", "CKSEL2=0", "CKSEL1=0", "CKSEL0=0"}, 0xE1},
     FuseByteNames{{"", "", "", "RSTDISBL=0", "SPIEN=0", "EESAVE=0", "BODLEVEL=0", "BODEN=0"}, 0xF7},
     kNone,
     kLockLb}};
constexpr FuseNameTable kT14{{FuseByteNames{{"", "", "", "INTCAP=0", "CKSEL3=0", "CKSEL2=0", "CKSEL1=0", "CKSEL0=0"}, 0xF2},
                              kNone,
                              kNone,
                              FuseByteNames{{"", "", "", "", "", "LB2=0", "LB1=0", ""}, 0xFF}}};
constexpr FuseNameTable kT15{
    {FuseByteNames{{"BODLEVEL=0", "BODEN=0", "SPIEN=0", "RSTDISBL=0", "CKSEL3=0", "CKSEL2=0", "CKSEL1=0", "CKSEL0=0"}, 0x52},
     kNone,
     kNone,
     kLockRadio}};
constexpr FuseNameTable kT16{
    {FuseByteNames{{"SPIEN=0", "EESAVE=0", "WDTON=0", "CKDIV8=0", "SUT1=0", "SUT0=0", "CKSEL1=0", "CKSEL0=0"}, 0x6A},
     FuseByteNames{{"", "", "", "SELFPRGEN=0", "DWEN=0", "BODLEVEL1=0", "BODLEVEL0=0", "RSTDISBL"}, 0xFF},
     kNone,
     kLockLb}};
constexpr FuseNameTable kT17{
    {FuseByteNames{{"BODLEVEL=0", "BODEN=0", "SPIEN=0", "RSTDISBL=0", "", "", "CKSEL1=0", "CKSEL0=0"}, 0x5C},
     kNone,
     kNone,
     kLockRadio}};
constexpr FuseNameTable kT18{{kLowT4, kHighT5, kSelfPrg, kLockLb}};

// index, code, names, calibration bytes, extended, high, lock as radio
constexpr AvrFuseLayout kAvrLayouts[] = {
    {0, 0, nullptr, 0, 0, 0, 0},   {1, 0, &kT1, 4, 0, 1, 0},      {2, 0, &kT2, 1, 0, 1, 0},
    {3, 0, &kT2, 4, 0, 1, 0},      {4, 0, &kT3, 4, 1, 1, 0},      {5, 0, &kT3, 4, 1, 1, 0},
    {6, 0, &kT4, 1, 1, 1, 0},      {7, 0, &kT5, 1, 1, 1, 0},      {8, 0, &kT6, 1, 1, 1, 0},
    {9, 0, &kT6, 1, 1, 1, 0},      {10, 0, &kT7, 1, 1, 1, 0},     {11, 0, &kT8, 1, 1, 1, 0},
    {12, 0, &kT9, 1, 1, 1, 0},     {13, 0, &kT10, 1, 0, 1, 0},    {14, 0, &kT11, 4, 0, 1, 0},
    {15, 0, &kT12, 2, 1, 1, 0},    {16, 0, &kT13, 4, 0, 1, 0},    {17, 0, &kT14, 1, 0, 0, 1},
    {18, 0, &kT15, 1, 0, 0, 1},    {19, 0, &kT16, 2, 0, 1, 0},    {20, 0, &kT17, 1, 0, 0, 1},
    {21, 0, &kT18, 2, 1, 1, 0},    {22, 0, &kT18, 1, 1, 1, 0},
};

constexpr std::array<const char*, 3> kSmallLockCaptions = {"No Lock Bit", "Lock LB1", "Lock LB1 LB2"};

constexpr SmallAvrLayout kSmallAvrLayouts[] = {
    {0, {"", "", "", "", "", "", "", ""}, 0xFF, {"", "", ""}, 0xFF},
    {1, {"", "", "SPIEN=0", "", "", "", "", "RCEN=0"}, 0xDF, kSmallLockCaptions, 0xFF},
    {2, {"", "", "SPIEN=0", "", "", "", "", "FSTRT=0"}, 0xDF, kSmallLockCaptions, 0xFF},
    {3, {"", "", "SPIEN=0", "", "", "", "", "FSTRT=0"}, 0xDF, kSmallLockCaptions, 0xFF},
    {4, {"", "", "", "FSTRT", "RSTDISBL=0", "CKSEL2=0", "CKSEL1=0", "CKSEL0=0"}, 0x1C, kSmallLockCaptions, 0xFF},
};

}  // namespace

std::span<const AvrFuseLayout> AvrFuseLayouts() { return kAvrLayouts; }

const AvrFuseLayout* FindAvrFuseLayout(std::uint32_t param_d) {
  if (param_d == 0 || param_d >= std::size(kAvrLayouts)) return nullptr;
  return &kAvrLayouts[param_d];
}

std::span<const SmallAvrLayout> SmallAvrLayouts() { return kSmallAvrLayouts; }

const SmallAvrLayout* FindSmallAvrLayout(std::uint32_t param_d) {
  if (param_d == 0 || param_d >= std::size(kSmallAvrLayouts)) return nullptr;
  return &kSmallAvrLayouts[param_d];
}

}  // namespace brenvo
