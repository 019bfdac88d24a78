// Every fuse-map record moves the whole fuse map: main rows, the UES row and
// the architecture row together cover each fuse exactly once, and each row
// fits the 32-byte row reply.
#include "core/operations/pld_row_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace brenvo {
namespace {

TEST(PldRowTableTest, EveryRecordCoversEachFuseExactlyOnce) {
  EXPECT_EQ(PldRowTable(0), nullptr);
  EXPECT_EQ(PldRowTable(12), nullptr);
  for (std::uint8_t variant = 1; variant <= 11; ++variant) {
    const PldRowRecord* rec = PldRowTable(variant);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->record, variant);
    const auto code_size = static_cast<std::uint32_t>(rec->fuse_count);
    const int rows = rec->MainRows(code_size);
    std::vector<int> hits(code_size, 0);
    auto hit = [&](std::int32_t fuse) {
      ASSERT_GE(fuse, 0);
      ASSERT_LT(fuse, rec->fuse_count) << "variant " << int(variant);
      ++hits[static_cast<std::size_t>(fuse)];
    };
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < rec->row_fuses; ++b) hit(r + b * rec->stride);
    for (int i = 0; i < 8 * rec->ues_bytes; ++i) hit(rec->ues_first_fuse + i);
    for (std::int32_t f : rec->arch_fuses) hit(f);
    for (std::size_t f = 0; f < hits.size(); ++f) ASSERT_EQ(hits[f], 1) << "variant " << int(variant) << " fuse " << f;
    EXPECT_LE(rec->row_fuses, 256);
    EXPECT_LE(static_cast<int>(rec->arch_fuses.size()), 256);
    EXPECT_NE(rec->arch_row, rec->ues_row);
    EXPECT_GE(rec->arch_row, rows);
  }
}

}  // namespace
}  // namespace brenvo
