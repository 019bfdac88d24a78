// Write protection through the link: the panel's exchanges reach the
// emulated chip's sector locks and protect register, a locked sector refuses
// Program at its first address until it is unlocked or cleared, the AVR
// calibration bytes come back as the chip holds them, and a link that fails
// mid-exchange ends it with a message and nothing half-shown.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../core/operations/recording_reporter.h"
#include "../support/emulated_bench.h"
#include "core/buffers/buffers.h"
#include "core/common/text.h"
#include "core/config/config_defaults.h"
#include "core/config/protection_values.h"
#include "core/link/identity.h"
#include "core/operations/chip_operations.h"
#include "core/operations/protection_commands.h"
#include "core/shell/chip_selection.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

using emu::Area;
using testing::ChipNamed;
using testing::RecordingReporter;
using testing::TracingTransport;

struct Bench {
  explicit Bench(const char* name)
      : emulator(1, {}, ChipNamed(name)), tracer(std::make_shared<TracingTransport>(emulator.transport())) {
    wb.programmers.transport = tracer;
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
    SelectChip(wb, ChipNamed(name));
  }
  ~Bench() { EXPECT_EQ(emulator.Violations(), 0u) << emulator.ViolationReport(); }

  ProgrammerChannel Channel() { return ProgrammerChannel::SlotOne(wb); }

  bool Run(OperationCode code) {
    OperationRequest req;
    req.code = code;
    req.areas = DefaultAreas(code, wb.chip);
    req.options.erase_before = (wb.chip.flags & chip_flags::kErasable) != 0;
    req.options.check_id = false;
    SetWholeRange(wb.chip, req.options);
    reporter = RecordingReporter();
    ProgrammerChannel ch = Channel();
    OperationState state;
    if (StartOperation(wb, ch, req, reporter, state)) RunOperationWorker(wb, ch, req, reporter, state);
    return !state.StopFlag;
  }
  // A pattern without 0xFF, so every byte of a locked sector shows.
  void FillCode() {
    for (std::uint32_t i = 0; i < wb.chip.code_size; ++i)
      wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i % 251);
    ShowBufferSum(wb.buffers, wb.chip);
  }
  // The command blocks sent with `code`.
  std::vector<std::vector<std::uint8_t>> Sent(std::uint8_t code) const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& block : tracer->sent) {
      if (!block.empty() && block[0] == code) out.push_back(block);
    }
    return out;
  }

  Workbench wb;
  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  std::shared_ptr<TracingTransport> tracer;
  RecordingReporter reporter;
};

// A sector locked from the panel's write refuses Program, which stops at the
// sector's first address; clearing (or unlocking) lets the same image
// program and verify. Both a many-sector flash and a boot-block chip.
TEST(SectorProtection, LockedSectorStopsProgramAtItsFirstAddressUntilCleared) {
  struct Case {
    const char* chip;
    int sector;
    std::uint32_t first_address;
    bool clear;  // clear all, or write the mask without the sector
  };
  for (const Case& c : {Case{"AM29F002BT", 3, 0x30000, true}, Case{"AT49F002T", 0, 0x3C000, false},
                        Case{"AT25F512", 1, 0x8000, true}}) {
    SCOPED_TRACE(c.chip);
    Bench b(c.chip);
    const SectorLayout* layout = FindSectorLayout(b.wb.chip.param_d);
    ASSERT_NE(layout, nullptr);
    ProgrammerChannel ch = b.Channel();
    ProtectionResult locked = WriteSectorProtection(b.wb, ch, static_cast<std::uint8_t>(1u << c.sector));
    ASSERT_TRUE(locked.ok) << locked.message;
    ASSERT_EQ(locked.bytes.size(), static_cast<std::size_t>(layout->count));
    for (int i = 0; i < layout->count; ++i)
      EXPECT_EQ(locked.bytes[static_cast<std::size_t>(i)] != 0, i == c.sector);

    // The write carried the sector count, the mask and the row's addresses.
    const auto writes = b.Sent(0x43);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].size(), 64u);
    EXPECT_EQ(writes[0][2], layout->count);
    EXPECT_EQ(writes[0][4], 1u << c.sector);
    EXPECT_EQ(LoadU32(&writes[0][7 + 4 * static_cast<std::size_t>(c.sector)]), c.first_address);

    b.FillCode();
    EXPECT_FALSE(b.Run(OperationCode::kProgram));
    EXPECT_EQ(b.reporter.status, Format("ERROR!  Address:0x%.6X   Buffer Data:0x%.2X   Verify:0x%.2X",
                                        c.first_address, b.wb.buffers.CodeBuffer[c.first_address], 0xFF));

    ProgrammerChannel again = b.Channel();
    const ProtectionResult open =
        c.clear ? ClearSectorProtection(b.wb, again, SectorClearMode(b.wb.chip.config_kind, false))
                : WriteSectorProtection(b.wb, again, 0);
    ASSERT_TRUE(open.ok) << open.message;
    for (std::uint8_t state : open.bytes) EXPECT_EQ(state, 0);
    ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
    ASSERT_TRUE(b.Run(OperationCode::kVerify)) << b.reporter.status;
  }
}

