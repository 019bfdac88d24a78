// The logic-IC tester against the emulator's chip models: every part passes,
// a stuck output fails exactly the unit it belongs to, the two tests given in
// full send exactly their blocks, a failed sample ends its phase, and the
// overcurrent protection decides the verdict.
#include "core/testers/logic/logic_tester.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../../core/operations/recording_reporter.h"
#include "../support/emulated_bench.h"
#include "core/link/identity.h"
#include "core/operations/chip_operations.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

using testing::ChipNamed;
using testing::RecordingReporter;
using testing::TheCatalogue;
using testing::TracingTransport;

// Answers the n-th LogicSample (from 1) with no bytes.
class SampleDropper final : public testing::ForwardingTransport {
 public:
  using ForwardingTransport::ForwardingTransport;
  bool Write(int handle, std::span<const std::uint8_t> block, int& error) override {
    // The flag is worked out afresh on each write, so it covers the reads up to the next write.
    // The order of the conditions matters: samples_ goes up only for LogicSample blocks. With
    // drop_at 5, drives in between are not counted and the fifth sample sets the flag.
    drop_next_ = !block.empty() && block[0] == kLogicSample && ++samples_ == drop_at;
    return ForwardingTransport::Write(handle, block, error);
  }
  int Read(int handle, std::span<std::uint8_t> buffer, std::uint32_t timeout_ms, int& error) override {
    // The read is still forwarded first and only its byte count is replaced, so the reply to the
    // dropped sample is not left for a later read to pick up.
    const int n = ForwardingTransport::Read(handle, buffer, timeout_ms, error);
    return drop_next_ ? 0 : n;
  }
  // Counted from 1; samples_ is raised before the comparison, so the default 0 matches no sample
  // and nothing is dropped.
  int drop_at = 0;

 private:
  int samples_ = 0;
  bool drop_next_ = false;
};

// One emulated programmer with `chip` in its socket, selected in the application.
struct Rig {
  // The transports wrap one another: the application talks to the tracer, which passes blocks to
  // the dropper and on to the emulator. The initialisers rely on the members being declared in
  // that same order, since each uses the one before it. The transport must be in place before
  // OpenProgrammers, and the programmer identified before a test can run on it.
  explicit Rig(const SelectedChip& chip, bool reversed = false)
      : emulator(1, {}, chip),
        dropper(std::make_shared<SampleDropper>(emulator.transport())),
        tracer(std::make_shared<TracingTransport>(dropper)) {
    // The emulator already received the chip the right way round; inserting it again turns it
    // before the slots are opened.
    if (reversed) emulator.With(1, [&](emu::EmulatedProgrammer& p) { p.Insert(chip, true); });
    wb.programmers.transport = tracer;
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
    SelectChip(wb, chip);
  }

  // Whatever the test did, every block sent was one the firmware takes.
  ~Rig() { EXPECT_EQ(emulator.Violations(), 0u) << emulator.ViolationReport(); }

  // The fault goes to the running emulator, so call this between building the Rig and Run.
  // ASSERT_TRUE leaves only this function: a refused fault string is recorded as a fatal failure,
  // but the calling test carries on.
  void Fault(const std::string& fault) {
    std::string error;
    const bool ok = emulator.With(1, [&](emu::EmulatedProgrammer& p) { return p.ApplyFault(fault, &error); });
    ASSERT_TRUE(ok) << error;
  }

  // The Test operation as the dialog runs it.
  void Run() {
    OperationRequest req;
    req.code = OperationCode::kTest;
    req.areas = DefaultAreas(OperationCode::kTest, wb.chip);
    // The reporter, state and trace are emptied before each run, so log, Sent and TestTraffic
    // describe this run alone, without the blocks that opening and identifying sent.
    reporter = RecordingReporter();
    state = OperationState();
    tracer->sent.clear();
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    // The worker is called directly and only when the start sequence accepts the request, so the
    // outcome can be examined as soon as Run returns.
    if (StartOperation(wb, ch, req, reporter, state)) RunOperationWorker(wb, ch, req, reporter, state);
  }

  // Picks blocks by their first byte, the command code, and returns copies in the order they were
  // sent.
  std::vector<std::vector<std::uint8_t>> Sent(std::uint8_t code) const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& b : tracer->sent) {
      if (!b.empty() && b[0] == code) out.push_back(b);
    }
    return out;
  }

  Workbench wb;
  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  std::shared_ptr<SampleDropper> dropper;
  std::shared_ptr<TracingTransport> tracer;
  RecordingReporter reporter;
  OperationState state;
};

