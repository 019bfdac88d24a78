// Rules that must hold over every configuration table, whatever a later edit
// adds: indexes equal positions, named bits lie inside the masks that verify
// them, defaults and option choices are consistent, texts fit their fields,
// and every layout a catalogue chip uses is present.
#include "core/config/config_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/catalogue/config_kinds.h"
#include "core/config/protection_values.h"
#include "core/config/voltage_options.h"

namespace brenvo {
namespace {

bool Named(const char* name) { return name != nullptr && *name != '\0'; }

template <std::size_t N>
std::uint32_t NamedMask(const std::array<const char*, N>& names) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (Named(names[i])) mask |= 1u << (N - 1 - i);
  }
  return mask;
}

template <std::size_t N>
void ExpectNamesFit(const std::array<const char*, N>& names, std::size_t limit) {
  for (const char* name : names) {
    ASSERT_NE(name, nullptr);
    EXPECT_LE(std::strlen(name), limit) << name;
  }
}

TEST(ConfigTables, AvrLayouts) {
  auto all = AvrFuseLayouts();
  ASSERT_EQ(all.size(), 23u);
  for (std::size_t i = 1; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].index, i);
    ASSERT_NE(all[i].names, nullptr);
    for (const auto& block : all[i].names->blocks) ExpectNamesFit(block.names, 15);
    EXPECT_TRUE(all[i].calibration_bytes == 1 || all[i].calibration_bytes == 2 ||
                all[i].calibration_bytes == 4);
    // A byte the chip lacks has nothing to show.
    if (all[i].high_byte == 0) {
      EXPECT_EQ(NamedMask(all[i].names->blocks[1].names), 0u);
    }
    if (all[i].extended_byte == 0) {
      EXPECT_EQ(NamedMask(all[i].names->blocks[2].names), 0u);
    }
  }
  for (std::size_t i = 1; i < SmallAvrLayouts().size(); ++i) EXPECT_EQ(SmallAvrLayouts()[i].index, i);
}

TEST(ConfigTables, Pic14Layouts) {
  auto all = Pic14Layouts();
  ASSERT_EQ(all.size(), 146u);
  EXPECT_EQ(all[0].names, nullptr);
  for (std::size_t i = 1; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const Pic14Layout& l = all[i];
    EXPECT_EQ(l.index, i);
    if (l.names == nullptr) continue;
    ExpectNamesFit(l.names->word0, 9);
    ExpectNamesFit(l.names->word1, 9);
    EXPECT_LE(l.extra_words, 3u);
    EXPECT_LE(l.names->default0, 0x3FFF);
    if (l.two_word != 0) {
      EXPECT_GE(l.extra_words, 1u);  // word 2008h itself belongs to the area
    } else {
      EXPECT_EQ(NamedMask(l.names->word1), 0u);
    }
    if (l.chip_id != 0) {
      EXPECT_TRUE(l.id_width == 9 || l.id_width == 10);
    }
    if (i >= 63 && i <= 66) {
      EXPECT_EQ(NamedMask(l.names->word0) & ~0x01FFu, 0x3000u) << "only BG1:BG0 unverified";
    }
  }
}

TEST(ConfigTables, Pic12Layouts) {
  auto all = Pic12Layouts();
  ASSERT_EQ(all.size(), 47u);
  for (std::size_t i = 1; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const Pic12Layout& l = all[i];
    EXPECT_EQ(l.index, i);
    ASSERT_NE(l.names, nullptr);
    ExpectNamesFit(l.names->names, 9);
    EXPECT_EQ(NamedMask(l.names->names) & ~l.names->mask, 0u) << "named bit outside the verify mask";
    EXPECT_GE(l.word_count, 1u);
    EXPECT_LE(l.word_count, 3u);
  }
}