// A locked sector keeps its bytes through a chip erase; the rest is erased.
TEST(SectorProtection, ChipEraseSparesLockedSectors) {
  Bench b("AM29F002BT");
  b.FillCode();
  ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
  ProgrammerChannel ch = b.Channel();
  ASSERT_TRUE(WriteSectorProtection(b.wb, ch, 1u << 6).ok);  // 0x3C000 to the end
  ASSERT_TRUE(b.Run(OperationCode::kErase)) << b.reporter.status;
  const auto& code = *b.emulator.With(1, [](emu::EmulatedProgrammer& p) { return &p.area(Area::kCode); });
  EXPECT_EQ(code[0x3BFFF], 0xFF);
  EXPECT_EQ(code[0x3C000], b.wb.buffers.CodeBuffer[0x3C000]);
  EXPECT_EQ(code[0x3FFFF], b.wb.buffers.CodeBuffer[0x3FFFF]);
}

// The clear modes of the three kinds, as the programmer receives them.
TEST(SectorProtection, ClearSendsTheKindsMode) {
  EXPECT_EQ(SectorClearMode(2, true), 0);
  EXPECT_EQ(SectorClearMode(2, false), 1);
  EXPECT_EQ(SectorClearMode(3, true), 0);
  EXPECT_EQ(SectorClearMode(4, false), 2);
  Bench b("AT25F512");
  ProgrammerChannel ch = b.Channel();
  ASSERT_TRUE(ClearSectorProtection(b.wb, ch, SectorClearMode(4, false)).ok);
  const auto clears = b.Sent(0x48);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0][4], 2);
}

// The DataFlash protect register: enabled with an address byte, it protects
// the sectors up to that address; the read-back lands in ConfigBlock.
TEST(ProtectRegister, WriteTakesEffectAndReadsBack) {
  Bench b("AT45DB321D");
  EXPECT_EQ(b.wb.config_block.bytes[0], 1);  // disabled after the chip change
  b.wb.config_block.bytes[0] = 0;
  b.wb.config_block.bytes[1] = 0x00;  // the first 64 KiB
  ProgrammerChannel ch = b.Channel();
  const ProtectionResult written = WriteProtectRegister(b.wb, ch);
  ASSERT_TRUE(written.ok) << written.message;
  EXPECT_EQ(written.bytes, (std::vector<std::uint8_t>{0, 0}));
  b.wb.config_block.bytes[0] = 0x55;
  ProgrammerChannel again = b.Channel();
  ASSERT_TRUE(ReadProtectRegister(b.wb, again).ok);
  EXPECT_EQ(b.wb.config_block.bytes[0], 0);

  b.FillCode();
  EXPECT_FALSE(b.Run(OperationCode::kProgram));
  EXPECT_NE(b.reporter.status.find("Address:0x000000"), std::string::npos) << b.reporter.status;
}

// The AVR calibration read returns the layout's number of bytes, as the
// emulated chip holds them, and the panel's text of them.
TEST(Calibration, AvrReadGivesTheChipsBytes) {
  Bench b("ATMEGA8");
  const int count = AvrCalibrationByteCount(b.wb.chip.param_d);
  ASSERT_GT(count, 0);
  ProgrammerChannel ch = b.Channel();
  const ProtectionResult read = ReadCalibrationBytes(b.wb, ch);
  ASSERT_TRUE(read.ok) << read.message;
  ASSERT_EQ(read.bytes.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) EXPECT_EQ(read.bytes[static_cast<std::size_t>(i)], 0x9A + 7 * i);
  const auto sent = b.Sent(0x42);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][2], count);
}

// Unplugged, silent or gone mid-exchange: each ends with its message, the
// transaction is not left open, and no state is reported.
TEST(ProtectionLink, FailuresEndTheExchangeWithAMessage) {
  struct Case {
    const char* fault;
    const char* expected;
  };
  for (const Case& c : {Case{"unplug", "not available"}, Case{"timeout=1", "not available"},
                        Case{"vanish=3", "not available"}, Case{"overcurrent", "overcurrent"}}) {
    SCOPED_TRACE(c.fault);
    Bench b("AM29F002BT");
    if (std::string(c.fault) == "unplug") {
      b.emulator.Unplug(1);
    } else {
      b.emulator.With(1, [&](emu::EmulatedProgrammer& p) { return p.ApplyFault(c.fault, nullptr); });
    }
    ProgrammerChannel ch = b.Channel();
    const ProtectionResult r = ReadSectorProtection(b.wb, ch);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bytes.empty());
    std::string all = r.message;
    for (const auto& m : b.notifier.messages) all += m;
    EXPECT_NE(all.find(c.expected), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace brenvo