std::vector<SelectedChip> LogicChips() {
  std::vector<SelectedChip> chips;
  const Catalogue& cat = TheCatalogue();
  for (std::int32_t mfc : cat.MatchingManufacturers("", kChipTypeLogic)) {
    for (std::int32_t chip : cat.MatchingChips("", mfc, kChipTypeLogic)) {
      // A catalogue entry that yields no record is left out here, which the count of 81 in the
      // test below would reveal.
      if (auto record = cat.Record({mfc, chip})) chips.push_back(*record);
    }
  }
  return chips;
}

// The English line a part's slot shows in each state.
std::string Line(std::uint32_t part, int slot, bool failed) {
  // A part's own text wins where its branch has one for the slot; otherwise the tester's shared
  // text at the same index is used. With three own texts, slots 0 to 2 come from the branch and
  // slot 3 from the shared list. The slot must lie inside the shared list, as it is not
  // range-checked.
  const LogicBranch* br = FindLogicBranch(part);
  const LogicResultText t = br != nullptr && slot < static_cast<int>(br->texts.size())
                                ? br->texts[static_cast<std::size_t>(slot)]
                                : LogicTester().texts[static_cast<std::size_t>(slot)];
  return Pick(failed ? t.error : t.normal, kLanguageEnglish);
}

// Finds failures by comparing log line i with the error text of slot i, so it depends on the
// tester writing one line per slot in slot order. A slot whose error and normal texts are the same
// cannot be told apart and is not counted.
std::set<int> FailedSlots(const Rig& rig, std::uint32_t part) {
  std::set<int> failed;
  for (std::size_t i = 0; i < rig.reporter.log.size(); ++i) {
    const int slot = static_cast<int>(i);
    if (Line(part, slot, true) != Line(part, slot, false) && rig.reporter.log[i] == Line(part, slot, true)) {
      failed.insert(slot);
    }
  }
  return failed;
}

TEST(LogicTester, EveryCataloguePartPassesAgainstItsModel) {
  const std::vector<SelectedChip> chips = LogicChips();
  // Both counts are pinned: a part added to the catalogue or to the branches alone breaks one of
  // them, and the loop then checks that each chip finds its branch.
  ASSERT_EQ(chips.size(), 81u);
  ASSERT_EQ(LogicBranches().size(), 81u);
  for (const SelectedChip& chip : chips) {
    const std::uint32_t part = LogicPartNumber(chip);
    SCOPED_TRACE(std::string(chip.Name()));
    const LogicBranch* br = FindLogicBranch(part);
    ASSERT_NE(br, nullptr);
    // The top byte of the package value is the pin count: 0x0E there gives 14.
    EXPECT_EQ(br->pin_count, static_cast<int>(chip.package >> 24))
        << "the branch's package differs from the catalogue";
    Rig rig(chip);
    rig.Run();
    EXPECT_FALSE(rig.state.StopFlag);
    EXPECT_EQ(rig.reporter.status, "Test Result:  Normal!");
    ASSERT_EQ(rig.reporter.log.size(), static_cast<std::size_t>(br->unit_count));
    for (int slot = 0; slot < br->unit_count; ++slot)
      EXPECT_EQ(rig.reporter.log[static_cast<std::size_t>(slot)], Line(part, slot, false));
    // One progress step per sample, and as many samples as the range says.
    EXPECT_EQ(rig.Sent(kLogicSample).size(), br->steps);
    // The range is set to the number of samples up front, and the position is back at 0 once the
    // run has ended.
    EXPECT_EQ(rig.reporter.range_high, br->steps);
    EXPECT_EQ(rig.reporter.position, 0u);
    // Levels go only where the preparation table lets the programmer drive.
    const auto driven = DrivenPositions(part);
    // A non-zero level at a position outside the preparation table would mean driving a pin that
    // was set up to be sensed, such as a chip output. Byte kLogicLevelOffset + k of the block
    // carries the level of position k.
    for (const auto& block : rig.Sent(kLogicDrive)) {
      for (int k = 1; k <= kLogicPositions; ++k) {
        if (block[kLogicLevelOffset + static_cast<std::size_t>(k)] != 0) {
          EXPECT_NE(std::find(driven.begin(), driven.end(), k), driven.end()) << "position " << k;
        }
      }
    }
  }
}

