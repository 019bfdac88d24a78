// The chip operations against emulated programmers: every family programs,
// reads back and verifies; failures stop the operation with their exact texts;
// the traffic follows the rules the firmware relies on.
#include "core/operations/chip_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "../../core/operations/recording_reporter.h"
#include "../support/emulated_bench.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/config_kinds.h"
#include "core/files/file_load.h"
#include "core/link/identity.h"
#include "core/operations/operation_texts.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

using emu::Area;
using testing::ChipNamed;
using testing::RecordingReporter;
using testing::TracingTransport;

// A Workbench on one emulated programmer holding `truth`, with `selected`
// chosen in the application.
struct Bench {
  // Without a truth the socket holds the selected chip; giving a different one produces a mismatch
  // between selection and socket. The tracer sits directly on the emulator's transport, so sent
  // holds the application's blocks, including those of identification. Tests that count traffic
  // must therefore note the size before they run.
  explicit Bench(const SelectedChip& selected, std::optional<SelectedChip> truth = std::nullopt,
                 emu::EmulatedIdentity identity = {})
      : emulator(1, identity, truth ? truth : selected),
        tracer(std::make_shared<TracingTransport>(emulator.transport())) {
    wb.programmers.transport = tracer;
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
    SelectChip(wb, selected);
  }
  // Whatever the test did, the application spoke the protocol exactly.
  ~Bench() { EXPECT_EQ(emulator.Violations(), 0u) << emulator.ViolationReport(); }

  // Runs one operation as the dialog does: start sequence, then the worker.
  bool Run(OperationCode code, std::optional<AreaChoices> areas = std::nullopt,
           std::optional<OperationOptions> options = std::nullopt) {
    OperationRequest req;
    req.code = code;
    req.areas = areas ? *areas : DefaultAreas(code, wb.chip);
    if (options) {
      req.options = *options;
    } else {
      // The defaults follow the chip: erase only where it can be erased, check the ID only where
      // it has one. A caller that passes its own options gets none of this and has to set the
      // range itself.
      req.options.erase_before = (wb.chip.flags & chip_flags::kErasable) != 0;
      req.options.check_id = wb.chip.id_length > 0;
      SetWholeRange(wb.chip, req.options);
    }
    // Replacing the reporter also discards answers queued for prompts, so a test that needs
    // answers has to start the operation itself instead of calling Run.
    reporter = RecordingReporter();
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    state = OperationState();
    if (StartOperation(wb, ch, req, reporter, state)) RunOperationWorker(wb, ch, req, reporter, state);
    // Success means that StopFlag is clear after the worker, or after a start that was refused.
    return !state.StopFlag;
  }

  // Refers to the emulator's own storage, so a test can inspect or change the chip's contents
  // without sending a command.
  std::vector<std::uint8_t>& ChipArea(Area a) {
    return *emulator.With(1, [a](emu::EmulatedProgrammer& p) { return &p.area(a); });
  }
  // The length comes from the selected chip's record, not from the buffer. If a test changes
  // wb.chip, the span changes with it and may no longer match what was allocated.
  std::span<std::uint8_t> Code() { return {wb.buffers.CodeBuffer.data(), wb.chip.code_size}; }
  std::span<std::uint8_t> Data() { return {wb.buffers.DataBuffer.data(), wb.chip.data_size}; }

  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The mask limits
  // the values: mask 1 leaves 0 or 1 in each byte. The sum is brought up to date afterwards
  // because the bytes were changed behind the application's back.
  void FillRandom(std::span<std::uint8_t> bytes, unsigned seed, std::uint8_t mask = 0xFF) {
    std::mt19937 rng(seed);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng()) & mask;
    ShowBufferSum(wb);
  }

  Workbench wb;
  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  std::shared_ptr<TracingTransport> tracer;
  RecordingReporter reporter;
  OperationState state;
};

// Makes an independent copy, which keeps its contents when the buffers behind the span are cleared
// or read into again.
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

