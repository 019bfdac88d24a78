#include "emulator/chip_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "catalogue/algorithm_codes.h"

namespace brenvo::emu {

namespace {

struct KnownChip {
  const char* name;
  std::uint8_t protocol;
  std::uint8_t variant;
  std::uint32_t code_size;
  std::uint32_t data_size;
  std::uint32_t extra_size;
  std::uint16_t read_block;
  std::uint32_t write_block;
  std::uint32_t chip_id;
  std::int32_t id_length;
  std::uint32_t flags;
  std::uint32_t chip_type;
  std::uint32_t param_c;
};

using namespace chip_flags;

// IDs and sizes as the manufacturers' datasheets give them.
constexpr KnownChip kKnown[] = {
    {"27C256", kAlgoParallelEprom, 0, 0x8000, 0, 0, 64, 64, 0, 0, kSkipFF, 1, 0},
    {"27C512", kAlgoParallelEprom, 0, 0x10000, 0, 0, 64, 64, 0, 0, kSkipFF, 1, 0},
    {"AT28C256", kAlgoParallelEeprom, 0, 0x8000, 0, 0, 64, 64, 0, 0,
     kSkipFF | kErasable | kUnprotectOption | kProtectOption, 1, 0},
    {"SST39SF010A", kAlgoParallelFlash, 0, 0x20000, 0, 0, 256, 128, 0xB5BF, 2, kSkipFF | kErasable | kReadId, 1, 0},
    {"W25Q80", kAlgoSpiFlash25, 0, 0x100000, 0, 0, 256, 256, 0x1440EF, 3, kSkipFF | kErasable | kReadId, 1, 0},
    {"AT24C02", kAlgoI2cEeprom, 0, 0x100, 0, 0, 64, 8, 0, 0, kSkipFF | kErasable, 1, 0},
    {"ATMEGA8", kAlgoAvrIsp, 0, 0x2000, 0x200, 0, 64, 64, 0x07931E, 3,
     kSkipFF | kErasable | kReadId | kConfigArea | kLockArea | kCalibrationForLibrary | kIcspAllowed, 2, 0},
    {"PIC16F628A", kAlgoPic14, 0, 0x1000, 0x80, 0, 64, 16, 0x083, 2,
     kErasable | kReadId | kConfigArea | kUserIdArea | kWordAddressed | kDataOffset | kDisplayWords, 2, 0x4200},
    {"PIC18F452", kAlgoPic18, 0, 0x8000, 0x100, 0, 64, 8, 0x0420, 2,
     kErasable | kReadId | kConfigArea | kUserIdArea, 2, 0},
    {"PIC18F45J10", kAlgoPic18J, 0, 0x8000, 0, 0, 64, 64, 0x0D40'0000, 4, kErasable | kReadId | kConfigArea, 2, 0},
    {"STC89C52RC", kAlgo8051OptionUnique, 0, 0x2000, 0, 0, 128, 128, 0xD17CF0, 3,
     kSkipFF | kErasable | kCalibrationForLibrary, 2, 0},
    {"GAL16V8", kAlgoPldGal, 1, 2194, 0, 0, 0, 0, 0, 0, kErasable | kLockArea | kDisplayBits, 3, 0},
    {"GAL20V8", kAlgoPldGal, 4, 2706, 0, 0, 0, 0, 0, 0, kErasable | kLockArea | kDisplayBits, 3, 0},
    {"GAL22V10", kAlgoPldGal, 8, 5892, 0, 0, 0, 0, 0, 0, kErasable | kLockArea | kDisplayBits, 3, 0},
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<SelectedChip> FindChip(std::string_view name, std::string* error) {
  for (const KnownChip& k : kKnown) {
    if (!SameName(name, k.name)) continue;
    SelectedChip c;
    std::strncpy(c.name.data(), k.name, c.name.size() - 1);
    c.protocol = k.protocol;
    c.variant = k.variant;
    c.code_size = k.code_size;
    c.data_size = k.data_size;
    c.extra_size = k.extra_size;
    c.read_block = k.read_block;
    c.write_block = k.write_block;
    c.chip_id = k.chip_id;
    c.id_length = k.id_length;
    c.flags = k.flags;
    c.chip_type = k.chip_type;
    c.param_c = k.param_c;
    return c;
  }
  if (error != nullptr) {
    *error = "unknown chip '" + std::string(name) + "'; known:";
    for (const auto& n : KnownChipNames()) *error += " " + n;
  }
  return std::nullopt;
}

std::vector<std::string> KnownChipNames() {
  std::vector<std::string> names;
  for (const KnownChip& k : kKnown) names.emplace_back(k.name);
  return names;
}

}  // namespace brenvo::emu