// One output of each unit, by position, and the result lines of that unit.
struct UnitOutput {
  // This is a socket position, not a chip pin. Pins of the first half keep their number; those of
  // the second half are shifted by 24 less the pin count. Output pin 8 of a 14-pin 7400 is at 8 +
  // 10 = 18, and pin 9 of a 16-pin 74157 at 9 + 8 = 17.
  int position;
  std::set<int> slots;
};
struct PartUnits {
  // The key that LogicPartNumber gives for the chip, written in hex digits: 0x245 here, not
  // decimal 245.
  std::uint32_t part;
  std::vector<UnitOutput> units;
};

// Lists, for each part, outputs to hold at a fixed level and the result lines that may fail
// because of it. Parts with the same output layout share a vector. A new part needs an entry here,
// or the coverage count in the stuck-output test no longer matches.
std::vector<PartUnits> UnitTable() {
  const std::vector<UnitOutput> quad = {{3, {0}}, {6, {1}}, {18, {2}}, {21, {3}}};
  const std::vector<UnitOutput> quad_y_first = {{1, {0}}, {4, {1}}, {20, {2}}, {23, {3}}};
  const std::vector<UnitOutput> quad_cmos = {{3, {0}}, {4, {1}}, {20, {2}}, {21, {3}}};
  // The order follows the units, not the positions: the first gate of a 7410 has its output on pin
  // 12, which is position 12 + 10 = 22.
  const std::vector<UnitOutput> triple = {{22, {0}}, {6, {1}}, {18, {2}}};
  const std::vector<UnitOutput> triple_cmos = {{19, {0}}, {6, {1}}, {20, {2}}};
  const std::vector<UnitOutput> hex = {{2, {0}}, {4, {1}}, {6, {2}}, {18, {3}}, {20, {4}}, {22, {5}}};
  const std::vector<UnitOutput> hex_cmos = {{2, {0}}, {4, {1}}, {6, {2}}, {18, {3}}, {20, {4}}, {23, {5}}};
  const std::vector<UnitOutput> hex_register = {{2, {0}},  {5, {1}},  {7, {2}},
                                                {18, {3}}, {20, {4}}, {23, {5}}};
  const std::vector<UnitOutput> octal_register = {{2, {0}},  {5, {1}},  {6, {2}},  {9, {3}},
                                                  {16, {4}}, {19, {5}}, {20, {6}}, {23, {7}}};
  const std::vector<UnitOutput> octal_flow = {{23, {0}}, {22, {1}}, {21, {2}}, {20, {3}},
                                              {19, {4}}, {18, {5}}, {17, {6}}, {16, {7}}};
  const std::vector<UnitOutput> octal_buffer = {{22, {0}}, {20, {1}}, {18, {2}}, {16, {3}},
                                                {9, {4}},  {7, {5}},  {5, {6}},  {3, {7}}};
  const std::vector<UnitOutput> transceiver = {{22, {0}}, {21, {1}}, {20, {2}}, {19, {3}},
                                               {18, {4}}, {17, {5}}, {16, {6}}, {15, {7}}};
  const std::vector<UnitOutput> mux157 = {{4, {0}}, {7, {1}}, {17, {2}}, {20, {3}}};
  std::vector<PartUnits> t;
  for (std::uint32_t p : {0x00u, 0x08u, 0x32u, 0x36u, 0x86u, 0x125u, 0x126u}) t.push_back({p, quad});
  for (std::uint32_t p : {0x01u, 0x02u}) t.push_back({p, quad_y_first});
  for (std::uint32_t p : {0x266u, 0x386u, 0xA001u, 0xA011u, 0xA070u, 0xA071u, 0xA077u, 0xA081u, 0xA093u}) {
    t.push_back({p, quad_cmos});
  }
  for (std::uint32_t p : {0x13u, 0x21u}) t.push_back({p, {{6, {0}}, {18, {1}}}});
  t.push_back({0xA012, {{1, {0}}, {23, {1}}}});
  for (std::uint32_t p : {0x10u, 0x11u, 0x27u}) t.push_back({p, triple});
  for (std::uint32_t p : {0xA023u, 0xA025u, 0xA073u, 0xA075u}) t.push_back({p, triple_cmos});
  t.push_back({0x30, {{18, {0}}}});
  t.push_back({0x133, {{17, {0}}}});
  t.push_back({0x134, {{17, {0}}}});
  for (std::uint32_t p : {0x04u, 0x07u}) t.push_back({p, hex});
  for (std::uint32_t p : {0xA049u, 0xA050u}) t.push_back({p, hex_cmos});
  t.push_back({0x367, {{3, {0}}, {5, {1}}, {7, {2}}, {17, {3}}, {19, {4}}, {21, {5}}}});
  for (std::uint32_t p : {0x240u, 0x241u, 0x244u}) t.push_back({p, octal_buffer});
  for (std::uint32_t p : {0x245u, 0x640u}) t.push_back({p, transceiver});
  // Both outputs belong to the one result line this part has, so a fault on either must fail slot
  // 0.
  for (std::uint32_t p : {0x42u, 0x43u}) t.push_back({p, {{1, {0}}, {19, {0}}}});
  // Where an output takes part in several checks, the set names all the lines it may fail. The
  // test wants at least one of them to fail and none outside the set; it does not demand that the
  // whole set fails.
  t.push_back({0x138, {{23, {0, 1, 2, 3}}, {7, {0, 1, 2, 3}}}});
  t.push_back({0x139, {{4, {0}}, {20, {1}}}});
  t.push_back({0x156, {{7, {0}}, {17, {1}}}});
  t.push_back({0x153, {{7, {0}}, {17, {1}}}});
  for (std::uint32_t p : {0x157u, 0x158u}) t.push_back({p, mux157});
  t.push_back({0xA019, {{18, {0}}, {19, {1}}, {20, {2}}, {21, {3}}}});
  t.push_back({0xA051, {{21, {0}}, {1, {0}}}});
  t.push_back({0xA052, {{20, {0}}, {1, {1}}}});
  t.push_back({0xA053, {{20, {0}}, {2, {1}}, {5, {2}}}});
  // Each flip-flop is judged on two lines, the first on slots 0 and 2, the second on slots 1 and
  // 3.
  t.push_back({0x74, {{5, {0, 2}}, {19, {1, 3}}}});
  t.push_back({0x112, {{5, {0, 2}}, {17, {1, 3}}}});
  t.push_back({0xA013, {{1, {0, 2, 3}}, {23, {1, 2, 3}}}});
  for (std::uint32_t p : {0x174u, 0x268u, 0x378u}) t.push_back({p, hex_register});
  t.push_back({0x175, {{2, {0}}, {7, {1}}, {18, {2}}, {23, {3}}}});
  for (std::uint32_t p : {0x273u, 0x373u, 0x374u}) t.push_back({p, octal_register});
  for (std::uint32_t p : {0x573u, 0x576u}) t.push_back({p, octal_flow});
  // Slot 0 is the reset line, slot 1 the divide-by-2 line and slot 2 the divide-by-8 line. Either
  // output can spoil the reset result, but position 22 belongs to the first counter and position
  // 19 to the second.
  t.push_back({0x93, {{22, {0, 1}}, {19, {0, 2}}}});
  for (std::uint32_t p : {0x390u, 0x393u}) t.push_back({p, {{3, {0}}, {21, {1}}}});
  for (std::uint32_t p : {0x160u, 0x161u}) t.push_back({p, {{22, {0, 1, 2, 4}}, {23, {3}}}});
  for (std::uint32_t p : {0x192u, 0x193u}) t.push_back({p, {{3, {0, 1, 2, 3}}, {20, {4}}, {21, {5}}}});
  t.push_back({0xA017, {{3, {0, 1, 2}}, {20, {3}}}});
  t.push_back({0xA018, {{4, {0, 1, 2}}}});
  t.push_back({0x164, {{3, {0, 1, 2}}}});
  t.push_back({0x165, {{17, {0, 1, 2}}}});
  t.push_back({0x166, {{21, {0, 1, 2}}}});
  t.push_back({0xA014, {{3, {0, 1}}}});
  t.push_back({0xA015, {{5, {0, 2}}, {21, {1, 3}}}});
  t.push_back({0x122, {{18, {0, 1, 2}}}});
  // Two independent units with three lines each, so a fault in one must leave the other's three
  // lines normal.
  t.push_back({0x123, {{21, {0, 1, 2}}, {5, {3, 4, 5}}}});
  return t;
}

