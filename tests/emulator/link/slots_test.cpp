// The slots: the first four programmers in enumeration order, an enumeration
// that stops early, closing twice, the slot-1 read error and the silent read,
// and handles that go stale when the slots are re-opened.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/link/device_link.h"
#include "core/link/identity.h"
#include "core/link/protocol.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

TEST(SlotsTest, FivePresentGiveFourSlotsInOrder) {
  emu::InProcessEmulator emulator(5);
  ProgrammerSlots slots;
  slots.transport = emulator.transport();
  EXPECT_EQ(OpenProgrammers(slots), 0);
  EXPECT_EQ(slots.count, 4);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_TRUE(slots.IsOpen(k));
    // Slots are numbered from 1 but stored from 0, so slot 3 is read at index 2 and its path ends
    // in "emu-03".
    EXPECT_EQ(slots.slots[static_cast<std::size_t>(k - 1)].Path(), "inproc/emu-0" + std::to_string(k));
  }
  CloseProgrammers(slots);
  CloseProgrammers(slots);  // harmless: only none handles left
  for (int k = 1; k <= 4; ++k) EXPECT_FALSE(slots.IsOpen(k));
}

TEST(SlotsTest, EnumerationStoppingAtTheThirdLeavesSlotsThreeAndFourNone) {
  emu::InProcessEmulator emulator(4);
  // The index counts from 0: programmers 0 and 1 open, the enumeration ends at index 2, and the
  // fourth one is not reached although it is present.
  emulator.FailEnumerationAt(2);
  ProgrammerSlots slots;
  slots.transport = emulator.transport();
  OpenProgrammers(slots);
  EXPECT_EQ(slots.count, 2);
  EXPECT_TRUE(slots.IsOpen(2));
  EXPECT_FALSE(slots.IsOpen(3));
  EXPECT_FALSE(slots.IsOpen(4));
}

TEST(SlotsTest, NoProgrammerLeavesAllSlotsNoneAndShowsNothing) {
  emu::InProcessEmulator emulator(0);
  RecordingNotifier notifier;
  Workbench wb;
  wb.programmers.transport = emulator.transport();
  wb.programmers.notifier = &notifier;
  EXPECT_EQ(OpenProgrammers(wb.programmers), 0);
  EXPECT_EQ(wb.programmers.count, 0);
  EXPECT_EQ(HandleDeviceChange(wb).pane_text, kNotConnectedText.en);
  EXPECT_EQ(wb.link.LinkState, 1);
  EXPECT_TRUE(notifier.messages.empty());
}

TEST(SlotsTest, ReadAfterUnplugFailsLoudOnSlotOneAndSilentElsewhere) {
  emu::InProcessEmulator emulator(2);
  RecordingNotifier notifier;
  Workbench wb;
  wb.programmers.transport = emulator.transport();
  wb.programmers.notifier = &notifier;
  OpenProgrammers(wb.programmers);
  // The handle is taken while slot 2 is still open, because the later read addresses the
  // programmer by handle and not by slot number.
  const ProgrammerHandle two = wb.programmers.HandleOf(2);
  emulator.Unplug(1);
  emulator.Unplug(2);
  std::array<std::uint8_t, 64> reply{};
  // Sending to the unplugged programmer returns 0 and adds no message: the exact comparison two
  // lines down finds the read error alone.
  EXPECT_EQ(SendCommand(wb.programmers, std::span<const std::uint8_t>(wb.command_block.data(), 5)), 0);
  EXPECT_EQ(ReadReply(wb.programmers, reply, kReplyTimeoutMs), -1);
  EXPECT_EQ(notifier.messages, std::vector<std::string>{Format("Read Error Code:(%d)!", ECONNRESET)});
  int error = 0;
  // A read by handle gives its cause through the last argument and leaves the notifier untouched,
  // so the message count stays at 1.
  EXPECT_EQ(ReadReplyFrom(wb.programmers, two, reply, kReplyTimeoutMs, &error), -1);
  EXPECT_EQ(error, ECONNRESET);
  EXPECT_EQ(notifier.messages.size(), 1u);
}

TEST(SlotsTest, HandleFromBeforeAReopenFailsInsteadOfReachingTheNewOpen) {
  emu::InProcessEmulator emulator(2);
  Workbench wb;
  wb.programmers.transport = emulator.transport();
  OpenProgrammers(wb.programmers);
  const ProgrammerHandle old = wb.programmers.HandleOf(2);
  // Opening again while the slots are open replaces their handles. The old handle must then send 0
  // blocks, while the handle now held for the same slot sends 1.
  OpenProgrammers(wb.programmers);
  std::array<std::uint8_t, 5> command{};
  EXPECT_EQ(SendCommandTo(wb.programmers, old, command), 0);
  EXPECT_EQ(SendCommandTo(wb.programmers, wb.programmers.HandleOf(2), command), 1);
}

TEST(SlotsTest, DeviceChangeReopensAndIdentifiesSlotOne) {
  emu::EmulatedIdentity identity_spec;
  // This firmware number is what makes the identification below answer with the reflash text and
  // leave LinkState at 3.
  identity_spec.fw_minor = 61;
  emu::InProcessEmulator emulator(2, identity_spec);
  Workbench wb;
  wb.programmers.transport = emulator.transport();
  OpenProgrammers(wb.programmers);
  // The watch has to exist before the unplug, so that the removal happens while it is listening.
  auto watch = wb.programmers.transport->Watch();
  ASSERT_NE(watch, nullptr);
  emulator.Unplug(2);  // the second programmer goes; slot 1 is still re-opened and re-identified
  const auto events = WaitForDeviceEvents(*watch, 1000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::kRemoval);
  const IdentifyOutcome out = HandleDeviceChange(wb);
  EXPECT_EQ(out.version_message, kReflashText.en);
  // The count falls from 2 to 1, which shows that the slots were enumerated again and not just
  // slot 1 identified.
  EXPECT_EQ(wb.programmers.count, 1);
  EXPECT_EQ(wb.link.LinkState, 3);
  EXPECT_EQ(wb.link.LinkEventSeen, 1);
}

}  // namespace
}  // namespace brenvo
