// The editor as named settings: which fields a family's controls make, what
// setting one writes (through the editor's handlers), the errors a script
// gets, the raw-bytes form, and the geometry every layout hands the window.
#include "core/config/config_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/config_model.h"
#include "core/config/config_tables.h"
#include "core/config/control_grid.h"

namespace brenvo {
namespace {

using testing::Select;
using testing::Selected;

const ConfigField* Field(const std::vector<ConfigField>& fields, const std::string& name) {
  for (const ConfigField& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

ConfigSettingResult Set(Selected& s, const std::string& assignment) {
  return ApplyConfigSetting(assignment, s.chip, s.block, s.state);
}

// Bits that share a word and count from 0 become one field; lone numbered
// bits (LB1, BLB12, SB1, CP0 alone) stay single; copies of one name (the
// repeated CP pairs of many PIC16 parts) are one field.
TEST(ConfigFields, BitsGroupByNameWhenTheyCountFromZero) {
  struct Case {
    Selected s;
    const char* name;
    int width;
    std::size_t copies;
  };
  Case cases[] = {
      {Select(config_kind::kAvrFuses, 10), "CKSEL", 4, 4},
      {Select(config_kind::kAvrFuses, 10), "BODLEVEL", 3, 3},
      {Select(config_kind::kAvrFuses, 1), "BLB12", 1, 1},
      {Select(config_kind::kAvrFuses, 1), "LB1", 1, 1},
      {Select(config_kind::kPic14, 83), "CP", 2, 8},
      {Select(config_kind::kPic14, 17), "CP0", 1, 1},
      {Select(config_kind::kPic12, 20), "CP", 1, 9},
      {Select(config_kind::kStatusTwoBytes, 0, 1), "SRP", 2, 2},
      {Select(config_kind::kStatusTwoBytes, 0, 1), "BP", 3, 3},
      {Select(config_kind::kStatusThreeBytes, 0, 1), "HOLD/RST", 1, 1},
      {Select(config_kind::k8051SecurityRegister, 0), "B7", 1, 1},
      {Select(config_kind::kPic18, 6), "WDTPS", 4, 4},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fields = ConfigFields(c.s.chip, c.s.block, c.s.state, kLanguageEnglish);
    const ConfigField* f = Field(fields, c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, ConfigFieldKind::kBits);
    EXPECT_EQ(f->width, c.width);
    EXPECT_EQ(f->bits.size(), c.copies);
  }
}

// A value is the number the bits form, 1 a set bit, whatever a ticked box
// means in the family; every copy of a repeated bit follows.
TEST(ConfigFields, SettingBitsWritesTheirValues) {
  auto avr = Select(config_kind::kAvrFuses, 10);  // low fuse 0x62
  EXPECT_TRUE(Set(avr, "cksel=0b1111").ok);
  EXPECT_TRUE(Set(avr, "CKDIV8 = 1").ok);
  EXPECT_EQ(avr.block.config()[0], 0xEF);
  EXPECT_TRUE(Set(avr, "CKSEL0=0").ok) << "one bit of a field by its own name";
  EXPECT_EQ(avr.block.config()[0], 0xEE);

  auto pic = Select(config_kind::kPic14, 83);  // CP1:CP0 in four places
  EXPECT_TRUE(Set(pic, "CP=0").ok);
  EXPECT_EQ(pic.block.ConfigWord(0) & 0x3F30, 0);

  auto flash = Select(config_kind::kStatusTwoBytes, 0, 1);  // a ticked box is a set bit here
  EXPECT_TRUE(Set(flash, "BP=5").ok);
  EXPECT_TRUE(Set(flash, "SRP1=1").ok);
  EXPECT_EQ(flash.block.config()[0], 0x14);
  EXPECT_EQ(flash.block.config()[1], 0x01);
}

TEST(ConfigFields, ChoicesAndEditsGoThroughTheEditor) {
  auto avr = Select(config_kind::kAvrFuses, 17);  // lock as three radio buttons
  EXPECT_TRUE(Set(avr, "Lock Bit Byte=Lock LB2 LB1").ok);
  EXPECT_EQ(avr.block.lock()[0], 0xF9);
  EXPECT_TRUE(Set(avr, "lockbitbyte=1").ok) << "a choice by its position";
  EXPECT_EQ(avr.block.lock()[0], 0xFD);
  EXPECT_TRUE(Set(avr, "Calibration Byte Programming=Data Memory").ok);
  EXPECT_TRUE(Set(avr, "Calib.=7F").ok);
  EXPECT_TRUE(Set(avr, "Memory Address=0x1FFF").ok);
  EXPECT_EQ(avr.block.calib_target(), 2);
  EXPECT_EQ(avr.block.calib_value(), 0x7F);
  EXPECT_EQ(avr.block.calib_address(), 0x1FFFu);

  auto pic = Select(config_kind::kPic14, 7);  // one calibration word
  EXPECT_TRUE(Set(pic, "user id2=0123").ok);
  EXPECT_EQ(pic.block.UserIdWord(2), 0x0123);
  EXPECT_TRUE(Set(pic, "Programming Calibration Word Disable=0").ok);
  EXPECT_EQ(pic.state.ConfigWriteCount, 2u);

  auto options = Select(config_kind::k8051OptionLists, 0, 0);
  EXPECT_TRUE(Set(options, "Mcu Speed=int.osc 4m").ok) << "captions match without case";
  EXPECT_EQ(options.block.config()[4] & 0x0F, 0x0D);
}

// What a script is told: every error names what would have been valid.
TEST(ConfigFields, ErrorsListWhatIsValid) {
  struct Case {
    Selected s;
    const char* assignment;
    const char* says;
  };
  Case cases[] = {
      {Select(config_kind::kAvrFuses, 10), "NOSUCH=1", "the settings of"},
      {Select(config_kind::kAvrFuses, 10), "NOSUCH=1", "CKSEL, "},
      {Select(config_kind::kAvrFuses, 10), "CKSEL=16", "(0-15)"},
      {Select(config_kind::kAvrFuses, 10), "CKSEL=two", "(0-15)"},
      {Select(config_kind::kAvrFuses, 10), "CKSEL", "NAME=VALUE"},
      {Select(config_kind::kAvrFuses, 17), "Lock Bit Byte=all",
       "0 \"NO Lock Bit\" | 1 \"Lock LB1\" | 2 \"Lock LB2 LB1\""},
      {Select(config_kind::kAvrFuses, 10), "Calib.=12", "greys it out"},
      {Select(config_kind::kPic14, 7), "USER ID0=4000", "The Value must less than 0x3FFF !"},
      {Select(config_kind::kPic14, 7), "USER ID0=12345", "up to 4 digits"},
      {Select(config_kind::k8051LockedBitIsp, 0), "ISP Pages=9", "The Value must less than 0x08H!"},
      {Select(config_kind::kStatusTwoBytes, 0, 1), "BUSY=1", "greys it out"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const ConfigSettingResult r = Set(c.s, c.assignment);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  }
}

TEST(ConfigFields, RawBytesByAreaAndOffset) {
  ConfigBlock block;
  EXPECT_TRUE(ApplyConfigBytes("62D9FF", block).ok);
  EXPECT_TRUE(ApplyConfigBytes("config+2:0xFD", block).ok);
  EXPECT_TRUE(ApplyConfigBytes("lock:fc", block).ok);
  EXPECT_TRUE(ApplyConfigBytes("userid:12 34,56", block).ok);
  EXPECT_EQ(block.config()[0], 0x62);
  EXPECT_EQ(block.config()[1], 0xD9);
  EXPECT_EQ(block.config()[2], 0xFD);
  EXPECT_EQ(block.lock()[0], 0xFC);
  EXPECT_EQ(block.user_id()[2], 0x56);
  for (const char* bad : {"", "6", "6G", "fuses:00", "config+1F:0000", "config+zz:00"}) {
    EXPECT_FALSE(ApplyConfigBytes(bad, block).ok) << bad;
  }
}

TEST(ConfigFields, EditorTextShowsUnitsFieldsAndSummary) {
  auto avr = Select(config_kind::kAvrFuses, 10);
  const std::vector<std::string> lines = ConfigEditorText(avr.chip, avr.block, avr.state, kLanguageEnglish);
  auto has = [&](const std::string& text) {
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("Low Fuse Byte"));
  EXPECT_TRUE(has("CKSEL = 2 (0010)"));
  EXPECT_TRUE(has("0-15"));
  EXPECT_TRUE(has("choices: 0 \"Disable\" | 1 \"Code memory\" | 2 \"Data Memory\""));
  EXPECT_TRUE(has("Summary:"));
  EXPECT_TRUE(has("Low  Fuse: 0x62"));
  auto none = Select(0, 0);
  EXPECT_EQ(ConfigEditorText(none.chip, none.block, none.state, kLanguageEnglish).size(), 2u);
}

// One selection of every layout of every family (and the variants of the
// families chosen by variant or voltage_b).
std::vector<Selected> EveryLayout() {
  std::vector<Selected> all;
  for (const AvrFuseLayout& l : AvrFuseLayouts()) {
    if (l.names != nullptr) all.push_back(Select(config_kind::kAvrFuses, l.index));
  }
  for (const SmallAvrLayout& l : SmallAvrLayouts()) all.push_back(Select(config_kind::kAvrOneFuse, l.index));
  for (std::uint8_t kind : {config_kind::kPic18, config_kind::kPic18Short}) {
    for (const Pic18Layout& l : Pic18Layouts(kind)) {
      if (l.names != nullptr) all.push_back(Select(kind, l.index));
    }
  }
  for (const Pic14Layout& l : Pic14Layouts()) {
    if (l.names != nullptr) all.push_back(Select(config_kind::kPic14, l.index));
  }
  for (const Pic12Layout& l : Pic12Layouts()) {
    if (l.names != nullptr) all.push_back(Select(config_kind::kPic12, l.index));
  }
  for (std::uint8_t variant : {0, 4, 5}) {
    all.push_back(Select(config_kind::k8051FourLocks, 0, 0, variant));
    all.push_back(Select(config_kind::k8051ThreeLocks, 0, 0, variant));
  }
  for (std::uint8_t v = 0; v < 5; ++v) {
    Selected s = Select(config_kind::k8051LockOptions, 0);
    s.chip.voltage_b = v;
    all.push_back(s);
  }
  for (std::uint8_t kind :
       {config_kind::k8051SecurityRegister, config_kind::k8051LockedBit, config_kind::k8051LockedBitIsp})
    all.push_back(Select(kind, 0));
  for (const StatusRegisterLayout& l : StatusRegisterLayouts()) {
    if (l.index != 0) all.push_back(Select(config_kind::kStatusRegister, 0, l.index));
  }
  for (const Mcs51OptionLayout& l : Mcs51OptionLayouts())
    all.push_back(Select(config_kind::k8051OptionLists, 0, l.index));
  for (const DataFlashLayout& l : DataFlashLayouts()) {
    if (l.index != 0) all.push_back(Select(config_kind::kDataFlash, 0, l.index));
  }
  for (std::uint8_t kind : {config_kind::kStatusTwoBytes, config_kind::kStatusThreeBytes}) {
    for (const MultiStatusLayout& l : MultiStatusLayouts(kind)) {
      if (l.index != 0) all.push_back(Select(kind, 0, l.index));
    }
  }
  return all;
}

// Every layout of every family hands the window controls that do not cover
// one another, and no control crosses the border of a group box: the window
// lays them out in grids from these rectangles.
TEST(ConfigFields, NoLayoutPlacesControlsOverEachOther) {
  const std::vector<Selected> all = EveryLayout();
  ASSERT_GT(all.size(), 300u);

  auto overlap = [](const ControlRect& a, const ControlRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  auto inside = [](const ControlRect& a, const ControlRect& g) {
    return g.left <= a.left && a.right <= g.right && g.top <= a.top && a.bottom <= g.bottom;
  };
  for (const Selected& s : all) {
    const ConfigControlSet set = BuildConfigControls(s.chip, s.block, s.state);
    for (std::size_t i = 0; i < set.controls.size(); ++i) {
      const ConfigControl& a = set.controls[i];
      if (!a.visible) continue;
      ASSERT_LT(a.rect.left, a.rect.right)
          << "kind " << int(s.chip.config_kind) << " layout " << s.chip.param_d << "/" << s.chip.config_index
          << " control " << a.id << " has no place";
      for (std::size_t j = i + 1; j < set.controls.size(); ++j) {
        const ConfigControl& b = set.controls[j];
        if (!b.visible || !overlap(a.rect, b.rect)) continue;
        const bool a_group = a.kind == ControlKind::kGroup, b_group = b.kind == ControlKind::kGroup;
        const bool fine = (a_group && inside(b.rect, a.rect)) || (b_group && inside(a.rect, b.rect));
        EXPECT_TRUE(fine) << "kind " << int(s.chip.config_kind) << " layout " << s.chip.param_d << "/"
                          << s.chip.config_index << ": controls " << a.id << " and " << b.id << " overlap";
      }
    }
  }
}

// The grids the window builds from those rectangles (one for the form, one
// inside each group box) never give two controls overlapping cells.
TEST(ControlGrid, CellsOfEveryLayoutDoNotOverlap) {
  for (const Selected& s : EveryLayout()) {
    const ConfigControlSet set = BuildConfigControls(s.chip, s.block, s.state);
    std::vector<std::vector<ControlRect>> containers(set.controls.size() + 1);  // last: the form itself
    for (const ConfigControl& c : set.controls) {
      if (!c.visible) continue;
      const ConfigControl* g = EnclosingGroup(set, c);
      containers[g != nullptr ? static_cast<std::size_t>(g - set.controls.data()) : set.controls.size()]
          .push_back(c.rect);
    }
    for (const auto& rects : containers) {
      const std::vector<GridCell> cells = PlaceInGrid(rects);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
          const GridCell& a = cells[i];
          const GridCell& b = cells[j];
          const bool rows = a.row < b.row + b.row_span && b.row < a.row + a.row_span;
          const bool columns = a.column < b.column + b.column_span && b.column < a.column + a.column_span;
          EXPECT_FALSE(rows && columns)
              << "kind " << int(s.chip.config_kind) << " layout " << s.chip.param_d << "/"
              << s.chip.config_index << ": cells " << i << " and " << j << " overlap";
        }
      }
    }
  }
}

TEST(ControlGrid, EdgesBecomeRowsAndColumns) {
  // The AVR form: low and high fuse columns over two rows, the extended and
  // lock boxes above the calibration box, which spans both their columns.
  const ControlRect rects[] = {{15, 10, 180, 260},
                               {190, 10, 355, 260},
                               {365, 10, 530, 155},
                               {540, 10, 705, 155},
                               {365, 155, 705, 260}};
  const std::vector<GridCell> cells = PlaceInGrid(rects);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].row_span, 2);
  EXPECT_EQ(cells[2].column, 2);
  EXPECT_EQ(cells[3].column, 3);
  EXPECT_EQ(cells[4].row, 1);
  EXPECT_EQ(cells[4].column, 2);
  EXPECT_EQ(cells[4].column_span, 2);
  // Edges a few pixels apart are one line (a caption at 168 over a box at 170).
  const ControlRect near[] = {{168, 3, 243, 20}, {170, 26, 245, 38}};
  const std::vector<GridCell> same = PlaceInGrid(near);
  EXPECT_EQ(same[0].column, same[1].column);
  EXPECT_NE(same[0].row, same[1].row);
}

}  // namespace
}  // namespace brenvo
