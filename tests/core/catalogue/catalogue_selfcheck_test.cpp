// Rules that must hold over every record libpellora exports: each rule
// guards something the application relies on (name terminators, ID widths,
// fuse counts, table indexes, the serial-flash index). The checker is first
// shown to catch broken records, then run over the whole catalogue.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/algorithm_codes.h"
#include "catalogue/pellora.h"
#include "core/operations/pld_row_table.h"

namespace {

// Part numbers the logic tester has a branch for, as data_size encodes them.
const std::set<std::uint32_t>& LogicParts() {
  static const std::set<std::uint32_t> parts = {
      0x00, 0x01, 0x02, 0x04, 0x07, 0x08, 0x10, 0x11, 0x13, 0x21, 0x27, 0x30, 0x32, 0x36, 0x42, 0x43, 0x74,
      0x86, 0x93, 0x112, 0x122, 0x123, 0x125, 0x126, 0x133, 0x134, 0x138, 0x139, 0x153, 0x156, 0x157, 0x158,
      0x160, 0x161, 0x164, 0x165, 0x166, 0x174, 0x175, 0x192, 0x193, 0x240, 0x241, 0x244, 0x245, 0x266, 0x268,
      0x273, 0x367, 0x373, 0x374, 0x378, 0x386, 0x390, 0x393, 0x573, 0x576, 0x640, 0xA001, 0xA011, 0xA012,
      0xA013, 0xA014, 0xA015, 0xA017, 0xA018, 0xA019, 0xA023, 0xA025, 0xA049, 0xA050, 0xA051, 0xA052, 0xA053,
      0xA070, 0xA071, 0xA073, 0xA075, 0xA077, 0xA081, 0xA093};
  return parts;
}

// The layout indexes each configuration family has tables for.
bool LayoutKnown(std::uint8_t kind, std::uint32_t param_d, std::uint32_t config_index) {
  auto in = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; };
  switch (kind) {
    case 129: return in(param_d, 1, 22);
    case 130: return in(param_d, 1, 12);
    case 131: return in(param_d, 1, 16) || in(param_d, 22, 24) || in(param_d, 28, 52) || in(param_d, 55, 76) || param_d == 140;
    case 132: return in(param_d, 1, 16);
    case 133: return in(param_d, 45, 48);
    case 134: return in(param_d, 1, 4);
    case 135: case 136: case 137: case 138: case 140: case 141: return true;
    case 139: return in(config_index, 1, 25);
    case 142: return in(config_index, 0, 14);
    case 143: return in(config_index, 1, 10);
    case 144: return in(config_index, 1, 5);
    case 145: return config_index == 1;
    default: return kind < 128;  // no editor; 6, 7, 9 and the protection kinds
  }
}

