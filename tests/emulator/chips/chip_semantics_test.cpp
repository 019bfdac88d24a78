// The emulated chips behave like their families when driven through the link
// and the protocol: flash and EPROM only clear bits, EPROMs ignore erase,
// EEPROMs honour software data protection, fuse-map rows round-trip in the
// row form, chip IDs come in each reply format, faults show where the
// application looks for them, and the chip contents survive in state files.
#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "core/link/protocol.h"
#include "core/operations/chip_id.h"
#include "core/workbench.h"
#include "emulator/chip_source.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

SelectedChip Chip(const char* name) {
  auto chip = emu::FindChip(name, nullptr);
  EXPECT_TRUE(chip.has_value()) << name;
  return chip.value_or(SelectedChip{});
}

// One emulated programmer holding `chip`, opened as slot 1.
struct Socket {
  explicit Socket(const SelectedChip& c) : chip(c), emulator(1, {}, c) {
    wb.programmers.transport = emulator.transport();
    wb.programmers.notifier = &notifier;
    wb.chip = c;
    OpenProgrammers(wb.programmers);
    ch = std::make_unique<ProgrammerChannel>(ProgrammerChannel::SlotOne(wb));
  }
  ~Socket() { EXPECT_EQ(emulator.Violations(), 0u) << emulator.ViolationReport(); }
  StepResult Open() { return OpenChip(*ch, chip, 0); }
  void Send(std::size_t n) { ch->Send(n); }
  std::vector<std::uint8_t> Read(std::size_t n) {
    const int got = ch->Read(n, kReplyTimeoutMs);
    return got < 0 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(ch->reply().begin(), ch->reply().begin() + got);
  }
  void WriteCode(std::uint32_t address, std::vector<std::uint8_t> bytes) { Send(EncodeWriteCode(ch->command(), address, bytes)); }
  std::vector<std::uint8_t> ReadCode(std::uint32_t address, std::uint16_t n) {
    Send(EncodeReadCode(ch->command(), address, n));
    return Read(n);
  }
  void Erase() {
    Send(EncodeEraseChip(ch->command(), 1));
    EXPECT_EQ(Read(32).size(), 32u);
  }

  SelectedChip chip;
  emu::InProcessEmulator emulator;
  RecordingNotifier notifier;
  Workbench wb;
  std::unique_ptr<ProgrammerChannel> ch;
};

TEST(ChipSemanticsTest, FlashOnlyClearsBitsAndReportsTheFailedWrite) {
  Socket s(Chip("SST39SF010A"));
  ASSERT_EQ(s.Open().result, kChipReady);
  s.WriteCode(0x1234, {0x5A});
  EXPECT_TRUE(PollStatus(*s.ch, s.chip).proceed);
  s.WriteCode(0x1234, {0xFF});  // 0 bits cannot come back without an erase
  const PollResult poll = PollStatus(*s.ch, s.chip);
  EXPECT_FALSE(poll.proceed);
  EXPECT_EQ(poll.message, "ERROR!  Address:0x001234   Buffer Data:0xFF   Verify:0x5A");
  EXPECT_EQ(s.ReadCode(0x1234, 1), std::vector<std::uint8_t>{0x5A});
  s.Erase();
  EXPECT_EQ(s.ReadCode(0x1234, 1), std::vector<std::uint8_t>{0xFF});
}

TEST(ChipSemanticsTest, EpromIgnoresEraseAndEepromHonoursDataProtection) {
  Socket eprom(Chip("AT27C256R"));
  eprom.Open();
  eprom.WriteCode(0x10, {0x00, 0x0F});
  eprom.Erase();
  EXPECT_EQ(eprom.ReadCode(0x10, 2), (std::vector<std::uint8_t>{0x00, 0x0F}));

  Socket eeprom(Chip("AT28C256"));
  eeprom.Open();
  eeprom.WriteCode(0, {0x00});
  eeprom.WriteCode(0, {0xA5});  // byte writes replace the contents
  EXPECT_EQ(eeprom.ReadCode(0, 1), std::vector<std::uint8_t>{0xA5});
  eeprom.Send(EncodeProtectionOn(eeprom.ch->command()));
  eeprom.WriteCode(0, {0x11});
  EXPECT_EQ(eeprom.ReadCode(0, 1), std::vector<std::uint8_t>{0xA5});
  EXPECT_FALSE(PollStatus(*eeprom.ch, eeprom.chip).proceed);
  eeprom.Send(EncodeProtectionOff(eeprom.ch->command()));
  eeprom.WriteCode(0, {0x11});
  EXPECT_EQ(eeprom.ReadCode(0, 1), std::vector<std::uint8_t>{0x11});
}