TEST(ConfigTables, Pic18Layouts) {
  for (std::uint8_t kind : {config_kind::kPic18, config_kind::kPic18Short}) {
    auto all = Pic18Layouts(kind);
    ASSERT_EQ(all.size(), kind == config_kind::kPic18 ? 55u : 77u);
    for (std::size_t i = 0; i < all.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(all[i].index, i);
      if (all[i].names == nullptr) continue;
      EXPECT_EQ(all[i].names->rows.size(), kind == config_kind::kPic18 ? 14u : 8u);
      for (const Pic18Row& row : all[i].names->rows) ExpectNamesFit(row.names, 9);
      EXPECT_LE(all[i].id_low, 7u);
    }
  }
}

TEST(ConfigTables, Mcs51OptionLayouts) {
  auto all = Mcs51OptionLayouts();
  ASSERT_EQ(all.size(), 15u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const Mcs51OptionLayout& l = all[i];
    EXPECT_EQ(l.index, i);
    EXPECT_TRUE(l.option_bytes == 12 || l.option_bytes == 9 || l.option_bytes == 2);
    if (l.reserved_end != 0) {
      EXPECT_LT(l.reserved_start, l.reserved_end);
    }
    for (std::size_t k = 0; k < 8; ++k) {
      if ((l.group_mask >> k) & 1u) {
        EXPECT_NE(l.options[k], nullptr) << "row " << k << " shown but empty";
      }
    }
    for (const OptionDescriptor* o : l.options) {
      if (o == nullptr) continue;
      SCOPED_TRACE(o->caption);
      EXPECT_LE(std::strlen(o->caption), 23u);
      EXPECT_LT(o->byte, l.option_bytes);
      EXPECT_NE(l.verify_mask[o->byte], 0) << "an edited option byte must be verified";
      ASSERT_LE(o->choices.size(), 20u);
      EXPECT_LT(o->default_choice, o->choices.size());
      std::set<std::uint8_t> values;
      for (const OptionChoice& c : o->choices) {
        EXPECT_LE(std::strlen(c.text), 31u);
        EXPECT_EQ(c.value & ~o->mask, 0) << c.text;
        EXPECT_TRUE(values.insert(c.value).second) << "two choices store " << int(c.value);
      }
    }
  }
}

TEST(ConfigTables, StatusRegisterLayouts) {
  auto all = StatusRegisterLayouts();
  ASSERT_EQ(all.size(), 26u);
  for (std::size_t i = 1; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const StatusRegisterLayout& l = all[i];
    EXPECT_EQ(l.index, i);
    EXPECT_EQ(l.mode, i >= 18 ? 1 : 0);
    if (l.mode == 1) {
      EXPECT_EQ(NamedMask(l.bit_names), 0xFFu);
      continue;
    }
    ASSERT_EQ(l.level_count, l.levels.size());
    EXPECT_STREQ(l.levels[0].caption, "None Protection ");
    for (const StatusLevel& level : l.levels) {
      EXPECT_LE(std::strlen(level.caption), 60u);
      EXPECT_EQ(level.value & ~l.block_protect_mask, 0) << level.caption;
    }
    EXPECT_EQ(l.levels.back().value, l.block_protect_mask) << "the last level protects everything";
    for (const StatusLevel& w : l.watchdogs) EXPECT_EQ(w.value & ~l.watchdog_mask, 0);
    EXPECT_EQ(l.watchdog != 0, l.watchdogs.size() == 4);
  }
  for (std::uint8_t kind : {config_kind::kStatusTwoBytes, config_kind::kStatusThreeBytes}) {
    auto multi = MultiStatusLayouts(kind);
    for (std::size_t i = 1; i < multi.size(); ++i) {
      EXPECT_EQ(multi[i].index, i);
      EXPECT_EQ(multi[i].byte_count, kind == config_kind::kStatusTwoBytes ? 2u : 3u);
    }
  }
}