// Runs a complete test for each listed output at both levels. Both are needed, because an output
// stuck at the level it happens to have would pass those steps and be caught only in others.
TEST(LogicTester, AnOutputStuckAtEitherLevelFailsOnlyItsUnit) {
  std::map<std::uint32_t, SelectedChip> by_part;
  for (const SelectedChip& chip : LogicChips()) by_part[LogicPartNumber(chip)] = chip;
  const std::vector<PartUnits> table = UnitTable();
  std::set<std::uint32_t> covered;
  for (const PartUnits& entry : table) {
    covered.insert(entry.part);
    // Checked before the lookup, since operator[] on a map would insert an empty record for a
    // missing part and the run would go on with that.
    ASSERT_TRUE(by_part.count(entry.part)) << std::hex << entry.part;
    const SelectedChip& chip = by_part[entry.part];
    for (const UnitOutput& unit : entry.units) {
      for (int level : {0, 1}) {
        SCOPED_TRACE(std::string(chip.Name()) + " position " + std::to_string(unit.position) + " stuck at " +
                     std::to_string(level));
        // A new Rig for each case, so that the previous stuck output does not add to this one.
        Rig rig(chip);
        // The argument is position/level: "logic-stuck=6/1" holds position 6 high.
        rig.Fault("logic-stuck=" + std::to_string(unit.position) + "/" + std::to_string(level));
        rig.Run();
        EXPECT_TRUE(rig.state.StopFlag);
        EXPECT_EQ(rig.reporter.status, Pick(logic_text::kVerdictFailed, kLanguageEnglish));
        const std::set<int> failed = FailedSlots(rig, entry.part);
        // Without this the loop below would pass on an empty set, when the fault had gone
        // unnoticed in the result lines.
        EXPECT_FALSE(failed.empty());
        for (int slot : failed) EXPECT_TRUE(unit.slots.count(slot)) << "slot " << slot << " failed too";
        // Every other line keeps its "Normal" text.
        for (std::size_t i = 0; i < rig.reporter.log.size(); ++i) {
          if (!failed.count(static_cast<int>(i))) {
            EXPECT_EQ(rig.reporter.log[i], Line(entry.part, static_cast<int>(i), false));
          }
        }
      }
    }
  }
  // The table names 81 different parts, as many as the catalogue and the branches have, so no part
  // is left without a stuck-output case.
  EXPECT_EQ(covered.size(), 81u);
}

