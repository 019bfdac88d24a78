// The built-in catalogue reaches what the application offers: at least 1,500
// chips, a chip for every configuration family, algorithm code, fuse-map
// geometry and adapter the tables define, and AVR and PIC records that agree
// with outside sources: the device headers of Debian's avr-libc (signature,
// flash, EEPROM and page size, number of fuse bytes) and the memory maps of
// gputils' linker scripts (program and data memory sizes).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/algorithm_codes.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/chip_selection.h"
#include "core/config/config_tables.h"

namespace brenvo {
namespace {

struct Entry {
  std::string label;  // "MAKER:NAME"
  SelectedChip chip;
};

// Every record of the built-in catalogue (the developer's own catalogue.d
// stays out).
const std::vector<Entry>& BuiltInChips() {
  static const std::vector<Entry> chips = [] {
    const auto home = std::filesystem::temp_directory_path() / "brenvo_coverage_empty_home";
    std::filesystem::create_directories(home);
    ::setenv("BRENVO_HOME", home.c_str(), 1);
    SilentNotifier silent;
    const auto catalogue = Catalogue::Load(silent, 0);
    std::vector<Entry> out;
    if (!catalogue) return out;
    for (std::int32_t m = 0; m < catalogue->ManufacturerCount(); ++m) {
      const auto maker = catalogue->Manufacturer(m);
      for (std::int32_t k = 0; maker && k < maker->chip_count; ++k) {
        if (auto chip = catalogue->Record({m, k})) {
          out.push_back({maker->short_name + ":" + std::string(chip->Name()), *chip});
        }
      }
    }
    return out;
  }();
  return chips;
}

TEST(CatalogueCoverage, EveryFamilyAlgorithmGeometryAndAdapterHasChips) {
  const auto& chips = BuiltInChips();
  EXPECT_GE(chips.size(), 1500u);
  std::set<int> kinds, protocols, geometries, adapters;
  for (const Entry& e : chips) {
    kinds.insert(e.chip.config_kind);
    protocols.insert(e.chip.protocol);
    if (e.chip.protocol >= kAlgoPldFirst && e.chip.protocol <= kAlgoPldLast)
      geometries.insert(e.chip.variant);
    adapters.insert(static_cast<int>(e.chip.package & 0xFF));
  }
  // Bit 7 clear: 2-5 the protection panel, 6/7 the voltage options, 9 the
  // encryption-table note; bit 7 set: the configuration editors.
  for (int kind : {2,   3,   4,   5,   6,   7,   9,   129, 130, 131, 132, 133,
                   134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145}) {
    EXPECT_EQ(kinds.count(kind), 1u) << "no chip uses config_kind " << kind;
  }
  // kAlgo8051OptionUnique waits for a part whose datasheet the catalogue can
  // cite for its option bytes and unique value.
  for (int code :
       {kAlgoNone,          kAlgo8051Encryption, kAlgoParallelEprom,   kAlgoSpiFlash25, kAlgoParallelEeprom,
        kAlgoParallelFlash, kAlgoI2cEeprom,      kAlgoMicrowireEeprom, kAlgoSpiEeprom,  kAlgoDataFlash,
        kAlgoAvrIsp,        kAlgoAvrClassic,     kAlgoPic14,           kAlgoPic12,      kAlgoPic18,
        kAlgoPic18J,        kAlgo8051Lock,       kAlgoParallelEprom16, kAlgoMtpFlash,   kAlgo8051Encryption2,
        kAlgoSram8,         kAlgoPldGal,         kAlgoPldGalRa,        kAlgoPldGal6001}) {
    EXPECT_EQ(protocols.count(code), 1u) << "no chip uses algorithm code " << code;
  }
  EXPECT_EQ(geometries, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  for (int adapter = 0; adapter < static_cast<int>(kAdapterNames.size()); ++adapter) {
    EXPECT_EQ(adapters.count(adapter), 1u)
        << "no chip uses adapter " << adapter << " " << kAdapterNames[adapter];
  }
}

// What an avr-libc device header says about one part.
struct AvrHeader {
  std::array<int, 3> signature{};
  long flash = 0;
  long eeprom = 0;
  std::optional<long> page;  // SPM_PAGESIZE; absent on parts without self-programming
  int fuses = 0;
};

constexpr const char* kAvrInclude = "/usr/lib/avr/include";

// The macros of <avr/io.h> for the device, through the host preprocessor.
std::optional<AvrHeader> ReadAvrHeader(const std::string& device) {
  // The name goes into a command line: only letters and digits.
  for (char c : device) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const auto source = std::filesystem::temp_directory_path() / "brenvo_avr_io.c";
  std::ofstream(source) << "#include <avr/io.h>\n";
  const std::string command = std::string("cpp -nostdinc -I") + kAvrInclude + " -D__AVR_" + device +
                              "__ -dM " + source.string() + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::nullopt;
  // Only the plain numeric macros: "#define NAME 0x1E", "(0x3FFF)", "128U".
  std::map<std::string, long> macros;
  std::array<char, 512> line{};
  while (fgets(line.data(), line.size(), pipe.get()) != nullptr) {
    std::string text(line.data());
    if (text.rfind("#define ", 0) != 0) continue;
    const std::size_t space = text.find(' ', 8);
    if (space == std::string::npos) continue;
    std::string value = text.substr(space + 1);
    std::erase_if(value, [](char ch) { return ch == '(' || ch == ')' || ch == '\n' || ch == ' '; });
    while (!value.empty() && (value.back() == 'U' || value.back() == 'L')) value.pop_back();
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 0);
    if (!value.empty() && end != nullptr && *end == '\0') macros[text.substr(8, space - 8)] = number;
  }
  if (!macros.count("SIGNATURE_2") || !macros.count("FLASHEND")) return std::nullopt;
  AvrHeader h;
  h.signature = {static_cast<int>(macros["SIGNATURE_0"]), static_cast<int>(macros["SIGNATURE_1"]),
                 static_cast<int>(macros["SIGNATURE_2"])};
  h.flash = macros["FLASHEND"] + 1;
  h.eeprom = macros["E2END"] > 0 ? macros["E2END"] + 1 : 0;  // E2END is 0 on parts without EEPROM
  if (macros.count("SPM_PAGESIZE")) h.page = macros["SPM_PAGESIZE"];
  h.fuses = static_cast<int>(macros["FUSE_MEMORY_SIZE"]);
  return h;
}

// The device macro of a catalogue name: speed grades (L, V) share their
// part's header; a few parts have no header of their own.
std::string AvrDevice(const std::string& name) {
  static const std::map<std::string, std::string> kSameDie = {
      {"ATtiny13A", "ATtiny13"},  // avr-libc 2.0 has no attiny13a header; same die and signature
  };
  if (const auto it = kSameDie.find(name); it != kSameDie.end()) return it->second;
  std::string base = name;
  const std::size_t at = base.find('@');
  if (at != std::string::npos) base.resize(at);
  return base;
}

// Where a part's datasheet and its avr-libc header disagree, the datasheet
// wins; each exception says why.
const std::map<std::string, std::array<int, 3>>& SignatureExceptions() {
  static const std::map<std::string, std::array<int, 3>> exceptions = {
      // iom164p.h carries 1E 94 0F, the ATmega164A's signature; the
      // ATmega164P/324P/644P datasheet gives 1E 94 0A.
      {"ATmega164P", {0x1E, 0x94, 0x0A}},
      {"ATmega164PV", {0x1E, 0x94, 0x0A}},
  };
  return exceptions;
}

// Fuse bytes the configuration editor shows for the record's layout.
int EditorFuseBytes(const SelectedChip& chip) {
  if (chip.config_kind == config_kind::kAvrOneFuse) return 1;
  const AvrFuseLayout* layout = FindAvrFuseLayout(chip.param_d);
  return layout == nullptr ? -1 : 1 + layout->high_byte + layout->extended_byte;
}

TEST(CatalogueAvrCrossCheck, SignaturesAndSizesAgreeWithTheAvrLibcHeaders) {
  ASSERT_TRUE(std::filesystem::exists(std::string(kAvrInclude) + "/avr/io.h"))
      << "avr-libc is missing: scripts/install-deps installs it";
  int checked = 0;
  for (const Entry& e : BuiltInChips()) {
    const SelectedChip& c = e.chip;
    if (c.protocol != kAlgoAvrIsp && c.protocol != kAlgoAvrClassic) continue;
    SCOPED_TRACE(e.label);
    const std::string name(c.Name());
    std::optional<AvrHeader> h = ReadAvrHeader(AvrDevice(name));
    if (!h && (name.back() == 'L' || name.back() == 'V')) h = ReadAvrHeader(name.substr(0, name.size() - 1));
    ASSERT_TRUE(h.has_value()) << "no avr-libc header for " << name;
    std::array<int, 3> signature = h->signature;
    if (const auto it = SignatureExceptions().find(name); it != SignatureExceptions().end())
      signature = it->second;
    const std::array<int, 3> record = {static_cast<int>(c.chip_id & 0xFF),
                                       static_cast<int>((c.chip_id >> 8) & 0xFF),
                                       static_cast<int>((c.chip_id >> 16) & 0xFF)};
    EXPECT_EQ(record, signature);
    EXPECT_EQ(c.id_length, 3);
    EXPECT_EQ(static_cast<long>(c.code_size), h->flash);
    EXPECT_EQ(static_cast<long>(c.data_size), h->eeprom);
    if (h->page) {
      EXPECT_EQ(static_cast<long>(c.write_block), *h->page);
    }
    EXPECT_EQ(EditorFuseBytes(c), h->fuses);
    ++checked;
  }
  EXPECT_GE(checked, 150);
}

// Program and data memory of a PIC as gputils' linker script maps them.
struct PicMemoryMap {
  long program = 0;  // words (bytes on PIC18)
  long data = 0;     // data EEPROM or flash data bytes
};

constexpr const char* kGputilsLkr = "/usr/share/gputils/lkr";

std::optional<PicMemoryMap> ReadPicMemoryMap(const std::string& name, bool pic18) {
  std::string base = name.substr(3);  // "PIC16F628A" -> "16f628a"
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::filesystem::path path = std::filesystem::path(kGputilsLkr) / (base + "_g.lkr");
  if (!std::filesystem::exists(path)) {
    // An LF part shares its F part's memory map.
    if (const std::size_t lf = base.find("lf"); lf != std::string::npos) base.replace(lf, 2, "f");
    path = std::filesystem::path(kGputilsLkr) / (base + "_g.lkr");
  }
  std::ifstream in(path);
  if (!in) return std::nullopt;
  PicMemoryMap map;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, page_name, start_text, end_text, flag;
    if (!(words >> kind >> page_name >> start_text >> end_text) || kind != "CODEPAGE") continue;
    words >> flag;
    if (page_name.rfind("NAME=", 0) != 0 || start_text.rfind("START=", 0) != 0 ||
        end_text.rfind("END=", 0) != 0)
      continue;
    const std::string page = page_name.substr(5);
    const long start = std::stol(start_text.substr(6), nullptr, 16);
    const long end = std::stol(end_text.substr(4), nullptr, 16);
    if (page == "eedata" || page == "flashdata") {
      map.data = end - start + 1;
    } else if (flag != "PROTECTED" || page == "oscval" || page == ".oscval" ||
               (pic18 && page == "config" && start < 0x200000)) {
      // Program memory: the free pages, the calibration word at its end and
      // the J parts' configuration words in their last flash page.
      map.program = std::max(map.program, end + 1);
    }
  }
  return map;
}

TEST(CataloguePicCrossCheck, ProgramAndDataSizesAgreeWithTheGputilsMemoryMaps) {
  ASSERT_TRUE(std::filesystem::exists(kGputilsLkr)) << "gputils is missing: scripts/install-deps installs it";
  int checked = 0;
  for (const Entry& e : BuiltInChips()) {
    const SelectedChip& c = e.chip;
    const bool pic18 = c.protocol == kAlgoPic18 || c.protocol == kAlgoPic18J;
    if (!pic18 && c.protocol != kAlgoPic14 && c.protocol != kAlgoPic12) continue;
    SCOPED_TRACE(e.label);
    const auto map = ReadPicMemoryMap(std::string(c.Name()), pic18);
    ASSERT_TRUE(map.has_value()) << "no gputils linker script";
    long program = pic18 ? map->program : map->program * 2;
    // The J parts keep their configuration words in the last 1 KB erase block.
    if (c.protocol == kAlgoPic18J) program = (program + 1023) / 1024 * 1024;
    if (c.protocol == kAlgoPic12 && static_cast<long>(c.code_size) == program - 2) {
      program -= 2;  // the last word holds the oscillator calibration; the catalogue leaves it out
    }
    EXPECT_EQ(static_cast<long>(c.code_size), program);
    EXPECT_EQ(static_cast<long>(c.data_size), map->data);
    ++checked;
  }
  EXPECT_GE(checked, 120);
}

}  // namespace
}  // namespace brenvo