// Everything wrong with one record, as readable lines; empty when it is sound.
std::vector<std::string> CheckRecord(const ChipRecord& c) {
  std::vector<std::string> problems;
  auto fail = [&](const std::string& why) { problems.push_back(why); };
  const std::size_t length = strnlen(c.name, sizeof c.name);
  if (length == sizeof c.name) fail("name has no terminator within 40 bytes");
  if (length == 0) fail("empty name");
  if (c.chip_type < 1 || c.chip_type > 5) fail("chip_type outside 1-5");
  if (c.protocol > 0xFF) fail("protocol does not fit one byte");
  if (c.id_length < 0 || c.id_length > 4) fail("id_length outside 0-4");
  if (c.id_length >= 0 && c.id_length < 4 && (static_cast<std::uint64_t>(c.chip_id) >> (8 * c.id_length)) != 0) {
    fail("chip_id has bytes beyond id_length");
  }
  const std::uint32_t unit = c.flags >> 24;
  if (unit > 2) fail("display unit outside 0-2");
  if (unit == 1 && c.code_size % 2 != 0) fail("word-displayed code area of odd size");
  if ((c.flags & 0x200000) != 0 && (c.flags & 0x100000) == 0) fail("ICSP-only without the ICSP port");
  if (((c.flags & 0x800) != 0) != (c.extra_size != 0)) fail("extra-area flag and extra_size disagree");
  if ((c.package & 0xFF) > 7) fail("adapter number outside 0-7");
  if (!LayoutKnown(c.config_kind, c.param_d, c.config_index)) fail("layout index outside its family's tables");
  const bool pld = c.protocol >= kAlgoPldFirst && c.protocol <= kAlgoPldLast;
  if (pld) {
    const brenvo::PldRowRecord* geometry = brenvo::PldRowTable(c.variant);
    if (geometry == nullptr) {
      fail("fuse-map chip with an unknown variant");
    } else if (static_cast<std::uint32_t>(geometry->fuse_count) != c.code_size) {
      fail("fuse-map chip whose code_size is not its fuse count");
    }
    if (unit != 2 || c.chip_type != 3) fail("fuse-map chip not shown in bits or not a PLD");
  }
  if ((c.chip_type == 5) != (c.protocol == kAlgoNone)) fail("logic ICs and only they use protocol 0");
  if (c.chip_type == 5 && LogicParts().count(c.data_size) == 0) fail("logic part number the tester does not know");
  if ((c.chip_type == 4) != (c.protocol >= kAlgoSramFirst && c.protocol <= kAlgoSramLast)) fail("SRAM type and protocol disagree");
  if (c.protocol == kAlgoSpiFlash25) {
    if (c.id_length != 3) fail("25-series flash without its 3-byte JEDEC ID");
    if ((c.variant & 0xF0) == 0x20 && (c.package >> 24) != 16) fail("16-pin variant not drawn with 16 pins");
  }
  if ((c.protocol == kAlgoAvrIsp || c.protocol == kAlgoAvrClassic) && (c.chip_id & 0xFF) != 0x1E) {
    fail("AVR signature not starting with 1Eh");
  }
  return problems;
}

struct Library {
  Library() {
    handle = dlopen((std::filesystem::path(BRENVO_BINARY_DIR) / "lib" / "libpellora.so").c_str(), RTLD_NOW);
    if (handle == nullptr) return;
    info = reinterpret_cast<decltype(info)>(dlsym(handle, "GetDllInfo"));
    mfc = reinterpret_cast<decltype(mfc)>(dlsym(handle, "GetMfcStru"));
    report = reinterpret_cast<decltype(report)>(dlsym(handle, "PelloraLoadReport"));
  }
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
  void* handle = nullptr;
  int32_t (*info)(uint32_t*, int32_t*) = nullptr;
  int32_t (*mfc)(int32_t, ManufacturerRecord*) = nullptr;
  const char* (*report)() = nullptr;
};

ChipRecord SoundRecord() {
  ChipRecord c{};
  std::strcpy(c.name, "W25Q16JV");
  c.protocol = kAlgoSpiFlash25;
  c.chip_type = 1;
  c.code_size = 0x200000;
  c.chip_id = 0x1540EF;
  c.id_length = 3;
  c.package = 8u << 24;
  return c;
}

// Each broken record is caught by the rule written for it.
TEST(CatalogueSelfCheck, CatchesBrokenRecords) {
  ASSERT_TRUE(CheckRecord(SoundRecord()).empty());
  struct Case {
    const char* what;
    void (*spoil)(ChipRecord&);
  };
  const Case cases[] = {
      {"40-character name without a terminator", [](ChipRecord& c) { std::memset(c.name, 'A', sizeof c.name); }},
      {"ID wider than id_length", [](ChipRecord& c) { c.id_length = 2; }},
      {"odd word-displayed size", [](ChipRecord& c) { c.flags |= 0x1000000; c.code_size = 3; }},
      {"GAL with the wrong fuse count",
       [](ChipRecord& c) { c = ChipRecord{}; std::strcpy(c.name, "GAL16V8"); c.protocol = kAlgoPldGal; c.chip_type = 3;
                           c.variant = 1; c.flags = 0x2000000; c.code_size = 2706; }},
      {"logic part the tester lacks",
       [](ChipRecord& c) { c = ChipRecord{}; std::strcpy(c.name, "7447"); c.chip_type = 5; c.data_size = 0x47; }},
      {"AVR layout beyond the tables", [](ChipRecord& c) { c.config_kind = 129; c.param_d = 23; }},
      {"16-pin flash drawn with 8 pins", [](ChipRecord& c) { c.variant = 0x20; }},
      {"adapter 8", [](ChipRecord& c) { c.package |= 8; }},
  };
  for (const Case& test : cases) {
    ChipRecord c = SoundRecord();
    test.spoil(c);
    EXPECT_FALSE(CheckRecord(c).empty()) << test.what;
  }
}