TEST(LogicTester, DeadChipFails) {
  for (const char* name : {"7400", "74161", "4017"}) {
    SCOPED_TRACE(name);
    Rig rig(ChipNamed(name));
    rig.Fault("logic-dead");
    rig.Run();
    EXPECT_TRUE(rig.state.StopFlag);
    EXPECT_EQ(rig.reporter.status, Pick(logic_text::kVerdictFailed, kLanguageEnglish));
  }
}

std::vector<std::uint8_t> Block(std::uint8_t code, std::size_t size) {
  std::vector<std::uint8_t> b(size, 0);
  b[0] = code;
  return b;
}

// The blocks from LogicSetup to the status query after the last sample.
std::vector<std::vector<std::uint8_t>> TestTraffic(const Rig& rig) {
  // Drops what comes before the test proper, such as the opening of the transaction. If no
  // LogicSetup was sent, the range is empty and the comparison with the expected blocks fails.
  const auto& sent = rig.tracer->sent;
  auto first = std::find_if(sent.begin(), sent.end(), [](const auto& b) { return b[0] == kLogicSetup; });
  return {first, sent.end()};
}

TEST(LogicTester, QuadNandSendsExactlyItsBlocks) {
  Rig rig(ChipNamed("7400"));
  rig.Run();
  std::vector<std::vector<std::uint8_t>> want;
  auto setup = Block(0x50, 64);
  // In the setup block a 1 marks a position to be sensed and a 0 one to be driven. All 32 start as
  // sensed, then the eight gate inputs are cleared; position k is at byte 6 + k.
  for (int k = 1; k <= 32; ++k) setup[6 + static_cast<std::size_t>(k)] = 1;
  for (int k : {1, 2, 4, 5, 19, 20, 22, 23}) setup[6 + static_cast<std::size_t>(k)] = 0;
  want.push_back(setup);
  want.push_back(Block(0x51, 4));
  const int inputs[8] = {1, 2, 4, 5, 19, 20, 22, 23};  // 1A 1B 2A 2B 3A 3B 4A 4B as bits 0-7
  // Covers every combination of the eight inputs in counting order, one drive and one sample each.
  // For v = 5, bits 0 and 2 are set, so positions 1 and 4 go high (bytes 7 and 10). With setup,
  // start, status query and close this makes 2 + 512 + 2 = 516 blocks.
  for (int v = 0; v < 256; ++v) {
    auto drive = Block(0x52, 64);
    for (int bit = 0; bit < 8; ++bit) drive[6 + static_cast<std::size_t>(inputs[bit])] = (v >> bit) & 1;
    want.push_back(drive);
    want.push_back(Block(0x53, 10));
  }
  // The status is asked for before the close, while the transaction whose overcurrent protection
  // is to be judged is still open.
  want.push_back(Block(0xFE, 5));
  want.push_back(Block(0x04, 4));
  EXPECT_EQ(TestTraffic(rig), want);
}

