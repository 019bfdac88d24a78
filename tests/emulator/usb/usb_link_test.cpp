// The USB link through the real libusb against faked USB devices: slots take
// USB programmers first in bus order and then the emulator's, a programmer is
// identified and programs, reads and verifies a chip over bulk transfers, a
// missing reply times out, an unplug during a read fails that read at once,
// and hot-plug reports only programmers.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "../../core/operations/recording_reporter.h"
#include "../support/emulated_bench.h"
#include "core/buffers/buffers.h"
#include "core/link/device_link.h"
#include "core/link/identity.h"
#include "core/link/usb_transport.h"
#include "core/operations/chip_operations.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"
#include "fake_usb_bed.h"

namespace brenvo {
namespace {

[[maybe_unused]] const bool reexec = testing::ReexecWithPreload();

using testing::FakeUsbBed;
using testing::UsbDeviceDescription;

std::string PathOf(const std::shared_ptr<Transport>& t, std::size_t index) {
  std::vector<std::string> paths;
  t->Enumerate(paths, 8);
  return paths.at(index);
}

// Declared in set-up order and torn down in reverse: the bed and its devices
// exist before libusb starts (inside the transport), and libusb ends first.
class UsbLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::UsbBedProblem(); !why.empty()) GTEST_SKIP() << why;
    bed = std::make_unique<FakeUsbBed>();
  }
  void TearDown() override {
    if (wb) CloseProgrammers(wb->programmers);
    wb.reset();
    socket_emulator.reset();
    bed.reset();
    if (usb_emulator) {
      EXPECT_EQ(usb_emulator->Violations(), 0u) << usb_emulator->ViolationReport();
    }
  }

  // `count` USB programmers on ports 1.. backed by emulated programmers with
  // serials USB-1, USB-2 ..., plugged in from the last port to the first.
  void PlugProgrammers(int count, std::optional<SelectedChip> chip = std::nullopt) {
    usb_emulator = std::make_unique<emu::InProcessEmulator>(count, emu::EmulatedIdentity{}, chip);
    for (int k = count; k >= 1; --k) {
      usb_emulator->With(
          k, [k](emu::EmulatedProgrammer& p) { p.identity().serial = "USB-" + std::to_string(k); });
      bed->Plug({.port = k}, usb_emulator->transport(),
                PathOf(usb_emulator->transport(), static_cast<std::size_t>(k - 1)));
    }
  }

  void StartLink(std::shared_ptr<Transport> sockets = nullptr) {
    wb = std::make_unique<Workbench>();
    auto usb = MakeUsbTransport(DefaultUsbIds());
    wb->programmers.transport = sockets ? MakeJoinedTransport(usb, sockets) : usb;
    wb->programmers.notifier = &notifier;
    OpenProgrammers(wb->programmers);
  }

  std::unique_ptr<FakeUsbBed> bed;
  std::unique_ptr<emu::InProcessEmulator> usb_emulator;
  std::unique_ptr<emu::InProcessEmulator> socket_emulator;  // stands for the device directory
  RecordingNotifier notifier;
  std::unique_ptr<Workbench> wb;
};