TEST(ChipOperations, EveryFamilyProgramsReadsBackAndVerifies) {
  const char* chips[] = {"W25Q80DV", "AT28C256", "AM27C256",  "SST39SF010A", "AT24C02",  "ATMEGA8",  "PIC16F628A",
                         "PIC18F4550", "PIC10F200", "AT89C52", "GAL16V8D", "GAL22V10D"};
  for (const char* name : chips) {
    SCOPED_TRACE(name);
    Bench b(ChipNamed(name));
    // A display unit of 2 marks the parts whose buffer holds one fuse per byte, so their random
    // image may contain only 0 and 1.
    const bool fuses = b.wb.chip.DisplayUnit() == 2;
    b.FillRandom(b.Code(), 1, fuses ? 1 : 0xFF);
    if (b.wb.chip.config_kind == config_kind::kPic14) {
      MaskCodeWords(b.wb);  // 14-bit words hold nothing above bit 13
      ShowBufferSum(b.wb);
    }
    // A different seed from the code area, so that the two areas do not begin with the same bytes
    // and a mix-up would show.
    b.FillRandom(b.Data(), 2);
    const auto code = Bytes(b.Code());
    const auto data = Bytes(b.Data());
    ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
    // The chip's contents are compared directly before reading back; otherwise a write error and a
    // read error that cancel each other out would pass.
    EXPECT_EQ(b.ChipArea(Area::kCode), code);
    if (!data.empty()) {
      EXPECT_EQ(b.ChipArea(Area::kData), data);
    }

    // With the buffers emptied, the original bytes can return only from the chip. The verify after
    // it then compares chip and buffer once more through the application.
    ClearAllBuffers(b.wb);
    ASSERT_TRUE(b.Run(OperationCode::kRead)) << b.reporter.status;
    EXPECT_EQ(Bytes(b.Code()), code);
    EXPECT_EQ(Bytes(b.Data()), data);
    ASSERT_TRUE(b.Run(OperationCode::kVerify)) << b.reporter.status;
    EXPECT_EQ(b.reporter.status, "Verify Result: Successful! ");
  }
}

// Chips above 16 MiB: every block reaches its own address (bits 24-31 travel
// in byte 1), so a random image, whose halves differ, programs, reads back
// and verifies byte for byte. A programmer whose firmware is not ours (an
// unknown model) would wrap at 16 MiB, so it is refused before any transfer.
TEST(ChipOperations, ChipsAbove16MiBRoundTripByteForByte) {
  for (const char* name : {"MX25L25635F", "W25Q512JV"}) {
    SCOPED_TRACE(name);
    Bench b(ChipNamed(name));
    // These images are 32 and 64 MiB, and recording would keep each block sent in memory.
    b.tracer->recording = false;
    ASSERT_GT(b.wb.chip.code_size, 0x1000000u);
    b.FillRandom(b.Code(), 7);
    const auto code = Bytes(b.Code());
    ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
    EXPECT_TRUE(b.ChipArea(Area::kCode) == code);
    ClearAllBuffers(b.wb);
    ASSERT_TRUE(b.Run(OperationCode::kRead)) << b.reporter.status;
    EXPECT_TRUE(Bytes(b.Code()) == code);
    ASSERT_TRUE(b.Run(OperationCode::kVerify)) << b.reporter.status;
    // A write that does not take above 16 MiB is reported at its own address.
    b.emulator.With(
        1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("verify-fail=0x1000010", nullptr); });
    // An address 16 bytes above 16 MiB; cut to 24 bits it would be 0x10, and the message must show
    // the full one. The buffer byte is set to 0x00 because a random 0xFF could equal what a failed
    // write reads back.
    b.Code()[0x1000010] = 0x00;
    ShowBufferSum(b.wb);
    EXPECT_FALSE(b.Run(OperationCode::kProgram, AreaChoices{.code = true}));
    EXPECT_NE(b.reporter.status.find("0x1000010"), std::string::npos) << b.reporter.status;
  }
  emu::EmulatedIdentity foreign;
  foreign.model = 3;
  Bench b(ChipNamed("MX25L25635F"), std::nullopt, foreign);
  // Counted after the Bench has opened and identified the programmer, so an unchanged size means
  // that the refusal came before the read sent anything.
  const std::size_t before = b.tracer->sent.size();
  EXPECT_FALSE(b.Run(OperationCode::kRead));
  EXPECT_EQ(b.reporter.status, Pick(kChipTooLargeForProgrammerText, kLanguageEnglish));
  EXPECT_EQ(b.tracer->sent.size(), before);
}