TEST(LogicTester, RippleCounterSendsExactlyItsBlocks) {
  Rig rig(ChipNamed("7493"));
  rig.Run();
  std::vector<std::vector<std::uint8_t>> want;
  auto setup = Block(0x50, 64);
  for (int k = 1; k <= 32; ++k) setup[6 + static_cast<std::size_t>(k)] = 1;
  // The counter's four inputs: positions 1, 2 and 3, and pin 14 at 14 + 10 = 24. They are the
  // bytes 7, 8, 9 and 30 filled in by the drive helper.
  for (int k : {1, 2, 3, 24}) setup[6 + static_cast<std::size_t>(k)] = 0;
  want.push_back(setup);
  want.push_back(Block(0x51, 4));
  int ckb = 0, r01 = 0, r02 = 0, cka = 0;
  // Takes the levels by reference, so each call records them as they stand at that moment; change
  // the variables first, then call it.
  const auto drive = [&] {
    auto b = Block(0x52, 64);
    b[7] = static_cast<std::uint8_t>(ckb);
    b[8] = static_cast<std::uint8_t>(r01);
    b[9] = static_cast<std::uint8_t>(r02);
    b[30] = static_cast<std::uint8_t>(cka);
    want.push_back(b);
  };
  const auto sample = [&] { want.push_back(Block(0x53, 10)); };
  const auto reset = [&] {
    ckb = r01 = r02 = cka = 1;
    drive();
    sample();
  };
  reset();
  // Both resets must be released, and the clock held high, before counting can start; no sample is
  // taken for this step.
  r01 = r02 = 0;
  cka = 1;
  drive();
  // One pulse is two drives, low then high, and the sample follows once the clock is high again.
  // The 7493 counts on the falling edge, so the new count is already there. Four pulses give 8
  // drives and 4 samples.
  const auto pulses = [&](int& clock, int count) {
    for (int i = 0; i < count; ++i) {
      clock = 0;
      drive();
      clock = 1;
      drive();
      sample();
    }
  };
  pulses(cka, 4);
  // Both clocks rest high before the second counter is pulsed, so that the change of phase itself
  // brings no falling edge.
  ckb = 1;
  cka = 1;
  drive();
  pulses(ckb, 20);
  reset();
  want.push_back(Block(0xFE, 5));
  want.push_back(Block(0x04, 4));
  EXPECT_EQ(TestTraffic(rig), want);
  EXPECT_EQ(rig.reporter.log, (std::vector<std::string>{"R1/R2  Test Normal!", "DIV2 Counter Test Normal!",
                                                        "DIV8 Counter Test Normal!"}));
}

TEST(LogicTester, ANandWithGateTwoStuckHighFailsThatGateOnly) {
  Rig rig(ChipNamed("7400"));
  rig.Fault("logic-stuck=6/1");
  rig.Run();
  EXPECT_EQ(rig.reporter.log,
            (std::vector<std::string>{"Logic Unit 1 Test Normal!", "Logic Unit 2 Test Error!",
                                      "Logic Unit 3 Test Normal!", "Logic Unit 4 Test Normal!"}));
  EXPECT_TRUE(rig.state.StopFlag);
  EXPECT_TRUE(rig.reporter.status_stopped);
  EXPECT_EQ(rig.reporter.beeps, 1);
}