TEST(ChipSemanticsTest, WordChipsAddressByWordAndReportSixteenBitValues) {
  Socket s(Chip("PIC16F628A"));
  s.Open();
  s.WriteCode(0x100, {0x34, 0x12});  // word 0x100 is byte 0x200
  s.emulator.With(1, [](emu::EmulatedProgrammer& p) { EXPECT_EQ(p.area(emu::Area::kCode)[0x200], 0x34); });
  s.WriteCode(0x100, {0xFF, 0x3F});
  EXPECT_EQ(PollStatus(*s.ch, s.chip).message, "ERROR!  Address:0x000100   Buffer Data:0x3FFF   Verify:0x1234");
  // The data area is reached at its transfer address (offset by param_c when the chip says so).
  s.Send(EncodeWriteData(s.ch->command(), DataAddress(s.chip, 4), std::vector<std::uint8_t>{0x77}));
  s.emulator.With(1, [](emu::EmulatedProgrammer& p) { EXPECT_EQ(p.area(emu::Area::kData)[4], 0x77); });
}

TEST(ChipSemanticsTest, FuseMapRowsRoundTripInTheRowForm) {
  for (const char* name : {"GAL16V8D", "GAL22V10D"}) {
    SCOPED_TRACE(name);
    Socket s(Chip(name));
    s.Open();
    const PldRowRecord* rec = PldRowTable(s.chip.variant);
    ASSERT_NE(rec, nullptr);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rec->row_fuses));
    for (std::size_t b = 0; b < row.size(); ++b) row[b] = (b % 3 == 0) ? 0 : 1;
    s.Send(EncodeWriteRow(s.ch->command(), 5, row, false));
    s.Send(EncodeReadRow(s.ch->command(), static_cast<std::uint16_t>(row.size()), 5, false));
    EXPECT_EQ(UnpackRowBits(s.Read(kRowReplySize), row.size()), row);
    // The architecture row lands on its listed fuses.
    std::vector<std::uint8_t> arch(rec->arch_fuses.size(), 1);
    arch[1] = 0;
    s.Send(EncodeWriteRow(s.ch->command(), static_cast<std::uint8_t>(rec->arch_row), arch, true));
    s.emulator.With(1, [&](emu::EmulatedProgrammer& p) {
      const auto& code = p.area(emu::Area::kCode);
      EXPECT_EQ(code[static_cast<std::size_t>(rec->arch_fuses[1])], 0);
      EXPECT_EQ(code[static_cast<std::size_t>(5 + 3 * rec->stride)], 0);  // bit 3 of row 5
      EXPECT_EQ(code[static_cast<std::size_t>(5 + 1 * rec->stride)], 1);
    });
    s.Send(EncodeReadRow(s.ch->command(), static_cast<std::uint16_t>(arch.size()), static_cast<std::uint8_t>(rec->arch_row), true));
    EXPECT_EQ(UnpackRowBits(s.Read(kRowReplySize), arch.size()), arch);
  }
}

TEST(ChipSemanticsTest, ChipIdRepliesMatchTheTrueChipInEveryFormat) {
  for (const char* name : {"SST39SF010A", "PIC16F628A", "PIC18F452", "PIC18F45J10", "ATMEGA8"}) {
    SCOPED_TRACE(name);
    Socket s(Chip(name));
    s.Open();
    s.Send(EncodeReadChipId(s.ch->command()));
    const auto reply = s.Read(kChipIdReplySize);
    EXPECT_TRUE(EvaluateChipId(reply, s.chip, 9, 0).match);
    SelectedChip wrong = s.chip;
    wrong.chip_id ^= 0x00010100;  // a different part of the same family
    EXPECT_FALSE(EvaluateChipId(reply, wrong, 9, 0).match);
  }
}

