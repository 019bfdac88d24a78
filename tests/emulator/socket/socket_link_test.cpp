// The link against a running brenvo-emu over real sockets: enumeration and
// slots, hot-plug events through inotify, failed reads after an unplug, the
// trace, state files across runs, and a clean exit on SIGTERM.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/link/identity.h"
#include "core/link/protocol.h"
#include "core/link/transport.h"
#include "core/operations/chip_id.h"
#include "core/workbench.h"
#include "emu_process.h"

namespace brenvo {
namespace {

using test::EmuProcess;
using test::TempDir;

using App = test::SocketApp;

TEST(SocketLinkTest, NoProgrammerLeavesEverySlotNone) {
  TempDir tmp;
  App app(tmp.path() / "missing");
  EXPECT_EQ(FindProgrammers(app.wb.programmers).status, Transport::kEnumOk);
  EXPECT_EQ(OpenProgrammers(app.wb.programmers), 0);
  for (int k = 1; k <= 4; ++k) EXPECT_FALSE(app.wb.programmers.IsOpen(k));
  EXPECT_EQ(IdentifyProgrammer(app.wb).pane_text, kNotConnectedText.en);
  EXPECT_TRUE(app.notifier.messages.empty());
}

TEST(SocketLinkTest, FiveProgrammersGiveFourIdentifiedSlots) {
  TempDir tmp;
  EmuProcess emu(tmp.path(), {"--programmers", "5", "--model", "danvik", "--firmware", "2.61"});
  ASSERT_TRUE(emu.running());
  App app(tmp.path());
  EXPECT_EQ(OpenProgrammers(app.wb.programmers), 0);
  EXPECT_EQ(app.wb.programmers.count, 4);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(app.wb.programmers.slots[static_cast<std::size_t>(k - 1)].Path(),
              (tmp.path() / ("emu-0" + std::to_string(k))).string());
    ProgrammerIdentity id;
    ASSERT_EQ(IdentifyProgrammerAt(app.wb.programmers, app.wb.programmers.HandleOf(k), id), 64);
    EXPECT_EQ(id.model, kModelDanvik);
    EXPECT_EQ(id.FirmwareVersion(), 573);
    EXPECT_EQ(std::string(id.serial.data()), Format("EMU%020d", k));
  }
  const IdentifyOutcome out = IdentifyProgrammer(app.wb);
  EXPECT_EQ(out.pane_text, "Hardware Interface Ver: Danvik V01.2.61");
  EXPECT_EQ(out.version_message, kReflashText.en);
  EXPECT_EQ(emu.ProtocolReport(), "");
}

TEST(SocketLinkTest, UnplugAndPlugReopenEverySlotWhileOtherFilesChangeNothing) {
  TempDir tmp;
  EmuProcess emu(tmp.path(), {"--programmers", "2"});
  App app(tmp.path());
  OpenProgrammers(app.wb.programmers);
  auto watch = app.wb.programmers.transport->Watch();
  ASSERT_NE(watch, nullptr);

  // Somebody else's files in the folder are not programmers.
  std::ofstream(tmp.path() / "notes.txt") << "x";
  std::filesystem::create_directory(tmp.path() / "sub");
  std::filesystem::remove(tmp.path() / "notes.txt");
  EXPECT_TRUE(WaitForDeviceEvents(*watch, 200).empty());
  EXPECT_EQ(app.wb.programmers.count, 2);

  const ProgrammerHandle old_one = app.wb.programmers.HandleOf(1);
  ASSERT_TRUE(emu.Ctl("2 unplug"));
  auto events = WaitForDeviceEvents(*watch, 5000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::kRemoval);
  EXPECT_EQ(events[0].name, "emu-02");
  IdentifyOutcome out = HandleDeviceChange(app.wb);
  EXPECT_EQ(app.wb.programmers.count, 1);
  EXPECT_EQ(out.pane_text, "Hardware Interface Ver: Corvel V01.2.62");
  EXPECT_EQ(app.wb.link.LinkState, 3);
  EXPECT_EQ(app.wb.link.LinkEventSeen, 1);
  // Slot 1 was re-opened too: a handle from before is stale.
  std::array<std::uint8_t, 5> identify{};
  EXPECT_EQ(SendCommandTo(app.wb.programmers, old_one, identify), 0);

  ASSERT_TRUE(emu.Ctl("2 plug"));
  events = WaitForDeviceEvents(*watch, 5000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::kArrival);
  HandleDeviceChange(app.wb);
  EXPECT_EQ(app.wb.programmers.count, 2);
  EXPECT_TRUE(app.wb.programmers.IsOpen(2));

  ASSERT_TRUE(emu.Ctl("1 unplug"));
  ASSERT_TRUE(emu.Ctl("2 unplug"));
  WaitForDeviceEvents(*watch, 5000);
  out = HandleDeviceChange(app.wb);
  EXPECT_EQ(out.pane_text, kNotConnectedText.en);
  EXPECT_EQ(app.wb.link.LinkState, 1);
  EXPECT_FALSE(emu.Ctl("3 unplug"));
  EXPECT_EQ(emu.ProtocolReport(), "");
}

TEST(SocketLinkTest, ReadAfterUnplugFailsWithTheErrorNumber) {
  TempDir tmp;
  EmuProcess emu(tmp.path(), {"--programmers", "2"});
  App app(tmp.path());
  OpenProgrammers(app.wb.programmers);
  const ProgrammerHandle two = app.wb.programmers.HandleOf(2);
  ASSERT_TRUE(emu.Ctl("1 unplug"));
  ASSERT_TRUE(emu.Ctl("2 unplug"));
  std::array<std::uint8_t, 64> reply{};
  SendCommand(app.wb.programmers, std::span<const std::uint8_t>(app.wb.command_block.data(), 5));
  EXPECT_EQ(ReadReply(app.wb.programmers, reply, 1000), -1);
  ASSERT_EQ(app.notifier.messages.size(), 1u);
  EXPECT_EQ(app.notifier.messages[0], Format("Read Error Code:(%d)!", ECONNRESET));
  int error = 0;
  EXPECT_EQ(ReadReplyFrom(app.wb.programmers, two, reply, 1000, &error), -1);
  EXPECT_NE(error, 0);
  EXPECT_EQ(app.notifier.messages.size(), 1u);
  EXPECT_EQ(emu.ProtocolReport(), "");
}

TEST(SocketLinkTest, SilentProgrammerTimesOut) {
  TempDir tmp;
  EmuProcess emu(tmp.path(), {});
  App app(tmp.path());
  OpenProgrammers(app.wb.programmers);
  ASSERT_TRUE(emu.Ctl("1 fault timeout=1"));
  ProgrammerIdentity id;
  int error = 0;
  std::array<std::uint8_t, 64> reply{};
  SendCommandTo(app.wb.programmers, app.wb.programmers.HandleOf(1), std::span<const std::uint8_t>(reply.data(), 5));
  EXPECT_EQ(ReadReplyFrom(app.wb.programmers, app.wb.programmers.HandleOf(1), reply, 100, &error), -1);
  EXPECT_EQ(error, ETIMEDOUT);
  EXPECT_EQ(IdentifyProgrammerAt(app.wb.programmers, app.wb.programmers.HandleOf(1), id), 64);
  EXPECT_EQ(emu.ProtocolReport(), "");
}

// The control verb drives faults and chips of a running emulator: overcurrent
// at open, a chip swapped for another, a programmer that disappears by itself.
TEST(SocketLinkTest, ControlVerbInjectsFaultsAndSwapsChips) {
  TempDir tmp;
  EmuProcess emu(tmp.path(), {"--chip", "SST39SF010A"});
  App app(tmp.path());
  OpenProgrammers(app.wb.programmers);
  auto watch = app.wb.programmers.transport->Watch();
  ProgrammerChannel ch = ProgrammerChannel::SlotOne(app.wb);
  SelectedChip chip;
  chip.protocol = 6;
  chip.chip_id = 0xB5BF;
  chip.id_length = 2;

  ASSERT_TRUE(emu.Ctl("1 fault overcurrent"));
  EXPECT_EQ(OpenChip(ch, chip, 0).result, kChipOvercurrent);
  ASSERT_TRUE(emu.Ctl("1 clear"));
  EXPECT_EQ(OpenChip(ch, chip, 0).result, kChipReady);
  EXPECT_FALSE(emu.Ctl("1 fault melt"));

  auto chip_id = [&] {
    ch.Send(EncodeReadChipId(ch.command()));
    EXPECT_EQ(ch.Read(kChipIdReplySize, kReplyTimeoutMs), 32);
    return EvaluateChipId(std::span<const std::uint8_t>(ch.reply().data(), 32), chip, 9, 0);
  };
  EXPECT_TRUE(chip_id().match);
  ASSERT_TRUE(emu.Ctl("1 insert ATMEGA8"));  // the wrong chip in the socket
  const ChipIdVerdict wrong = chip_id();
  EXPECT_FALSE(wrong.match);
  EXPECT_EQ(wrong.log.at(2), "Checked ID is:0x 1E 93 ");

  ASSERT_TRUE(emu.Ctl("1 fault vanish=2"));
  ch.Send(EncodeQueryStatus(ch.command()));
  EXPECT_EQ(ch.Read(kStatusReplySize, 1000), 32);
  ch.Send(EncodeQueryStatus(ch.command()));  // its second transfer is its last
  EXPECT_EQ(ch.Read(kStatusReplySize, 1000), -1);
  const auto events = WaitForDeviceEvents(*watch, 5000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::kRemoval);
  EXPECT_EQ(emu.ProtocolReport(), "");
}

TEST(SocketLinkTest, TraceAndStateFilesShowWhatCrossedTheLink) {
  TempDir tmp;
  const auto dev = tmp.path() / "dev";
  const auto state = tmp.path() / "state";
  const auto trace = tmp.path() / "trace.txt";
  SelectedChip chip;
  {
    EmuProcess emu(dev, {"--chip", "SST39SF010A", "--state", state.string(), "--trace", trace.string(),
                         "--latency-us", "200"});
    App app(dev);
    OpenProgrammers(app.wb.programmers);
    chip.code_size = 0x20000;
    chip.protocol = 6;
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(app.wb);
    ASSERT_EQ(OpenChip(ch, chip, 0).result, kChipReady);
    const std::vector<std::uint8_t> bytes = {0xDE, 0xAD};
    ch.Send(EncodeWriteCode(ch.command(), 0x100, bytes));
    CloseTransaction(ch);
    // The exchange after the close proves the close (and its save) was handled.
    EXPECT_EQ(IdentifyProgrammerAt(app.wb.programmers, app.wb.programmers.HandleOf(1), app.wb.identity), 64);
    std::ifstream code(state / "1" / "code.bin", std::ios::binary);
    code.seekg(0x100);
    EXPECT_EQ(code.get(), 0xDE);
    EXPECT_EQ(code.get(), 0xAD);
    EXPECT_EQ(emu.Stop(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(dev / "emu-01"));  // removed on exit
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(" 1 -> 48 03 06 00 00 00 00 00 00 00 00 00 00 00 00 02 00"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find(" 1 <- 32 00 00"), std::string::npos);
  EXPECT_NE(text.str().find(" 1 -> 9 20 00 02 00 00 01 00 DE AD"), std::string::npos);

  // A second run starts with what the first one left.
  EmuProcess again(dev, {"--chip", "SST39SF010A", "--state", state.string()});
  App app(dev);
  OpenProgrammers(app.wb.programmers);
  ProgrammerChannel ch = ProgrammerChannel::SlotOne(app.wb);
  ASSERT_EQ(OpenChip(ch, chip, 0).result, kChipReady);
  ch.Send(EncodeReadCode(ch.command(), 0x100, 2));
  ASSERT_EQ(ch.Read(2, kReplyTimeoutMs), 2);
  EXPECT_EQ(ch.reply()[0], 0xDE);
  EXPECT_EQ(ch.reply()[1], 0xAD);
  CloseTransaction(ch);
  EXPECT_EQ(again.ProtocolReport(), "");
}

// A command the firmware would refuse gets no reply, is marked in the trace
// and counted in `ctl N stats`, which is how every test proves the
// application spoke the protocol exactly.
TEST(SocketLinkTest, RefusedCommandsAreCountedAndMarkedInTheTrace) {
  TempDir tmp;
  const auto trace = tmp.path() / "trace.txt";
  EmuProcess emu(tmp.path() / "dev", {"--chip", "AT28C256", "--trace", trace.string()});
  App app(tmp.path() / "dev");
  OpenProgrammers(app.wb.programmers);
  ProgrammerChannel ch = ProgrammerChannel::SlotOne(app.wb);
  EXPECT_EQ(emu.CtlOutput("1 stats"), "ok\ntransfers: 0\nviolations: 0\n");
  ch.Send(EncodeReadCode(ch.command(), 0, 64));  // no transaction is open
  EXPECT_EQ(ch.Read(64, 200), -1);
  EXPECT_EQ(emu.CtlOutput("1 stats"),
            "ok\ntransfers: 1\nviolations: 1\nviolation: 0x21 ReadCode: sent before the chip was opened (no "
            "OpenTransaction)\n");
  EXPECT_NE(emu.ProtocolReport().find("violations: 1"), std::string::npos);
  EXPECT_EQ(emu.Stop(), 0);
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(" 1 -> 18 21 00 40 00"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find(" 1 !! violation: 0x21 ReadCode: sent before the chip was opened"),
            std::string::npos);
  EXPECT_EQ(text.str().find(" 1 <- "), std::string::npos);
}

}  // namespace
}  // namespace brenvo