TEST(LogicTester, CounterWithDeadResetFailsTheResetLine) {
  // Reset inputs that do nothing: the counter keeps counting from where it was.
  Rig rig(ChipNamed("7493"));
  rig.Fault("logic-stuck=22/1");  // QA high, as after an odd count the reset missed
  rig.Run();
  ASSERT_EQ(rig.reporter.log.size(), 3u);
  // Only the reset line is checked: the same output also feeds the divide-by-2 counter, whose line
  // may fail as well.
  EXPECT_EQ(rig.reporter.log[0], "R1/R2  Test Error!");
}

TEST(LogicTester, AFailedSampleEndsThePhase) {
  {
    // Gates are one phase: the test stops at once with the lines so far.
    Rig rig(ChipNamed("7400"));
    // The fifth drive is sent and its sample is lost, so no sixth drive follows. The four result
    // lines are still written and the transaction is still closed once.
    rig.dropper->drop_at = 5;
    rig.Run();
    EXPECT_EQ(rig.Sent(kLogicSample).size(), 5u);
    EXPECT_EQ(rig.Sent(kLogicDrive).size(), 5u);
    EXPECT_TRUE(rig.state.StopFlag);
    EXPECT_EQ(rig.reporter.status, Pick(logic_text::kVerdictFailed, kLanguageEnglish));
    EXPECT_EQ(rig.reporter.log.size(), 4u);
    EXPECT_EQ(rig.Sent(op::kCloseTransaction).size(), 1u);
  }
  {
    // The counter's divide-by-2 phase ends at its second sample; the
    // divide-by-8 phase and the final reset still run.
    Rig rig(ChipNamed("7493"));
    rig.dropper->drop_at = 3;
    rig.Run();
    // Sample 1 belongs to the first reset, and samples 2 and 3 are the first two of divide-by-2,
    // whose remaining two are not taken. The sum is 1 + 2 + 20 + 1 = 24 instead of 26.
    EXPECT_EQ(rig.Sent(kLogicSample).size(), 1u + 2u + 20u + 1u);
    // The lost sample alone stops the operation, although none of the three lines reports an
    // error.
    EXPECT_TRUE(rig.state.StopFlag);
    EXPECT_EQ(rig.reporter.log, (std::vector<std::string>{"R1/R2  Test Normal!", "DIV2 Counter Test Normal!",
                                                          "DIV8 Counter Test Normal!"}));
  }
}

TEST(LogicTester, AChipInBackwardsGetsTheOvercurrentVerdict) {
  Rig rig(ChipNamed("7400"), true);
  rig.Run();
  EXPECT_TRUE(rig.state.StopFlag);
  // The overcurrent text takes the place of the ordinary failure verdict, yet the four unit lines
  // are still written.
  EXPECT_EQ(rig.reporter.status, Pick(kOvercurrentText, kLanguageEnglish));
  EXPECT_EQ(rig.reporter.log.size(), 4u);
  EXPECT_EQ(rig.reporter.beeps, 1);
}

TEST(LogicTester, ProgrammerGoneMidTestEndsWithTheDeviceText) {
  Rig rig(ChipNamed("74161"));
  // The count starts when the fault is set, after the Rig has identified the programmer, so the
  // programmer is lost during the run itself.
  rig.Fault("vanish=40");
  rig.Run();
  EXPECT_TRUE(rig.state.StopFlag);
  EXPECT_EQ(rig.reporter.status, Pick(kDeviceNotAvailableText, kLanguageEnglish));
}

TEST(LogicTester, APartWithoutATestIsNotCalledNormal) {
  SelectedChip chip = ChipNamed("7400");
  // The branch is looked up by a number held in data_size for these chips, so changing this field
  // alone turns the 7400 into a part that has no test.
  chip.data_size = 0x999;
  Rig rig(chip);
  rig.Run();
  EXPECT_TRUE(rig.state.StopFlag);
  EXPECT_EQ(rig.reporter.status, Pick(kNoTestText, kLanguageEnglish));
  EXPECT_TRUE(rig.reporter.log.empty());
}

TEST(LogicTester, ChineseTexts) {
  Rig rig(ChipNamed("74138"));
  // Set after the chip was selected: the texts are chosen while the test runs, not when the Rig is
  // built.
  rig.wb.LanguageFlag = kLanguageChinese;
  rig.Run();
  EXPECT_EQ(rig.reporter.status, "测试结果：  正常！");
  EXPECT_EQ(rig.reporter.log.front(), "3线-8线译码器测试正常！");
}

}  // namespace
}  // namespace brenvo
