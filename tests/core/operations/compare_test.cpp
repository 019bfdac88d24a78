// The comparison routines: what counts as blank or equal per area and chip,
// the exact report texts, and the mismatch prompt's choices.
#include "core/operations/compare.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/catalogue/config_kinds.h"
#include "recording_reporter.h"

namespace brenvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Fixture {
  SelectedChip chip;
  ConfigState config;
  testing::RecordingReporter reporter;
  std::string message;
  CompareSetup setup() { return {chip, config, 0}; }
};

TEST(ScanBlank, FourteenBitWordsAcceptThreeFInOddBytesOnly) {
  Fixture f;
  f.chip.config_kind = config_kind::kPic14;
  f.chip.flags = chip_flags::kDisplayWords;
  EXPECT_TRUE(ScanBlank(f.setup(), Bytes{0xFF, 0x3F, 0xFF, 0x3F}, AreaKind::kCode, 0, f.message, f.reporter));
  EXPECT_FALSE(ScanBlank(f.setup(), Bytes{0xFF, 0xFF, 0x3F, 0xFF}, AreaKind::kCode, 0, f.message, f.reporter));
  EXPECT_EQ(f.message, "Not Empty!CODE MEMORY ADDR: 0x 000001 CHIP DATA: 0x 003F ");
  EXPECT_EQ(f.reporter.beeps, 1);
}

TEST(ScanBlank, ReportsEachAreaWithItsOwnText) {
  struct Case {
    AreaKind kind;
    Bytes block;
    std::uint32_t offset;
    std::uint8_t protocol;
    std::uint8_t voltage_b;
    std::string message;
  };
  const Case cases[] = {
      {AreaKind::kCode, {0xFF, 0x12}, 0x100, 3, 0, "Not Empty!CODE MEMORY ADDR: 0x 000101 CHIP DATA: 0x 12 "},
      {AreaKind::kData, {0xFF, 0xFF, 0x00}, 0x40, 3, 0, "Not Empty!DATA MEMORY ADDR: 0x 000042 CHIP DATA: 0x 00 "},
      // Second byte of the second 64-byte block of the extra area.
      {AreaKind::kExtra, {0xFF, 0x41, 0xFF}, 64, 3, 0, "Not Empty!USER ROW ADDR: 0x 000041 CHIP DATA: 0x 41 "},
      {AreaKind::kUserId, {0xFF, 0x00}, 0, 3, 0, "Not Empty in <USER ID> Storage Area!"},
      // An 8051 encryption table with its first 16 bytes left out of the check.
      {AreaKind::kExtra, {0x00, 0x01, 0xFF}, 0, 1, 1, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.chip.protocol = c.protocol;
    f.chip.voltage_b = c.voltage_b;
    f.chip.extra_size = 256;
    const bool blank = ScanBlank(f.setup(), c.block, c.kind, c.offset, f.message, f.reporter);
    EXPECT_EQ(blank, c.message.empty()) << c.message;
    EXPECT_EQ(f.message, c.message);
  }
}

TEST(CompareFirst, WordChipsReportTheWordAddressAndBothWords) {
  Fixture f;
  f.chip.flags = chip_flags::kDisplayWords;
  Bytes buffer(8, 0x00), chip(8, 0x00);
  buffer[4] = 0x34;
  buffer[5] = 0x12;
  chip[4] = 0x34;
  chip[5] = 0x13;
  EXPECT_FALSE(CompareFirst(f.setup(), buffer, chip, AreaKind::kCode, 0x100, f.message, f.reporter));
  EXPECT_EQ(f.message, "ERROR! CODE Address:0x000082   Buf_Val:0x1234   IC_Val:0x1334 ");
}

TEST(CompareFirst, ConfigurationIsComparedUnderTheVerifyMask) {
  Fixture f;
  f.config.ConfigVerifyMask[0] = 0x3F;
  EXPECT_TRUE(CompareFirst(f.setup(), Bytes{0xFF}, Bytes{0x3F}, AreaKind::kConfig, 0, f.message, f.reporter));
  EXPECT_FALSE(CompareFirst(f.setup(), Bytes{0xFF}, Bytes{0x3E}, AreaKind::kConfig, 0, f.message, f.reporter));
  EXPECT_EQ(f.message, "ERROR! CONFIG:0x000000    Buf_Val:0xFF    IC_Val:0x3E ");
}

TEST(CompareFirst, EncryptionTableSkipsItsFirstSixteenBytes) {
  Fixture f;
  f.chip.protocol = 1;
  f.chip.voltage_b = 1;
  f.chip.extra_size = 64;
  Bytes buffer(32, 0), chip(32, 0);
  chip[3] = 1;
  EXPECT_TRUE(CompareFirst(f.setup(), buffer, chip, AreaKind::kExtra, 0, f.message, f.reporter));
  chip[16] = 1;
  EXPECT_FALSE(CompareFirst(f.setup(), buffer, chip, AreaKind::kExtra, 0, f.message, f.reporter));
  EXPECT_EQ(f.message, "ERROR! USER ROW:0x000010    Buf_Val:0x00    IC_Val:0x01 ");
}

TEST(CompareAll, ContinueContinueMarkAllThenTwoMore) {
  Fixture f;
  Bytes buffer(16, 0xFF), chip(16, 0xFF);
  for (int i : {1, 3, 5, 7, 9}) chip[i] = 0;
  Bytes marks(0x10010, 0);  // marks are indexed by the position in the whole area
  std::uint32_t counter = 0;
  MismatchChoice choice = MismatchChoice::kNone;
  f.reporter.answers = {MismatchChoice::kContinue, MismatchChoice::kContinue, MismatchChoice::kMarkAll};
  EXPECT_EQ(CompareAll(f.setup(), buffer, chip, AreaKind::kCode, 0x10000, marks, counter, choice, f.reporter),
            MismatchChoice::kMarkAll);
  EXPECT_EQ(f.reporter.prompts.size(), 3u);
  EXPECT_EQ(f.reporter.prompts[0],
            "Memory Area: CODE MEMORY\nAddress: 0x 0001 0001\nBuffer Value: 0x FF\nChip Value: 0x 00 ");
  EXPECT_EQ(counter, 5u);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 5);
  EXPECT_EQ(marks[0x10009], 1);
}

TEST(CompareAll, StopEndsTheComparisonAtOnce) {
  Fixture f;
  Bytes buffer(4, 0), chip(4, 1), marks(4, 0);
  std::uint32_t counter = 0;
  MismatchChoice choice = MismatchChoice::kNone;
  f.reporter.answers = {MismatchChoice::kStop};
  EXPECT_EQ(CompareAll(f.setup(), buffer, chip, AreaKind::kData, 0, marks, counter, choice, f.reporter),
            MismatchChoice::kStop);
  EXPECT_EQ(counter, 1u);
  EXPECT_EQ(marks, (Bytes{1, 0, 0, 0}));
}

TEST(FuseReports, DecimalFuseNumbers) {
  EXPECT_EQ(FuseNotBlankMessage(42, 0), "Not Empty!   Address:00042 ");
  EXPECT_EQ(FuseVerifyMessage(2193, 1, 0, 0), "Verify Error!    Addr:002193     Buff_val: 1     IC_val: 0");
}

}  // namespace
}  // namespace brenvo