// The whole built-in catalogue passes, with the coverage later work needs.
TEST(CatalogueSelfCheck, EveryRecordOfTheLibraryIsSound) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  ASSERT_TRUE(lib.info && lib.mfc && lib.report);
  EXPECT_STREQ(lib.report(), "");  // every built-in file parsed
  std::int32_t makers = 0;
  const std::int32_t total = lib.info(nullptr, &makers);
  ASSERT_GT(makers, 0);
  ASSERT_LE(makers, PELLORA_MAX_MANUFACTURERS);

  std::int32_t counted = 0;
  std::map<std::uint32_t, int> per_protocol;
  std::set<std::uint32_t> logic;
  std::set<std::uint8_t> variants;
  std::set<std::uint8_t> kinds;
  int spi16 = 0;
  int icsp_only = 0;
  int adapters = 0;
  std::set<std::string> short_names;
  for (std::int32_t m = 0; m < makers; ++m) {
    ManufacturerRecord maker{};
    ASSERT_EQ(lib.mfc(m, &maker), 1);
    ASSERT_LT(strnlen(maker.short_name, sizeof maker.short_name), sizeof maker.short_name);
    ASSERT_LT(strnlen(maker.full_name, sizeof maker.full_name), sizeof maker.full_name);
    EXPECT_TRUE(short_names.insert(maker.short_name).second) << maker.short_name;
    ASSERT_TRUE(maker.chips != nullptr || maker.chip_count == 0);
    std::set<std::string> names;
    for (std::int32_t k = 0; k < maker.chip_count; ++k) {
      const ChipRecord& c = maker.chips[k];
      const std::string label = std::string(maker.short_name) + ":" + std::string(c.name, strnlen(c.name, 40));
      for (const std::string& problem : CheckRecord(c)) ADD_FAILURE() << label << ": " << problem;
      std::string folded = label;
      std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char ch) { return std::toupper(ch); });
      EXPECT_TRUE(names.insert(folded).second) << label << " appears twice";
      ++per_protocol[c.protocol];
      if (c.chip_type == 5) logic.insert(c.data_size);
      if (c.protocol >= kAlgoPldFirst && c.protocol <= kAlgoPldLast) variants.insert(c.variant);
      kinds.insert(c.config_kind);
      spi16 += c.protocol == kAlgoSpiFlash25 && (c.variant & 0xF0) == 0x20;
      icsp_only += (c.flags & 0x200000) != 0;
      adapters += (c.package & 0xFF) != 0;
    }
    counted += maker.chip_count;
  }
  EXPECT_EQ(counted, total);
  EXPECT_GE(total, 400);
  EXPECT_GE(per_protocol[kAlgoSpiFlash25], 150);
  EXPECT_GE(per_protocol[kAlgoAvrIsp] + per_protocol[kAlgoAvrClassic], 60);
  EXPECT_GE(per_protocol[kAlgoPic12] + per_protocol[kAlgoPic14] + per_protocol[kAlgoPic18] + per_protocol[kAlgoPic18J], 60);
  EXPECT_EQ(logic, LogicParts());
  EXPECT_EQ(variants, (std::set<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  for (std::uint8_t kind : {6, 7, 129, 130, 131, 132, 134, 135, 136, 137, 138, 139, 143, 144, 145}) {
    EXPECT_EQ(kinds.count(kind), 1u) << "no chip uses config_kind " << int(kind);
  }
  EXPECT_GE(spi16, 3);
  EXPECT_GT(icsp_only, 0);
  EXPECT_GT(adapters, 0);
}

}  // namespace