// Firmware as the real toolchains write it (built from tests/fixtures): each
// file lands in the buffers, programs, and a read into fresh buffers gives
// the same code, data and configuration back.
TEST(ChipOperations, RealFilesProgramAndReadBackIdentically) {
  struct Case {
    const char* chip;
    const char* file;
    const char* eeprom_file;  // the data area's own file, or nullptr
  };
  const Case cases[] = {{"PIC16F628A", "blink628.hex", nullptr},
                        {"PIC18F4550", "usb4550.hex", nullptr},
                        {"PIC10F200", "tiny10.hex", nullptr},
                        {"ATMEGA328P", "blink328.hex", "blink328.eep"},
                        {"AT89C52", "count51.ihx", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Bench b(ChipNamed(c.chip));
    LoadRequest req;
    req.file_name = std::string(BRENVO_FIRMWARE_DIR) + "/" + c.file;
    req.format = kFormatHex;
    // Chips that offer the combined target take code, data and configuration from one file; for
    // the others the file goes to the code area alone.
    req.target = HasAllMemoryTarget(b.wb.chip.config_kind) ? kTargetAll : kTargetCode;
    ASSERT_EQ(LoadFile(b.wb, req, b.notifier).status, LoadStatus::kOk);
    // The data area's file is loaded second, with its own target, into the same buffers, and both
    // are programmed in one run.
    if (c.eeprom_file != nullptr) {
      req.file_name = std::string(BRENVO_FIRMWARE_DIR) + "/" + c.eeprom_file;
      req.target = kTargetData;
      ASSERT_EQ(LoadFile(b.wb, req, b.notifier).status, LoadStatus::kOk);
    }
    const auto code = Bytes(b.Code());
    const auto data = Bytes(b.Data());
    // Copied before the buffers are cleared, because the read overwrites the configuration block.
    // The first 64 bytes include the user ID, which starts at byte 32.
    const std::vector<std::uint8_t> config(b.wb.config_block.bytes.begin(), b.wb.config_block.bytes.begin() + 64);
    ASSERT_TRUE(b.Run(OperationCode::kProgram)) << b.reporter.status;
    ClearAllBuffers(b.wb);
    ASSERT_TRUE(b.Run(OperationCode::kRead)) << b.reporter.status;
    EXPECT_EQ(Bytes(b.Code()), code);
    EXPECT_EQ(Bytes(b.Data()), data);
    const AreaChoices offered = OfferedAreas(b.wb.chip);
    if (offered.config) {
      // The configuration units Program writes (a PIC18 writes its whole block).
      const std::size_t units = b.wb.config.ConfigWriteCount;
      // Turns the unit count into bytes: the two PIC18 kinds compare fixed lengths of 14 and 8,
      // the PIC12 and PIC14 kinds have two bytes per unit, and the rest have one. One unit of a
      // PIC14 part is thus 2 bytes.
      const std::size_t n =
          b.wb.chip.config_kind == config_kind::kPic18        ? 14
          : b.wb.chip.config_kind == config_kind::kPic18Short ? 8
          : b.wb.chip.config_kind == config_kind::kPic14 || b.wb.chip.config_kind == config_kind::kPic12
              ? 2 * units
              : units;
      // Compared in the bits the part implements: it reads the others as 0.
      std::vector<std::uint8_t> want(config.begin(), config.begin() + n);
      // Both sides are masked before comparing. With mask 0x0F, a file byte 0xFF and a read byte
      // 0x0F both become 0x0F and count as equal.
      for (std::size_t i = 0; i < n; ++i) want[i] &= b.wb.config.ConfigVerifyMask[i];
      std::vector<std::uint8_t> got = Bytes(b.wb.config_block.config().first(n));
      for (std::size_t i = 0; i < n; ++i) got[i] &= b.wb.config.ConfigVerifyMask[i];
      EXPECT_EQ(got, want);
    }
    if (offered.user_id) {
      EXPECT_EQ(Bytes(b.wb.config_block.user_id().first(8)),
                std::vector<std::uint8_t>(config.begin() + 32, config.begin() + 40));
    }
  }
}

TEST(ChipOperations, ReadOfAnOddSizeUsesARemainderBlockAndProgressReachesTheEnd) {
  SelectedChip chip = ChipNamed("AT28C256");
  // 1000 is no multiple of 128: seven full blocks make 896, which leaves 104 for the last one.
  chip.code_size = 1000;
  chip.read_block = 0;  // 128-byte blocks
  chip.data_size = 0;
  Bench b(chip);
  b.FillRandom(b.ChipArea(Area::kCode), 3);
  ASSERT_TRUE(b.Run(OperationCode::kRead, AreaChoices{.code = true}));
  EXPECT_EQ(Bytes(b.Code()), b.ChipArea(Area::kCode));
  std::vector<std::uint32_t> lengths;
  for (const auto& cmd : b.tracer->sent) {
    // Command 0x21 is the block read, with its length in bytes 2 and 3, low byte first: 0x68 and
    // 0x00 give 104.
    if (cmd[0] == 0x21) lengths.push_back(cmd[2] | (cmd[3] << 8));
  }
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{128, 128, 128, 128, 128, 128, 128, 104}));
  // Progress climbs to 1000 and never goes backwards before the end resets it.
  const auto& p = b.reporter.positions;
  const auto top = std::max_element(p.begin(), p.end());
  EXPECT_EQ(*top, 1000u);
  // max_element finds the first place where 1000 is reached, so the reset after it lies outside
  // the sorted range. The very first report is left out too.
  EXPECT_TRUE(std::is_sorted(p.begin() + 1, top + 1));
}