TEST(ChipSemanticsTest, FaultsShowWhereTheApplicationLooks) {
  Socket s(Chip("SST39SF010A"));
  auto fault = [&](const char* what) {
    s.emulator.With(1, [&](emu::EmulatedProgrammer& p) { EXPECT_TRUE(p.ApplyFault(what, nullptr)) << what; });
  };
  fault("overcurrent");
  StepResult open = s.Open();
  EXPECT_EQ(open.result, kChipOvercurrent);
  EXPECT_EQ(open.message, kOvercurrentText.en);
  EXPECT_TRUE(open.beep);
  s.emulator.With(1, [](emu::EmulatedProgrammer& p) { p.ClearFaults(); });

  ASSERT_EQ(s.Open().result, kChipReady);
  fault("overcurrent-transfer=2");
  s.WriteCode(0, {0x00});
  s.WriteCode(1, {0x00});
  EXPECT_EQ(PollStatus(*s.ch, s.chip).message, kOvercurrentText.en);
  EXPECT_EQ(ReopenChip(*s.ch, s.chip, 0).result, kChipOvercurrent);
  EXPECT_EQ(s.Open().result, kChipReady);  // the trip ends with the transaction

  fault("verify-fail=0x40");
  s.WriteCode(0x40, {0x12});
  EXPECT_EQ(PollStatus(*s.ch, s.chip).message, "ERROR!  Address:0x000040   Buffer Data:0x12   Verify:0xFF");

  s.emulator.With(1, [](emu::EmulatedProgrammer& p) { p.ClearFaults(); });
  s.Open();
  fault("stuck=0x80/0x81");
  EXPECT_EQ(s.ReadCode(0x80, 1), std::vector<std::uint8_t>{0x7E});

  fault("timeout=1");
  EXPECT_TRUE(s.ReadCode(0, 4).empty());
  EXPECT_EQ(s.notifier.messages.back(), Format("Read Error Code:(%d)!", ETIMEDOUT));
  EXPECT_EQ(s.ReadCode(0, 4).size(), 4u);

  fault("vanish=2");
  s.WriteCode(0, {0x00});
  EXPECT_EQ(s.ReadCode(0, 4).size(), 0u);  // gone after its second transfer
  EXPECT_EQ(PollStatus(*s.ch, s.chip).message, kDeviceNotAvailableText.en);

  std::string error;
  s.emulator.With(1, [&](emu::EmulatedProgrammer& p) { EXPECT_FALSE(p.ApplyFault("stuck=zz", &error)); });
  EXPECT_NE(error.find("needs a number"), std::string::npos);
}

TEST(ChipSemanticsTest, StateFilesKeepTheChipBetweenRuns) {
  const auto dir = std::filesystem::temp_directory_path() / ("brenvo-state-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const SelectedChip chip = Chip("ATMEGA8");
  {
    emu::EmulatedProgrammer p({}, chip);
    std::array<std::uint8_t, kBlockSize> open{};
    p.Handle(std::span(open).first(EncodeOpenTransaction(open, chip, 0)));
    std::vector<std::uint8_t> write = {op::kWriteCode, 0, 2, 0, 0x10, 0, 0, 0x12, 0x34};
    p.Handle(write);
    std::vector<std::uint8_t> lock = {op::kWriteLock, 0, 0, 0, 0, 0, 0, 0xFC, 0xFF, 0xFF};
    p.Handle(lock);
    EXPECT_EQ(p.violations(), 0u);
    ASSERT_TRUE(p.SaveState(dir, nullptr));
  }
  for (const char* file : {"code.bin", "data.bin", "extra.bin", "config.bin", "userid.bin", "lock.bin"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
  }
  EXPECT_EQ(std::filesystem::file_size(dir / "code.bin"), chip.code_size);
  // Files prepared with ordinary tools are taken as they are, short ones padded as erased.
  { std::ofstream(dir / "data.bin", std::ios::binary) << "AB"; }
  emu::EmulatedProgrammer q({}, chip);
  ASSERT_TRUE(q.LoadState(dir, nullptr));
  EXPECT_EQ(q.area(emu::Area::kCode)[0x10], 0x12);
  EXPECT_EQ(q.area(emu::Area::kCode)[0x11], 0x34);
  EXPECT_EQ(q.area(emu::Area::kLock)[0], 0xFC);
  EXPECT_EQ(q.area(emu::Area::kData)[1], 'B');
  EXPECT_EQ(q.area(emu::Area::kData)[2], 0xFF);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

// The emulator takes its chips from the catalogue by name; a name nobody
// knows is refused with a reason.
TEST(ChipSourceTest, CatalogueNamesResolveAndUnknownNamesExplain) {
  std::string error;
  const auto chip = emu::FindChip("at27c256r", &error);
  ASSERT_TRUE(chip.has_value()) << error;
  EXPECT_EQ(chip->Name(), "AT27C256R");
  EXPECT_EQ(chip->code_size, 0x8000u);
  EXPECT_EQ(emu::MemoryKindOf(chip->protocol), emu::MemoryKind::kEprom);
  EXPECT_FALSE(emu::FindChip("NO-SUCH-CHIP-42", &error).has_value());
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace brenvo