TEST(ConfigTables, DataFlashAndSectorLayouts) {
  auto flash = DataFlashLayouts();
  ASSERT_EQ(flash.size(), 11u);
  for (std::size_t i = 1; i < flash.size(); ++i) {
    EXPECT_EQ(flash[i].index, i);
    EXPECT_LE(flash[i].protect_sectors, 17u);
    EXPECT_LE(flash[i].lockdown_sectors, 17u);
  }
  auto sectors = SectorLayouts();
  ASSERT_EQ(sectors.size(), 15u);
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    SCOPED_TRACE(i);
    const SectorLayout& row = sectors[i];
    ASSERT_LE(row.count, 8);
    EXPECT_STREQ(row.titles->titles[0], "X");
    if (row.count > 0) {
      for (int c = 1; c <= 8; ++c) EXPECT_EQ(Named(row.titles->titles[c]), c <= row.count) << "column " << c;
    }
    for (int s = row.count; s < 8; ++s) EXPECT_EQ(row.starts[s], 0u);
    for (int s = 1; s < row.count; ++s) EXPECT_LT(row.starts[s - 1], row.starts[s]);
  }
}

TEST(ConfigTables, VoltageCodesAreNibblesAndDistinct) {
  for (std::uint8_t kind : {6, 7}) {
    SelectedChip chip;
    chip.config_kind = kind;
    for (const VoltageList& list : BuildVoltageOptions(chip)) {
      std::set<std::uint32_t> codes;
      for (const VoltageEntry& e : list.entries) {
        if (list.id != kPulseList) {
          EXPECT_LT(e.code, 16u);
        }
        EXPECT_TRUE(codes.insert(e.code).second) << e.text;
      }
    }
  }
}

// Every layout the chip catalogue points at must exist.
TEST(ConfigTables, LayoutsTheCatalogueUsesExist) {
  for (std::uint32_t i :
       {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 22, 23, 24, 28, 29, 30, 31,
        32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 55, 56,
        57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 140}) {
    EXPECT_TRUE(ConfigLayoutExists(config_kind::kPic14, i)) << i;
  }
  for (std::uint32_t i = 1; i <= 16; ++i) EXPECT_TRUE(ConfigLayoutExists(config_kind::kPic12, i)) << i;
  for (std::uint32_t i = 1; i <= 12; ++i) EXPECT_TRUE(ConfigLayoutExists(config_kind::kPic18, i)) << i;
  for (std::uint32_t i = 45; i <= 48; ++i) EXPECT_TRUE(ConfigLayoutExists(config_kind::kPic18Short, i)) << i;
  for (std::uint32_t i = 1; i <= 22; ++i) EXPECT_TRUE(ConfigLayoutExists(config_kind::kAvrFuses, i)) << i;
  for (std::uint32_t i = 1; i <= 4; ++i) EXPECT_TRUE(ConfigLayoutExists(config_kind::kAvrOneFuse, i)) << i;
  for (std::uint32_t i = 0; i <= 14; ++i)
    EXPECT_TRUE(ConfigLayoutExists(config_kind::k8051OptionLists, i)) << i;
  for (std::uint32_t i = 1; i <= 25; ++i)
    EXPECT_TRUE(ConfigLayoutExists(config_kind::kStatusRegister, i)) << i;
  for (std::uint32_t i = 1; i <= 10; ++i) EXPECT_TRUE(ConfigLayoutExists(config_kind::kDataFlash, i)) << i;
  for (std::uint32_t i = 1; i <= 5; ++i)
    EXPECT_TRUE(ConfigLayoutExists(config_kind::kStatusTwoBytes, i)) << i;
  EXPECT_TRUE(ConfigLayoutExists(config_kind::kStatusThreeBytes, 1));
  // Missing entries are reported, never read.
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kAvrFuses, 0));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kAvrFuses, 23));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kPic18, 13));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kPic18Short, 54));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kPic14, 146));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kPic12, 47));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kStatusRegister, 26));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::k8051OptionLists, 15));
  EXPECT_FALSE(ConfigLayoutExists(config_kind::kStatusThreeBytes, 2));
  EXPECT_TRUE(ConfigLayoutExists(config_kind::k8051LockOptions, 12345));  // no per-chip table
}

}  // namespace
}  // namespace brenvo
