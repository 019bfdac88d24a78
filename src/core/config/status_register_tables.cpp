// Serial-memory status registers: the one-byte layouts of config_kind 139
// (protection levels as radio groups, or eight named bits) and the two- and
// three-byte registers of config_kind 144 and 145. A ticked box is a 1 bit.
#include <array>

#include "core/config/config_tables.h"

namespace brenvo {
namespace {

constexpr const char* kNone = "None Protection ";
constexpr const char* kAll = "All Blocks Protection";

constexpr StatusLevel kL1[] = {{kNone, 0x00}, {kAll, 0x0C}};
constexpr StatusLevel kL2[] = {{kNone, 0x00}, {kAll, 0x1C}};
constexpr StatusLevel kL3[] = {{kNone, 0x00}, {"Upper 1/2 Protection", 0x04}, {kAll, 0x0C}};
constexpr StatusLevel kL4[] = {
    {kNone, 0x00}, {"Upper 1/4 Protection", 0x04}, {"Upper 1/2 Protection", 0x08}, {kAll, 0x0C}};
constexpr StatusLevel kL8[] = {{kNone, 0x00},
                               {"Upper 1/8 Protection", 0x04},
                               {"Upper 1/4 Protection", 0x08},
                               {"Upper 1/2 Protection", 0x0C},
                               {kAll, 0x1C}};
constexpr StatusLevel kL9[] = {{kNone, 0x00},
                               {"Upper 1/16 Protection", 0x04},
                               {"Upper 1/8 Protection", 0x08},
                               {"Upper 1/4 Protection", 0x0C},
                               {"Upper 1/2 Protection", 0x10},
                               {kAll, 0x1C}};
constexpr StatusLevel kL10[] = {{kNone, 0x00},
                                {"Upper 1/32 Protection", 0x04},
                                {"Upper 1/16 Protection", 0x08},
                                {"Upper 1/8 Protection", 0x0C},
                                {"Upper 1/4 Protection", 0x10},
                                {"Upper 1/2 Protection", 0x14},
                                {kAll, 0x1C}};
constexpr StatusLevel kL11[] = {{kNone, 0x00},
                                {"Upper 1/64 Protection", 0x04},
                                {"Upper 1/32 Protection", 0x08},
                                {"Upper 1/16 Protection", 0x0C},
                                {"Upper 1/8 Protection", 0x10},
                                {"Upper 1/4 Protection", 0x14},
                                {"Upper 1/2 Protection", 0x18},
                                {kAll, 0x1C}};
constexpr StatusLevel kL12[] = {{kNone, 0x00},
                                {"Upper 1/128 Protection", 0x04},
                                {"Upper 1/64 Protection", 0x08},
                                {"Upper 1/32 Protection", 0x0C},
                                {"Upper 1/16 Protection", 0x10},
                                {"Upper 1/8 Protection", 0x14},
                                {"Upper 1/2 Protection", 0x18},
                                {kAll, 0x1C}};
constexpr StatusLevel kL13[] = {{kNone, 0x00},
                                {"Upper 1/128 Protection", 0x04},
                                {"Upper 1/64 Protection", 0x08},
                                {"Upper 1/32 Protection", 0x0C},
                                {"Upper 1/16 Protection", 0x10},
                                {"Upper 1/8 Protection", 0x14},
                                {"Upper 1/4 Protection", 0x18},
                                {"Upper 1/2 Protection", 0x1C},
                                {kAll, 0x3C}};
constexpr StatusLevel kL14[] = {{kNone, 0x00},
                                {"Upper 1/256 Protection", 0x04},
                                {"Upper 1/128 Protection", 0x08},
                                {"Upper 1/64 Protection", 0x0C},
                                {"Upper 1/32 Protection", 0x10},
                                {"Upper 1/16 Protection", 0x14},
                                {"Upper 1/2 Protection", 0x18},
                                {kAll, 0x1C}};
constexpr StatusLevel kL15[] = {{kNone, 0x00},
                                {"Upper 1/512 Protection", 0x04},
                                {"Upper 1/256 Protection", 0x08},
                                {"Upper 1/128 Protection", 0x0C},
                                {"Upper 1/64 Protection", 0x10},
                                {"Upper 1/32 Protection", 0x14},
                                {"Upper 1/2 Protection", 0x18},
                                {kAll, 0x1C}};
constexpr StatusLevel kL16[] = {{kNone, 0x00},
                                {"Upper 1/1024 Protection", 0x04},
                                {"Upper 1/512 Protection", 0x08},
                                {"Upper 1/256 Protection", 0x0C},
                                {"Upper 1/128 Protection", 0x10},
                                {"Upper 1/64 Protection", 0x14},
                                {"Upper 1/2 Protection", 0x18},
                                {kAll, 0x1C}};
constexpr StatusLevel kL17[] = {{kNone, 0x00},
                                {"Upper 1/2048 Protection", 0x04},
                                {"Upper 1/1024 Protection", 0x08},
                                {"Upper 1/512 Protection", 0x0C},
                                {"Upper 1/256 Protection", 0x10},
                                {"Upper 1/128 Protection", 0x14},
                                {"Upper 1/2 Protection", 0x18},
                                {kAll, 0x1C}};
constexpr StatusLevel kWatchdog[] = {
    {"1.4 Seconds ", 0x00}, {"600 Milliseconds", 0x10}, {"200 Milliseconds", 0x20}, {"Disabled", 0x30}};

constexpr std::array<const char*, 8> kNoBits = {"", "", "", "", "", "", "", ""};

constexpr StatusRegisterLayout Levels(std::uint32_t index, std::span<const StatusLevel> levels,
                                      std::uint8_t bp_mask, std::uint8_t implemented, bool wpen,
                                      std::uint8_t default_value = 0) {
  return StatusRegisterLayout{index,
                              0,
                              static_cast<std::uint8_t>(levels.size()),
                              1,
                              wpen ? std::uint8_t{1} : std::uint8_t{0},
                              0,
                              bp_mask,
                              0,
                              implemented,
                              default_value,
                              levels,
                              kNoBits,
                              {}};
}

constexpr StatusRegisterLayout Bits(std::uint32_t index, std::uint8_t implemented,
                                    std::array<const char*, 8> names) {
  return StatusRegisterLayout{index, 1, 0, 0, 0, 0, 0, 0, implemented, 0, {}, names, {}};
}

constexpr const char* kWel = "WEL       BIT1 Write Enable latch";
constexpr const char* kBusy = "BUSY      BIT0 Erase or write in prgress";
constexpr const char* kBp2 = "BP2  = 1  BIT4 Block protect bits";
constexpr const char* kBp1 = "BP1  = 1  BIT3 Block protect bits";
constexpr const char* kBp0 = "BP0  = 1  BIT2 Block protect bits";
constexpr const char* kSrp = "SRP  = 1  BIT7 Status register protect";
constexpr const char* kSrwd = "SRWD = 1  BIT7 Status register protect";
constexpr const char* kBp3 = "BP3  = 1  BIT5 Block protect bits";
constexpr const char* kTb = "TB   = 1  BIT5 Top/Bottom write protect";
constexpr const char* kRes6 = "RESERVED  BIT6";
constexpr const char* kRes5 = "RESERVED  BIT5";
constexpr const char* kWpdis = "WPDIS= 1  Write Protect disable bit";

StatusRegisterLayout WithWatchdog(StatusRegisterLayout layout) {
  layout.watchdog = 1;
  layout.watchdog_mask = 0x30;
  layout.watchdogs = kWatchdog;
  return layout;
}

const StatusRegisterLayout kStatusLayouts[] = {
    StatusRegisterLayout{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, kNoBits, {}},
    Levels(1, kL1, 0x0C, 0x8C, true),
    Levels(2, kL2, 0x1C, 0x8C, true),
    Levels(3, kL3, 0x0C, 0x8C, true),
    Levels(4, kL4, 0x0C, 0x8C, true),
    Levels(5, kL4, 0x0C, 0x0C, false),
    Levels(6, kL4, 0x0C, 0x0C, false, 0xF0),
    WithWatchdog(Levels(7, kL4, 0x0C, 0x3C, false)),
    Levels(8, kL8, 0x1C, 0x9C, true),
    Levels(9, kL9, 0x1C, 0x9C, true),
    Levels(10, kL10, 0x1C, 0x9C, true),
    Levels(11, kL11, 0x1C, 0x9C, true),
    Levels(12, kL12, 0x1C, 0x9C, true),
    Levels(13, kL13, 0x3C, 0xBC, true),
    Levels(14, kL14, 0x1C, 0x9C, true),
    Levels(15, kL15, 0x1C, 0x9C, true),
    Levels(16, kL16, 0x1C, 0x9C, true),
    Levels(17, kL17, 0x1C, 0x9C, true),
    Bits(18, 0xBC, {kSrp, kRes6, kTb, kBp2, kBp1, kBp0, kWel, kBusy}),
    Bits(19, 0xBC, {kSrwd, kRes6, kBp3, kBp2, kBp1, kBp0, kWel, kBusy}),
    Bits(20, 0xFC, {kSrwd, "QE   = 1  BIT6 The Quad Enable  bit", kBp3, kBp2, kBp1, kBp0, kWel, kBusy}),
    Bits(21, 0x9C, {kSrwd, kRes6, kRes5, kBp2, kBp1, kBp0, kWel, kBusy}),
    Bits(22, 0xFC,
         {kSrp, "SEC  = 1  BIT6 Sector protect bits", "TB   = 1  BIT5 Tob/Bottom bits", kBp2, kBp1, kBp0,
          kWel, kBusy}),
    Bits(23, 0xFC, {kSrp, "SEC  = 1  BIT6 Sector Protection", kTb, kBp2, kBp1, kBp0, kWel, kBusy}),
    Bits(24, 0xDC, {kSrp, kWpdis, kRes5, kBp2, kBp1, kBp0, kWel, kBusy}),
    Bits(25, 0xFC, {kSrp, kWpdis, kBp3, kBp2, kBp1, kBp0, kWel, kBusy}),
};

using Names = std::array<const char*, 8>;

constexpr Names kS0 = {"SRP0 = 1 S7 Status register 0 protect", "SEC  = 1 S6 Sector Protection",
                       "TB   = 1 S5 Top/Bottom write protect",  "BP2  = 1 S4 Block protect bits",
                       "BP1  = 1 S3 Block protect bits",        "BP0  = 1 S2 Block protect bits",
                       "WEL      S1 Write Enable latch",        "BUSY     S0 Erase or write in prgress"};
constexpr Names kS0Bp4 = {"SRP0 = 1 S7 Status register 0 protect", "BP4  = 1 S6 Sector Protection",
                          "BP3   = 1 S5 Top/Bottom write protect", "BP2  = 1 S4 Block protect bits",
                          "BP1  = 1 S3 Block protect bits",        "BP0  = 1 S2 Block protect bits",
                          "WEL      S1 Write Enable latch",        "BUSY     S0 Erase or write in prgress"};
constexpr const char* kQe = "QE   = 1 S9 QUAD Enable";
constexpr const char* kSrp1 = "SRP1 = 1 S8 Status register 1 protect";
constexpr const char* kSus = "SUS      S15 Suspend Sattus";
constexpr const char* kCmp = "CMP  = 1 S14 Complement Protect";
constexpr Names kS1Rec1 = {
    "RESERVED S15", "RESERVED S14", "RESERVED S13", "RESERVED S12", "RESERVED S11", "RESERVED S10", kQe,
    kSrp1};
constexpr Names kS1Rec2 = {kSus,
                           kCmp,
                           "LB3  = 1 S13 Security Register LockBits",
                           "LB2  = 1 S12 Security Register LockBits",
                           "LB1  = 1 S11 Security Register LockBits",
                           "RESERVED S10",
                           kQe,
                           kSrp1};
constexpr Names kS1Rec3 = {
    kSus, kCmp, "RESERVED S13", "RESERVED S12", "RESERVED S11", "LB   = 1 S10 Security Register LockBits",
    kQe,  kSrp1};

constexpr MultiStatusLayout kTwoByteLayouts[] = {
    {0, 2, {kNoBits, kNoBits, kNoBits}, {0, 0, 0}, {0, 0, 0}},
    {1, 2, {kS0, kS1Rec1, kNoBits}, {0xFC, 0x03, 0}, {0, 0, 0}},
    {2, 2, {kS0, kS1Rec2, kNoBits}, {0xFC, 0x7B, 0}, {0, 0, 0}},
    {3, 2, {kS0, kS1Rec3, kNoBits}, {0xFC, 0x47, 0}, {0, 0, 0}},
    {4, 2, {kS0Bp4, kS1Rec3, kNoBits}, {0xFC, 0x46, 0}, {0, 0, 0}},
    {5, 2, {kS0Bp4, kS1Rec3, kNoBits}, {0xFC, 0x47, 0}, {0, 0, 0}},
};

constexpr MultiStatusLayout kThreeByteLayouts[] = {
    {0, 3, {kNoBits, kNoBits, kNoBits}, {0, 0, 0}, {0, 0, 0}},
    {1,
     3,
     {Names{"SRP0 = 1 S7", "BP4  = 1 S6", "BP3  = 1 S5", "BP2  = 1 S4", "BP1  = 1 S3", "BP0  = 1 S2",
            "WEL      S1", "BUSY     S0"},
      Names{"SUS1     S15", "CMP  = 1 S14", "LB3  = 1 S13", "LB2  = 1 S12", "LB1  = 1 S11", "SUS2     S10",
            "QE   = 1 S9", "SRP1 = 1 S8"},
      Names{"HOLD/RST S23", "DRV1     S22", "DRV0     S21", "RESERVED S20", "RESERVED S19", "WPS      S18",
            "RESERVED S17", "RESERVED S16 "}},
     {0xFC, 0x00, 0x00},
     {0, 0, 0}},
};

}  // namespace

std::span<const StatusRegisterLayout> StatusRegisterLayouts() { return kStatusLayouts; }

const StatusRegisterLayout* FindStatusRegisterLayout(std::uint32_t config_index) {
  if (config_index == 0 || config_index >= std::size(kStatusLayouts)) return nullptr;
  return &kStatusLayouts[config_index];
}

std::span<const MultiStatusLayout> MultiStatusLayouts(std::uint8_t config_kind) {
  if (config_kind == config_kind::kStatusTwoBytes) return kTwoByteLayouts;
  if (config_kind == config_kind::kStatusThreeBytes) return kThreeByteLayouts;
  return {};
}

const MultiStatusLayout* FindMultiStatusLayout(std::uint8_t config_kind, std::uint32_t config_index) {
  std::span<const MultiStatusLayout> all = MultiStatusLayouts(config_kind);
  if (config_index == 0 || config_index >= all.size()) return nullptr;
  return &all[config_index];
}

}  // namespace brenvo
