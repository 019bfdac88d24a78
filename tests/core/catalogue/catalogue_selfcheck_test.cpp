// Rules that must hold over every record libpellora exports. They run when
// the catalogue loads (the library's own in record_rules.h, the
// application's through PelloraSetRecordCheck), so a user's catalogue.d chip
// meets them too; here the application's rules are first shown to catch
// broken records, then the whole built-in catalogue is loaded with them and
// must pass, with the coverage later work needs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "catalogue/algorithm_codes.h"
#include "catalogue/pellora.h"
#include "core/catalogue/config_kinds.h"
#include "core/catalogue/record_rules.h"

namespace {

using brenvo::ApplicationRecordProblem;

struct Library {
  Library() {
    // Only the built-in catalogue: whatever the developer keeps in their own
    // catalogue.d stays out of the check.
    const auto home = std::filesystem::temp_directory_path() / "brenvo_selfcheck_empty_home";
    std::filesystem::create_directories(home);
    ::setenv("BRENVO_HOME", home.c_str(), 1);
    handle = dlopen((std::filesystem::path(BRENVO_BINARY_DIR) / "lib" / "libpellora.so").c_str(), RTLD_NOW);
    if (handle == nullptr) return;
    set_check = reinterpret_cast<decltype(set_check)>(dlsym(handle, "PelloraSetRecordCheck"));
    info = reinterpret_cast<decltype(info)>(dlsym(handle, "GetDllInfo"));
    mfc = reinterpret_cast<decltype(mfc)>(dlsym(handle, "GetMfcStru"));
    report = reinterpret_cast<decltype(report)>(dlsym(handle, "PelloraLoadReport"));
  }
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
  void* handle = nullptr;
  void (*set_check)(PelloraRecordCheck) = nullptr;
  int32_t (*info)(uint32_t*, int32_t*) = nullptr;
  int32_t (*mfc)(int32_t, ManufacturerRecord*) = nullptr;
  const char* (*report)() = nullptr;
};

ChipRecord SoundRecord() {
  ChipRecord c{};
  std::strcpy(c.name, "ATMEGA8");
  c.protocol = kAlgoAvrIsp;
  c.chip_type = 2;
  c.code_size = 0x2000;
  c.config_kind = brenvo::config_kind::kAvrFuses;
  c.param_d = 1;
  return c;
}

// Each broken record is caught by the rule written for it.
TEST(CatalogueSelfCheck, CatchesBrokenRecords) {
  ASSERT_EQ(ApplicationRecordProblem(SoundRecord()), std::nullopt);
  struct Case {
    const char* what;
    void (*spoil)(ChipRecord&);
    const char* reason;
  };
  const Case cases[] = {
      {"AVR layout beyond the tables", [](ChipRecord& c) { c.param_d = 23; },
       "config_kind 129 has no layout 23"},
      {"option-byte layout beyond the tables",
       [](ChipRecord& c) {
         c.config_kind = brenvo::config_kind::k8051OptionLists;
         c.config_index = 15;
       },
       "config_kind 142 has no layout 15"},
      {"GAL with the wrong fuse count",
       [](ChipRecord& c) {
         c = ChipRecord{};
         c.protocol = kAlgoPldGal;
         c.variant = 1;
         c.code_size = 2706;
       },
       "fuse-map code_size 2706 is not the 2194 fuses of variant 1"},
      {"GAL geometry unknown",
       [](ChipRecord& c) {
         c = ChipRecord{};
         c.protocol = kAlgoPldGal;
         c.variant = 99;
       },
       "variant 99, which has no geometry"},
      {"logic part the tester lacks",
       [](ChipRecord& c) {
         c = ChipRecord{};
         c.chip_type = 5;
         c.data_size = 0x47;
       },
       "no test for part number 71"},
  };
  for (const Case& test : cases) {
    ChipRecord c = SoundRecord();
    test.spoil(c);
    const auto problem = ApplicationRecordProblem(c);
    ASSERT_TRUE(problem.has_value()) << test.what;
    EXPECT_NE(problem->find(test.reason), std::string::npos) << *problem;
    EXPECT_STREQ(brenvo::ApplicationRecordCheck(&c), problem->c_str());
  }
  EXPECT_EQ(brenvo::ApplicationRecordCheck(nullptr), std::string("no record"));
}

// The whole built-in catalogue loads under every rule, with the coverage
// later work needs.
TEST(CatalogueSelfCheck, EveryRecordOfTheLibraryIsSound) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  ASSERT_TRUE(lib.set_check && lib.info && lib.mfc && lib.report);
  lib.set_check(&brenvo::ApplicationRecordCheck);  // before anything reads the catalogue
  EXPECT_STREQ(lib.report(), "");                  // every built-in file passed every rule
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
      const std::string label =
          std::string(maker.short_name) + ":" + std::string(c.name, strnlen(c.name, 40));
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
  const auto parts = brenvo::LogicTesterParts();
  EXPECT_EQ(logic, std::set<std::uint32_t>(parts.begin(), parts.end()));
  EXPECT_EQ(variants, (std::set<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  for (std::uint8_t kind : {6, 7, 129, 130, 131, 132, 134, 135, 136, 137, 138, 139, 143, 144, 145}) {
    EXPECT_EQ(kinds.count(kind), 1u) << "no chip uses config_kind " << int(kind);
  }
  EXPECT_GE(spi16, 3);
  EXPECT_GT(icsp_only, 0);
  EXPECT_GT(adapters, 0);
}

}  // namespace