TEST_F(UsbLink, SlotsTakeUsbProgrammersInBusOrderThenTheEmulatorsAndIdentifyThem) {
  // Five programmers (three on USB, two emulated) and a USB stick: four slots.
  PlugProgrammers(3);
  bed->Plug({.port = 5, .vendor = 0x0781, .product = 0x5567});  // a USB stick
  socket_emulator = std::make_unique<emu::InProcessEmulator>(2);
  socket_emulator->With(1, [](emu::EmulatedProgrammer& p) { p.identity().serial = "SOCKET-1"; });
  StartLink(socket_emulator->transport());

  ASSERT_EQ(wb->programmers.count, 4);
  EXPECT_EQ(wb->programmers.slots[0].Path(), "usb:1-1");
  EXPECT_EQ(wb->programmers.slots[1].Path(), "usb:1-2");
  EXPECT_EQ(wb->programmers.slots[2].Path(), "usb:1-3");
  EXPECT_EQ(wb->programmers.slots[3].Path(), PathOf(socket_emulator->transport(), 0));
  const char* serials[] = {"USB-1", "USB-2", "USB-3", "SOCKET-1"};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(wb->programmers.IsOpen(k));
    ProgrammerIdentity id;
    ASSERT_EQ(IdentifyProgrammerAt(wb->programmers, wb->programmers.HandleOf(k), id), 64);
    EXPECT_EQ(id.FirmwareVersion(), RequiredFirmwareVersion);
    EXPECT_STREQ(id.serial.data(), serials[k - 1]);
  }
  EXPECT_EQ(IdentifyProgrammer(*wb).pane_text.find("Error"), std::string::npos);
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(UsbLink, ProgramsReadsBackAndVerifiesAChip) {
  const SelectedChip chip = testing::ChipNamed("AT28C256");
  PlugProgrammers(1, chip);
  StartLink();
  IdentifyProgrammer(*wb);
  SelectChip(*wb, chip);

  std::mt19937 rng(7);
  std::span<std::uint8_t> code(wb->buffers.CodeBuffer.data(), wb->chip.code_size);
  for (auto& b : code) b = static_cast<std::uint8_t>(rng());
  ShowBufferSum(wb->buffers, wb->chip);
  const std::vector<std::uint8_t> image(code.begin(), code.end());

  const auto run = [&](OperationCode op) {
    OperationRequest req;
    req.code = op;
    req.areas = DefaultAreas(op, wb->chip);
    req.options.erase_before = (wb->chip.flags & chip_flags::kErasable) != 0;
    req.options.check_id = wb->chip.id_length > 0;
    SetWholeRange(wb->chip, req.options);
    testing::RecordingReporter reporter;
    OperationState state;
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(*wb);
    if (StartOperation(*wb, ch, req, reporter, state)) RunOperationWorker(*wb, ch, req, reporter, state);
    EXPECT_FALSE(state.StopFlag) << reporter.status;
  };
  run(OperationCode::kProgram);
  EXPECT_EQ(usb_emulator->With(1, [](emu::EmulatedProgrammer& p) { return p.area(emu::Area::kCode); }),
            image);

  std::fill(code.begin(), code.end(), 0);
  run(OperationCode::kRead);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), image.begin()));
  run(OperationCode::kVerify);
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(UsbLink, AMissingReplyTimesOutAndTheLinkStillWorks) {
  PlugProgrammers(1);
  StartLink();
  std::array<std::uint8_t, 64> reply{};
  int error = 0;
  EXPECT_EQ(ReadReplyFrom(wb->programmers, wb->programmers.HandleOf(1), reply, 50, &error), -1);
  EXPECT_EQ(error, ETIMEDOUT);
  ProgrammerIdentity id;
  EXPECT_EQ(IdentifyProgrammerAt(wb->programmers, wb->programmers.HandleOf(1), id), 64);
  EXPECT_STREQ(id.serial.data(), "USB-1");
}

TEST_F(UsbLink, UnplugDuringAReadFailsItAsNoDeviceAndTheRemovalEmptiesTheSlot) {
  PlugProgrammers(1);
  StartLink();
  auto watch = wb->programmers.transport->Watch();
  ASSERT_NE(watch, nullptr);
  const ProgrammerHandle handle = wb->programmers.HandleOf(1);

  // Nothing was asked, so the read waits for its whole (long) time-out unless
  // the unplug ends it.
  auto read = std::async(std::launch::async, [&] {
    std::array<std::uint8_t, 64> reply{};
    int error = 0;
    const int n = ReadReplyFrom(wb->programmers, handle, reply, kReplyTimeoutMs, &error);
    return std::pair{n, error};
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  bed->Unplug(1);
  ASSERT_EQ(read.wait_for(std::chrono::seconds(4)), std::future_status::ready)
      << "the read hangs after the unplug";
  const auto [n, error] = read.get();
  EXPECT_EQ(n, -1);
  EXPECT_EQ(error, ENODEV);

  // Slot 1's own read tells the user, with the error number.
  std::array<std::uint8_t, 64> reply{};
  EXPECT_EQ(ReadReply(wb->programmers, reply, 50), -1);
  ASSERT_EQ(notifier.messages.size(), 1u);
  EXPECT_EQ(notifier.messages[0], ReadErrorMessage(ENODEV, wb->LanguageFlag));

  const auto events = WaitForDeviceEvents(*watch, 3000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::kRemoval);
  EXPECT_EQ(events[0].name, "usb:1-1");
  const IdentifyOutcome outcome = HandleDeviceChange(*wb);
  EXPECT_FALSE(wb->programmers.IsOpen(1));
  EXPECT_EQ(wb->link.LinkState, 1);
  EXPECT_EQ(outcome.pane_text, Pick(kNotConnectedText, wb->LanguageFlag));
}

TEST_F(UsbLink, HotPlugReportsProgrammersAndIgnoresOtherDevices) {
  StartLink();
  EXPECT_EQ(wb->programmers.count, 0);
  auto watch = wb->programmers.transport->Watch();
  ASSERT_NE(watch, nullptr);

  bed->Plug({.port = 4, .vendor = 0x0781, .product = 0x5567});  // a USB stick
  EXPECT_TRUE(WaitForDeviceEvents(*watch, 300).empty());

  PlugProgrammers(1);
  auto events = WaitForDeviceEvents(*watch, 3000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::kArrival);
  EXPECT_EQ(events[0].name, "usb:1-1");
  HandleDeviceChange(*wb);
  ASSERT_TRUE(wb->programmers.IsOpen(1));
  EXPECT_STREQ(wb->identity.serial.data(), "USB-1");
  EXPECT_EQ(wb->link.LinkState, 3);

  bed->Unplug(4);
  EXPECT_TRUE(WaitForDeviceEvents(*watch, 300).empty());
  bed->Unplug(1);
  events = WaitForDeviceEvents(*watch, 3000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DeviceEvent::Kind::kRemoval);
}

}  // namespace
}  // namespace brenvo