TEST(ChipOperations, TimingLinesFollowTheLanguage) {
  struct Case {
    std::int32_t language;
    OperationCode code;
    std::string_view lead;  // followed by the milliseconds and "ms"
  };
  const Case cases[] = {
      {kLanguageEnglish, OperationCode::kRead, "Read Code...Time: "},
      {kLanguageChinese, OperationCode::kRead, "读取程序存储器...用时："},
      {kLanguageEnglish, OperationCode::kBlankCheck, "Check CODE MEMORY empty............Elapsed time: "},
      {kLanguageChinese, OperationCode::kBlankCheck, "程序存储器查空............用时："},
  };
  for (const Case& c : cases) {
    Bench b(ChipNamed("AT28C256"));
    b.wb.LanguageFlag = c.language;
    ASSERT_TRUE(b.Run(c.code, AreaChoices{.code = true}));
    const bool found = std::ranges::any_of(b.reporter.log, [&](std::string_view l) {
      if (!l.starts_with(c.lead) || !l.ends_with("ms")) return false;
      // Keeps what stands between the lead and the "ms": for "Read Code...Time: 12ms" that is
      // "12". No lead ends in "m", so the two cannot overlap and the length does not run below
      // zero.
      const std::string_view ms = l.substr(c.lead.size(), l.size() - c.lead.size() - 2);
      return !ms.empty() && std::ranges::all_of(ms, [](char d) { return d >= '0' && d <= '9'; });
    });
    EXPECT_TRUE(found) << c.lead;
  }
}

