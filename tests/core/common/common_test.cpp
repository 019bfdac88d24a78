// The shared helpers every format builds on: field access, checksums, texts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/checksum.h"
#include "core/common/little_endian.h"
#include "core/common/text.h"

namespace brenvo {
namespace {

TEST(LittleEndian, FieldsRoundTripAtTheirOffsets) {
  std::array<std::uint8_t, 13> b{};
  StoreU16(&b[0], 0x1234);
  StoreU24(&b[2], 0xABCDEF);
  StoreU32(&b[5], 0xDEADBEEF);
  StoreI32(&b[9], -2);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  EXPECT_EQ(b[2], 0xEF);
  EXPECT_EQ(b[4], 0xAB);
  EXPECT_EQ(b[5], 0xEF);
  EXPECT_EQ(b[8], 0xDE);
  EXPECT_EQ(b[9], 0xFE);
  EXPECT_EQ(b[12], 0xFF);
  EXPECT_EQ(LoadU16(&b[0]), 0x1234);
  EXPECT_EQ(LoadU24(&b[2]), 0xABCDEFu);
  EXPECT_EQ(LoadU32(&b[5]), 0xDEADBEEFu);
  EXPECT_EQ(LoadI32(&b[9]), -2);
  // The span forms refuse a field that runs past the end.
  EXPECT_EQ(LoadU32(std::span<const std::uint8_t>(b), 10), 0u);
}

TEST(Checksum, Crc32MatchesTheStandardCheckValueAndContinues) {
  const char* text = "123456789";
  std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(text), 9);
  EXPECT_EQ(Crc32(all), 0xCBF43926u);
  EXPECT_EQ(Crc32(all.subspan(4), Crc32(all.first(4))), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

TEST(Checksum, ByteSumWrapsAt32BitsAndHandlesOddLengths) {
  std::vector<std::uint8_t> bytes(1001, 0xFF);
  EXPECT_EQ(ByteSum(bytes), 1001u * 0xFF);
  EXPECT_EQ(ByteSum(std::span<const std::uint8_t>(bytes).first(3), 0xFFFFFFFFu), 3u * 0xFF - 1);
}

TEST(Text, LanguageFlagOneIsChineseAndEveryOtherValueEnglish) {
  const Bilingual t{"中文", "English"};
  EXPECT_STREQ(Pick(t, 1), "中文");
  for (int flag : {0, 2, -1, 0x01000000}) EXPECT_STREQ(Pick(t, flag), "English") << flag;
}

TEST(Text, CaptionTablesSkipIdsTheWindowDoesNotHave) {
  const CaptionRow rows[] = {{1, "确定", "OK"}, {99, "无", "Missing"}, {2, "取消", "Cancel"}};
  std::vector<std::string> seen;
  const int applied = ApplyCaptions(rows, 0, [&](int id, const char* text) {
    if (id == 99) return false;
    seen.emplace_back(text);
    return true;
  });
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"OK", "Cancel"}));
  ASSERT_NE(FindCaption(rows, 2), nullptr);
  EXPECT_STREQ(FindCaption(rows, 2)->zh, "取消");
  EXPECT_EQ(FindCaption(rows, 3), nullptr);
}

TEST(Text, FormatKeepsPrintfSemantics) {
  EXPECT_EQ(Format("Read Error Code:(%d)!", 19), "Read Error Code:(19)!");
  EXPECT_EQ(Format("0x%.4X %.4X", 0x12u, 0xABCDu), "0x0012 ABCD");
  EXPECT_EQ(Format("%s", ""), "");
  EXPECT_EQ(Format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
}

}  // namespace
}  // namespace brenvo
