// The emulated firmware refuses what a real programmer would: each bad
// command is counted as a violation with its reason, is not carried out and
// gets no reply, while the same command done right is taken. The serial-flash
// probe answers where the auto-detection reads the ID.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/link/protocol.h"
#include "emulator/chip_source.h"
#include "emulator/emulated_programmer.h"

namespace brenvo {
namespace {

SelectedChip Chip(const char* name) { return emu::FindChip(name, nullptr).value(); }

std::vector<std::uint8_t> Encoded(const std::function<std::size_t(Block)>& encode) {
  std::array<std::uint8_t, kBlockSize> block{};
  return {block.begin(), block.begin() + static_cast<std::ptrdiff_t>(encode(block))};
}

std::vector<std::uint8_t> Open(const SelectedChip& chip) {
  return Encoded([&](Block b) { return EncodeOpenTransaction(b, chip, 0); });
}

TEST(ProtocolRulesTest, BadCommandsAreRefusedCountedAndNotCarriedOut) {
  const SelectedChip avr = Chip("ATMEGA8");  // 8 KiB code, 512 bytes of EEPROM
  const std::array<std::uint8_t, 32> config{0x12, 0x34};
  const std::vector<std::uint8_t> page(64, 0x00);
  struct Case {
    const char* what;
    bool open_first;
    std::vector<std::uint8_t> command;
    const char* reason;  // a piece of the reason, or nullptr when the command is sound
  };
  auto with_length = [](std::vector<std::uint8_t> c, std::size_t n) {
    c.resize(n);
    return c;
  };
  const Case cases[] = {
      {"sound code read", true, Encoded([](Block b) { return EncodeReadCode(b, 0x1F00, 0x100); }), nullptr},
      {"sound data write", true, Encoded([&](Block b) { return EncodeWriteData(b, 0x1C0, page); }), nullptr},
      {"unknown code", true, {0x77, 0, 0, 0, 0}, "unknown command code 0x77"},
      {"status poll one byte short", false, with_length(Encoded(EncodeQueryStatus), 4),
       "4 bytes sent, the command has 5"},
      {"read block of 19 bytes", true,
       with_length(Encoded([](Block b) { return EncodeReadCode(b, 0, 64); }), 19), "19 bytes sent"},
      {"page whose length field disagrees", true,
       with_length(Encoded([&](Block b) { return EncodeWriteCode(b, 0, page); }), 7 + 32),
       "39 bytes sent, the command has 71"},
      {"read before the chip was opened", false, Encoded([](Block b) { return EncodeReadCode(b, 0, 64); }),
       "before the chip was opened"},
      {"code read past the end", true, Encoded([](Block b) { return EncodeReadCode(b, 0x1FC0, 0x80); }),
       "outside the code area of 0x2000"},
      {"data write past the end", true, Encoded([&](Block b) { return EncodeWriteData(b, 0x1E0, page); }),
       "outside the data area of 0x200"},
      {"configuration written at code_size - 112", true,
       Encoded([&](Block b) { return EncodeWriteConfig(b, 3, 0x2000 - 56, config); }),
       "configuration address 0x1F90, the chip's is 0x1FC8"},
      {"configuration written where the firmware expects it", true,
       Encoded([&](Block b) { return EncodeWriteConfig(b, 3, 0x2000, config); }), nullptr},
      {"configuration read at the wrong address", true,
       Encoded([](Block b) { return EncodeReadConfig(b, 3, 0x1000); }), "configuration address 0x1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emu::EmulatedProgrammer p({}, avr);
    if (c.open_first) p.Handle(Open(avr));
    const auto before_code = p.area(emu::Area::kCode);
    const auto before_data = p.area(emu::Area::kData);
    const auto before_config = p.area(emu::Area::kConfig);
    const emu::Response r = p.Handle(c.command);
    if (c.reason == nullptr) {
      EXPECT_EQ(p.violations(), 0u) << r.violation.value_or("");
      EXPECT_FALSE(r.violation.has_value());
      continue;
    }
    EXPECT_EQ(p.violations(), 1u);
    ASSERT_TRUE(r.violation.has_value());
    EXPECT_NE(r.violation->find(c.reason), std::string::npos) << *r.violation;
    EXPECT_EQ(p.violation_log(), std::vector<std::string>{*r.violation});
    EXPECT_FALSE(r.reply.has_value());
    EXPECT_EQ(p.area(emu::Area::kCode), before_code);
    EXPECT_EQ(p.area(emu::Area::kData), before_data);
    EXPECT_EQ(p.area(emu::Area::kConfig), before_config);
  }
}

// Above 16 MiB the firmware takes address bits 24-31 from byte 1 of a code
// block: the last block of a 32 MiB chip is inside it, the first block past
// it is outside even though its low 24 bits are 0 (it must not wrap to 0).
TEST(ProtocolRulesTest, CodeBlocksAbove16MiBAreCheckedAtTheirWholeAddress) {
  const SelectedChip flash = Chip("MX25L25635F");  // 32 MiB
  ASSERT_EQ(flash.code_size, 0x2000000u);
  emu::EmulatedProgrammer p({}, flash);
  p.Handle(Open(flash));
  const std::vector<std::uint8_t> page(64, 0x5A);
  EXPECT_FALSE(p.Handle(Encoded([](Block b) { return EncodeReadCode(b, 0x1FFFF00, 0x100); })).violation);
  EXPECT_FALSE(p.Handle(Encoded([&](Block b) { return EncodeWriteCode(b, 0x1FFFFC0, page); })).violation);
  EXPECT_EQ(p.area(emu::Area::kCode)[0x1FFFFC0], 0x5A);
  EXPECT_EQ(p.area(emu::Area::kCode)[0xFFFFC0], 0xFF);  // not the lower half
  for (std::uint32_t address : {0x2000000u, 0x1FFFFF0u}) {
    SCOPED_TRACE(address);
    const auto r = p.Handle(Encoded([&](Block b) { return EncodeReadCode(b, address, 0x100); }));
    ASSERT_TRUE(r.violation);
    EXPECT_NE(r.violation->find("outside the code area of 0x2000000"), std::string::npos) << *r.violation;
  }
  EXPECT_EQ(p.violations(), 2u);
}

// Fuse-map rows are checked against the device's row table, and a block after
// the transaction was closed is as wrong as one before it was opened.
TEST(ProtocolRulesTest, FuseRowsAndClosedTransactions) {
  const SelectedChip gal = Chip("GAL16V8D");
  emu::EmulatedProgrammer p({}, gal);
  p.Handle(Open(gal));
  const std::vector<std::uint8_t> row(64, 1);
  EXPECT_FALSE(p.Handle(Encoded([](Block b) { return EncodeReadRow(b, 64, 0, false); })).violation);
  const auto bad_row = p.Handle(Encoded([](Block b) { return EncodeReadRow(b, 64, 40, false); }));
  ASSERT_TRUE(bad_row.violation);
  EXPECT_NE(bad_row.violation->find("row 40 does not exist"), std::string::npos);
  const auto bad_count =
      p.Handle(Encoded([&](Block b) { return EncodeWriteRow(b, 3, std::span(row).first(60), false); }));
  ASSERT_TRUE(bad_count.violation);
  EXPECT_NE(bad_count.violation->find("names 60 fuses, the row has 64"), std::string::npos);
  p.Handle(Encoded([](Block b) { return EncodeCloseTransaction(b); }));
  const auto closed = p.Handle(Encoded([](Block b) { return EncodeReadRow(b, 64, 0, false); }));
  ASSERT_TRUE(closed.violation);
  EXPECT_NE(closed.violation->find("before the chip was opened"), std::string::npos);
  EXPECT_EQ(p.violations(), 3u);
}

// Probe bytes 7 (0: 8 pins, 1: 16 pins) and 8 (probe mode); the ID comes in
// reply bytes 2-4 in the order the chip sends it, two bytes on the second probe.
TEST(ProtocolRulesTest, FlashProbeAnswersWhereTheDetectionReadsTheId) {
  const SelectedChip flash = Chip("W25Q80DV");  // EF 40 14, an 8-pin part
  emu::EmulatedProgrammer p({}, flash);
  auto probe = [&](std::uint8_t layout, std::uint8_t mode) {
    std::vector<std::uint8_t> c = Encoded(EncodeFlashProbe);
    c[7] = layout;
    c[8] = mode;
    const emu::Response r = p.Handle(c);
    EXPECT_TRUE(r.reply && r.reply->size() == kStatusReplySize);
    return r.reply ? std::vector<std::uint8_t>(r.reply->begin() + 2, r.reply->begin() + 5)
                   : std::vector<std::uint8_t>{};
  };
  EXPECT_EQ(probe(0, 0), (std::vector<std::uint8_t>{0xEF, 0x40, 0x14}));
  EXPECT_EQ(probe(0, 1), (std::vector<std::uint8_t>{0xEF, 0x40, 0xFF}));
  EXPECT_EQ(probe(1, 0), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));  // not where a 16-pin part sits
  emu::EmulatedProgrammer eprom({}, Chip("AM27C256"));
  const emu::Response none = eprom.Handle(Encoded(EncodeFlashProbe));
  ASSERT_TRUE(none.reply);
  EXPECT_EQ(std::vector<std::uint8_t>(none.reply->begin() + 2, none.reply->begin() + 5),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(p.violations() + eprom.violations(), 0u);
}

}  // namespace
}  // namespace brenvo