TEST(ChipOperations, VerifyCountsDifferencesAndAsksAsTheUserAnswers) {
  Bench b(ChipNamed("W25Q80DV"));
  ASSERT_TRUE(b.Run(OperationCode::kProgram));
  // Only the buffer is altered after programming, which makes five known differences between it
  // and the chip.
  for (std::uint32_t at : {0x10u, 0x20u, 0x30u, 0x40u, 0x50u}) b.wb.buffers.CodeBuffer.data()[at] = 0x00;
  b.reporter.answers = {MismatchChoice::kContinue, MismatchChoice::kContinue, MismatchChoice::kMarkAll};
  OperationRequest req;
  b.reporter = RecordingReporter();
  b.reporter.answers = {MismatchChoice::kContinue, MismatchChoice::kContinue, MismatchChoice::kMarkAll};
  ProgrammerChannel ch = ProgrammerChannel::SlotOne(b.wb);
  req.code = OperationCode::kVerify;
  req.areas = AreaChoices{.code = true};
  req.options.check_id = true;
  OperationState state;
  ASSERT_TRUE(StartOperation(b.wb, ch, req, b.reporter, state));
  RunOperationWorker(b.wb, ch, req, b.reporter, state);
  // The first two differences are answered one by one. Mark-all on the third covers the remaining
  // two without a prompt, so there are three prompts but five differences.
  EXPECT_EQ(b.reporter.prompts.size(), 3u);
  EXPECT_EQ(state.differences, 5u);
  EXPECT_EQ(b.reporter.status, "Verify Result(differencequantity):    5");
  EXPECT_TRUE(b.reporter.status_stopped);
  // Each difference leaves the value 1 in the marks at its own address, including the ones that
  // were not asked about.
  EXPECT_EQ(std::count(b.wb.buffers.CodeMarks.data(), b.wb.buffers.CodeMarks.data() + b.wb.chip.code_size, 1), 5);
  // Verify and blank check end their transaction with the 8-byte close.
  EXPECT_EQ(b.tracer->sent.back().size(), 8u);
  EXPECT_EQ(b.tracer->sent.back()[0], 0x04);
}

