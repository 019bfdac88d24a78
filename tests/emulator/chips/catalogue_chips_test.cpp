// Every chip of the catalogue can sit in an emulated socket: the emulator
// takes its model from the catalogue record itself, so each chip opens, answers
// its own ID and keeps what is written to the ends of its code area. Above
// 4 MiB only the first chip of each kind (protocol, address width, family) is
// put in the socket: the rest differ only in size, and filling gigabytes of
// emulated flash would buy nothing but minutes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "catalogue/algorithm_codes.h"
#include "core/catalogue/catalogue.h"
#include "core/config/config_defaults.h"
#include "core/link/protocol.h"
#include "core/operations/chip_id.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

struct Socket {
  explicit Socket(const SelectedChip& c) : emulator(1, {}, c) {
    wb.programmers.transport = emulator.transport();
    wb.programmers.notifier = &notifier;
    wb.chip = c;
    OpenProgrammers(wb.programmers);
    ch = std::make_unique<ProgrammerChannel>(ProgrammerChannel::SlotOne(wb));
  }
  std::vector<std::uint8_t> Read(std::size_t n) {
    const int got = ch->Read(n, kReplyTimeoutMs);
    return got < 0 ? std::vector<std::uint8_t>{}
                   : std::vector<std::uint8_t>(ch->reply().begin(), ch->reply().begin() + got);
  }

  emu::InProcessEmulator emulator;
  RecordingNotifier notifier;
  Workbench wb;
  std::unique_ptr<ProgrammerChannel> ch;
};

bool Programmable(const SelectedChip& c) {
  const bool pld = c.protocol >= kAlgoPldFirst && c.protocol <= kAlgoPldLast;
  const bool tested_only = c.protocol >= kAlgoSramFirst && c.protocol <= kAlgoSramLast;
  return c.protocol != kAlgoNone && !pld && !tested_only;
}

TEST(CatalogueChipsTest, EveryChipOpensAnswersItsIdAndKeepsItsBytes) {
  SilentNotifier silent;
  const auto catalogue = Catalogue::Load(silent, 0);
  ASSERT_NE(catalogue, nullptr);
  int tried = 0;
  int skipped = 0;
  std::set<std::tuple<int, int, int>> kinds_tried;
  for (std::int32_t m = 0; m < catalogue->ManufacturerCount(); ++m) {
    const auto maker = catalogue->Manufacturer(m);
    ASSERT_TRUE(maker.has_value());
    for (std::int32_t k = 0; k < maker->chip_count; ++k) {
      const auto chip = catalogue->Record({m, k});
      ASSERT_TRUE(chip.has_value());
      SCOPED_TRACE(maker->short_name + ":" + std::string(chip->Name()));
      const bool first_of_kind =
          kinds_tried.emplace(chip->protocol, chip->variant & 1, chip->config_kind).second;
      if (chip->code_size > (4u << 20) && !first_of_kind) {
        ++skipped;
        continue;
      }
      Socket s(*chip);
      ASSERT_EQ(OpenChip(*s.ch, *chip, 0).result, kChipReady);
      if (chip->id_length > 0) {
        s.ch->Send(EncodeReadChipId(s.ch->command()));
        const auto reply = s.Read(kChipIdReplySize);
        EXPECT_TRUE(EvaluateChipId(reply, *chip, Pic14IdWidth(chip->param_d), 0).match);
      }
      if (Programmable(*chip) && chip->code_size >= 4) {
        // Transfer addresses count words on word-addressed chips.
        const bool words = (chip->flags & 0x2000) != 0;
        const std::uint32_t last = words ? chip->code_size / 2 - 1 : chip->code_size - 2;
        const std::vector<std::uint8_t> bytes = {0x12, 0x34};
        for (std::uint32_t address : {0u, last}) {
          s.ch->Send(EncodeWriteCode(s.ch->command(), address, bytes));
          s.ch->Send(EncodeReadCode(s.ch->command(), address, 2));
          EXPECT_EQ(s.Read(2), bytes) << address;
        }
      }
      ++tried;
    }
  }
  EXPECT_EQ(tried + skipped, catalogue->ChipTotal());
  EXPECT_GT(tried, catalogue->ChipTotal() * 3 / 4);
}

}  // namespace
}  // namespace brenvo
