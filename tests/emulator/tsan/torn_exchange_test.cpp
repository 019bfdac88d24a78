// A worker exchanging on slot 2 while the user-interface thread re-opens every
// slot and re-identifies slot 1 never sees a torn exchange: each reply it gets
// is the reply to its own command, and a handle from before a re-open fails
// instead of reaching the new connection. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/common/atomic_file.h"
#include "core/link/identity.h"
#include "core/link/protocol.h"
#include "core/workbench.h"
#include "emu_process.h"

namespace brenvo {
namespace {

std::uint8_t Pattern(std::uint32_t at) { return static_cast<std::uint8_t>(at * 7 + (at >> 8)); }

TEST(TornExchangeTest, WorkerOnSlotTwoSurvivesReopens) {
  test::TempDir tmp;
  const auto dev = tmp.path() / "dev";
  const auto state = tmp.path() / "state";
  constexpr std::uint32_t kSize = 0x20000;
  std::vector<std::uint8_t> image(kSize);
  for (std::uint32_t i = 0; i < kSize; ++i) image[i] = Pattern(i);
  std::filesystem::create_directories(state / "2");
  ASSERT_EQ(WriteFileAtomically(state / "2" / "code.bin", image), 0);
  test::EmuProcess emu(dev, {"--programmers", "2", "--chip", "SST39SF010A", "--state", state.string()});
  ASSERT_TRUE(emu.running());

  SilentNotifier quiet;
  Workbench wb;
  wb.programmers.transport = MakeSocketTransport(dev.string());
  wb.programmers.notifier = &quiet;
  OpenProgrammers(wb.programmers);

  std::atomic<bool> done{false};
  std::atomic<int> good{0};
  std::atomic<int> failed{0};
  std::atomic<int> torn{0};
  SelectedChip chip;
  chip.protocol = 6;
  chip.code_size = kSize;
  std::thread worker([&] {
    CommandBlock command{};
    ReplyBlock reply{};
    ProgrammerHandle handle = wb.programmers.HandleOf(2);
    bool opened = false;
    std::uint32_t address = 0;
    while (!done) {
      if (!opened) {
        ProgrammerChannel ch(wb.programmers, handle, command, reply, kLanguageEnglish);
        opened = OpenChip(ch, chip, 0).result == kChipReady;
      }
      address = (address + 0x1F3) % (kSize - 64);
      ProgrammerChannel ch(wb.programmers, handle, command, reply, kLanguageEnglish);
      int n;
      {
        auto lock = ch.Lock();
        ch.Send(EncodeReadCode(ch.command(), address, 64));
        n = ch.Read(64, 2000);
      }
      if (n != 64) {
        ++failed;
        handle = wb.programmers.HandleOf(2);  // the slot was re-opened: take the new open
        opened = false;
        continue;
      }
      bool same = true;
      for (std::uint32_t i = 0; i < 64; ++i) same = same && reply[i] == Pattern(address + i);
      ++(same ? good : torn);
    }
  });

  for (int round = 0; round < 40; ++round) {
    const IdentifyOutcome out = HandleDeviceChange(wb);
    EXPECT_EQ(out.pane_text, "Hardware Interface Ver: Corvel V01.2.62");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int before = good;
  // It goes on working after the last re-open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (good < before + 10 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_GE(good, before + 10);
  done = true;
  worker.join();
  RecordProperty("exchanges", good.load());
  RecordProperty("failed_after_reopen", failed.load());
  EXPECT_EQ(torn, 0);
  EXPECT_GT(good, 0);
  CloseProgrammers(wb.programmers);
  EXPECT_EQ(emu.ProtocolReport(), "");
}

}  // namespace
}  // namespace brenvo