TEST(ChipOperations, FailuresStopWithTheirTexts) {
  {
    SCOPED_TRACE("chip ID mismatch");
    // The selected chip and the one in the socket differ in the last ID byte, 0x14 against 0x15,
    // so the read must stop at the ID check.
    Bench b(ChipNamed("W25Q80DV"), ChipNamed("W25Q16DV"));
    EXPECT_FALSE(b.Run(OperationCode::kRead));
    EXPECT_EQ(b.reporter.log.at(0), "Check ID Error!");
    EXPECT_EQ(b.reporter.log.at(1), "The Chip's ID should be:0x EF 40 14 ");
    EXPECT_EQ(b.reporter.log.at(2), "Checked ID is:0x EF 40 15 ");
  }
  {
    SCOPED_TRACE("overcurrent at open");
    Bench b(ChipNamed("W25Q80DV"));
    b.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("overcurrent", nullptr); });
    EXPECT_FALSE(b.Run(OperationCode::kProgram));
    EXPECT_EQ(b.reporter.status, Pick(kOvercurrentText, 0));
  }
  {
    SCOPED_TRACE("overcurrent while programming");
    Bench b(ChipNamed("W25Q80DV"));
    b.FillRandom(b.Code(), 5);
    // Unlike the fault above, which is there from the start, this one appears at a later transfer,
    // so the operation is already under way and ends with the programming-stopped line.
    b.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("overcurrent-transfer=40", nullptr); });
    EXPECT_FALSE(b.Run(OperationCode::kProgram));
    EXPECT_EQ(b.reporter.status, Pick(kOvercurrentText, 0));
    EXPECT_EQ(b.reporter.log.back(), "Programming Stopped! ");
  }
  {
    SCOPED_TRACE("a write that does not verify, reported at the poll after page 20");
    Bench b(ChipNamed("W25Q80DV"));
    b.FillRandom(b.Code(), 4);
    // Byte 5 of page 20, counted from 0: with 256-byte pages that is 5125, or 0x1405. Page 20 is
    // followed by a status poll, which is where the failure comes to light.
    const std::uint32_t bad = 20 * b.wb.chip.write_block + 5;
    b.emulator.With(1, [bad](emu::EmulatedProgrammer& p) {
      return p.ApplyFault("verify-fail=" + std::to_string(bad), nullptr);
    });
    OperationOptions o;
    SetWholeRange(b.wb.chip, o);
    o.erase_before = true;
    EXPECT_FALSE(b.Run(OperationCode::kProgram, std::nullopt, o));
    // The message gives the address, the buffer's byte and the byte found in the chip; a write
    // that did not take reads as the erased value 0xFF.
    EXPECT_EQ(b.reporter.status,
              Format("ERROR!  Address:0x%.6X   Buffer Data:0x%.2X   Verify:0x%.2X", bad, b.Code()[bad], 0xFF));
    EXPECT_EQ(b.reporter.log.back(), "Programming Stopped! ");
  }
  {
    SCOPED_TRACE("blank check finds a byte");
    Bench b(ChipNamed("W25Q80DV"));
    // The byte is put straight into the emulated chip, so the blank check is the first operation
    // to meet it.
    b.ChipArea(Area::kCode)[0x1234] = 0x5A;
    EXPECT_FALSE(b.Run(OperationCode::kBlankCheck));
    EXPECT_EQ(b.reporter.status, "Not Empty!CODE MEMORY ADDR: 0x 001234 CHIP DATA: 0x 5A ");
  }
  {
    SCOPED_TRACE("the programmer disappears during the read");
    Bench b(ChipNamed("W25Q80DV"));
    b.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("vanish=12", nullptr); });
    EXPECT_FALSE(b.Run(OperationCode::kRead));
    EXPECT_EQ(b.reporter.log.back(), "Read Stpped!");
    EXPECT_NE(b.reporter.status, "Read finished successfully!");
  }
  {
    SCOPED_TRACE("the programmer disappears at the close of a program");
    // The number of transfers is measured on an undisturbed run instead of being written down, so
    // the test still hits the close if the programming sequence changes.
    std::size_t transfers = 0;
    {
      Bench clean(ChipNamed("AT28C256"));
      const std::size_t identify = clean.tracer->sent.size();
      ASSERT_TRUE(clean.Run(OperationCode::kProgram));
      // Identification came before the run and has to be taken off, because the fault below starts
      // counting only after the second Bench has identified its programmer.
      transfers = clean.tracer->sent.size() - identify;
      // The close, then the status query that confirms it.
      ASSERT_EQ(clean.tracer->sent[clean.tracer->sent.size() - 2][0], 0x04);
      ASSERT_EQ(clean.tracer->sent.back()[0], 0xFE);
    }
    Bench b(ChipNamed("AT28C256"));
    b.emulator.With(1, [&](emu::EmulatedProgrammer& p) {
      // The last transfer is the status query and the one before it the close. If a run takes 100
      // transfers, the programmer vanishes at number 99.
      return p.ApplyFault("vanish=" + std::to_string(transfers - 1), nullptr);
    });
    EXPECT_FALSE(b.Run(OperationCode::kProgram));
    EXPECT_EQ(b.reporter.status, "Transfer failed: Closing the transaction");
    EXPECT_EQ(b.reporter.log.back(), "Programming Stopped! ");
  }
}

// A chip record whose areas the buffers do not hold (changed after the
// buffers were made, as a project file could) is never run, and a
// calibration byte is only put inside the area it names: nothing reads or
// writes past what is allocated.
TEST(ChipOperations, AreasTheBuffersDoNotHoldAreNeverReached) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*spoil)(SelectedChip&);
  };
  const Case cases[] = {
      {"data area larger than the data buffer", [](SelectedChip& c) { c.data_size = 1000000; }},
      {"extra area larger than the extra buffer", [](SelectedChip& c) { c.extra_size = 0x20000; }},
      {"code area larger than the code buffer made for it", [](SelectedChip& c) { c.code_size += 0x20000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b(ChipNamed("ATMEGA8"));
    // Changed after the Bench has selected the chip: the buffers were made for the old sizes, and
    // selecting again would make them fit.
    c.spoil(b.wb.chip);
    const std::size_t sent = b.tracer->sent.size();
    for (OperationCode code : {OperationCode::kRead, OperationCode::kProgram, OperationCode::kVerify}) {
      EXPECT_FALSE(b.Run(code));
      // Searching backwards from position 0 can match only at the very start, so this tests that
      // the status begins with the text.
      EXPECT_EQ(b.reporter.status.rfind("The buffers cannot hold the areas of ATmega8 (code 0x", 0), 0u)
          << b.reporter.status;
      EXPECT_NE(b.reporter.status.find("; the operation is not started."), std::string::npos);
    }
    EXPECT_EQ(b.tracer->sent.size(), sent) << "a command went out";
  }
  // The calibration byte: at the last byte of the data area it is put there;
  // one past it stops the program with its message.
  Bench b(ChipNamed("ATMEGA8"));
  b.wb.config_block.calib_target() = 2;  // the data area
  b.wb.config_block.calib_value() = 0x5A;
  // The two addresses lie on either side of the limit: in a 512-byte data area 511 is the last one
  // inside and 512 the first one outside.
  for (std::uint32_t address : {b.wb.chip.data_size - 1, b.wb.chip.data_size}) {
    b.wb.config_block.set_calib_address(address);
    const bool inside = address < b.wb.chip.data_size;
    EXPECT_EQ(b.Run(OperationCode::kProgram), inside) << address;
    if (inside) {
      // Looked up in the chip itself, which shows that the byte was really programmed and not
      // merely placed in the buffer.
      EXPECT_EQ(b.ChipArea(Area::kData)[address], 0x5A);
    } else {
      EXPECT_EQ(b.reporter.messages,
                std::vector<std::string>{OperationText(texts::kCalibrationOutOfArea, 0)});
    }
  }
}

TEST(ChipOperations, ProgramTrafficPollsEveryTwentyPagesAndSkipsBlankPages) {
  SelectedChip chip = ChipNamed("W25Q80DV");
  Bench b(chip);
  std::fill(b.Code().begin(), b.Code().end(), 0xFF);
  // 41 pages of 256 bytes are 10496 bytes. They hold 0x00, so none of them counts as blank when
  // pages of 0xFF are skipped.
  std::fill_n(b.Code().begin(), 256 * 41, 0x00);  // pages 0-40 hold data, the rest is blank
  ShowBufferSum(b.wb);
  OperationOptions o;
  SetWholeRange(b.wb.chip, o);
  o.skip_ff = true;
  // Without the verify, the pages and their polls are not followed by a pass that reads the chip
  // back.
  o.verify_after = false;
  ASSERT_TRUE(b.Run(OperationCode::kProgram, AreaChoices{.code = true}, o));
  // A status poll is the command right after a page.
  int pages = 0;
  std::vector<int> polls_after;
  const auto& sent = b.tracer->sent;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Command 0x20 writes a page and 0xFE asks for the status. Pages are counted from 1 but
    // recorded from 0, so a query right after the 21st write is entered as 20.
    if (sent[i][0] != 0x20) continue;
    ++pages;
    // The bound matters when a page write is the last block sent, as there is then no following
    // command to look at.
    if (i + 1 < sent.size() && sent[i + 1][0] == 0xFE) polls_after.push_back(pages - 1);
  }
  EXPECT_EQ(pages, 41);
  // The first page is polled at once and after that each twentieth; the blank pages that were
  // skipped bring no polls of their own.
  EXPECT_EQ(polls_after, (std::vector<int>{0, 20, 40}));
}

}  // namespace
}  // namespace brenvo
