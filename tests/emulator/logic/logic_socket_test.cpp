// The emulator's logic socket: the pin drivers stay off until told a level,
// a chip output driven against the programmer trips the overcurrent
// protection, a reversed chip trips it at power-up, and the faults parse.
#include <gtest/gtest.h>

#include <vector>

#include "../support/emulated_bench.h"
#include "core/link/protocol.h"
#include "core/testers/logic/logic_protocol.h"
#include "emulator/emulated_programmer.h"

namespace brenvo {
namespace {

std::vector<std::uint8_t> Command(std::uint8_t code, std::size_t size, const std::vector<int>& ones = {}) {
  std::vector<std::uint8_t> c(size, 0);
  c[0] = code;
  for (int k : ones) c[6 + static_cast<std::size_t>(k)] = 1;
  return c;
}

bool Overcurrent(emu::EmulatedProgrammer& p) {
  const auto r = p.Handle(Command(op::kQueryStatus, 5));
  return r.reply && (*r.reply)[9] != 0;
}

// An emulated programmer with `chip` powered for the logic test, its
// LogicSetup driving `driven` (every other position sensed).
emu::EmulatedProgrammer Powered(const char* chip, const std::vector<int>& driven, bool reversed = false) {
  emu::EmulatedProgrammer p;
  p.Insert(testing::ChipNamed(chip), reversed);
  p.Handle(Command(op::kOpenTransaction, 48));
  std::vector<int> sensed;
  for (int k = 1; k <= 32; ++k) {
    if (std::find(driven.begin(), driven.end(), k) == driven.end()) sensed.push_back(k);
  }
  p.Handle(Command(kLogicSetup, 64, sensed));
  p.Handle(Command(kLogicStart, 4));
  return p;
}

TEST(LogicSocket, ATransceiverDrivingAgainstTheProgrammerTripsTheProtection) {
  const std::vector<int> inputs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 23};  // DIR, A1-A8, G
  // Powered up with the drivers still off: nothing fights.
  auto p = Powered("74245", inputs);
  EXPECT_FALSE(Overcurrent(p));
  // DIR high sends A to B: fine.
  p.Handle(Command(kLogicDrive, 64, {1}));
  EXPECT_FALSE(Overcurrent(p));
  // DIR low turns the A side into outputs the programmer is driving.
  p.Handle(Command(kLogicDrive, 64, {}));
  EXPECT_TRUE(Overcurrent(p));
  // A new transaction starts with the protection reset.
  p.Handle(Command(op::kCloseTransaction, 4));
  p.Handle(Command(op::kOpenTransaction, 48));
  EXPECT_FALSE(Overcurrent(p));
}

TEST(LogicSocket, ReversedChipTripsAtPowerUpAndNotBefore) {
  emu::EmulatedProgrammer p;
  p.Insert(testing::ChipNamed("7400"), true);
  p.Handle(Command(op::kOpenTransaction, 48));
  EXPECT_FALSE(Overcurrent(p));
  p.Handle(Command(kLogicStart, 4));
  EXPECT_TRUE(Overcurrent(p));
}

TEST(LogicSocket, SampleReadsDrivenInputsBackAndOutputsFromTheChip) {
  auto p = Powered("7404", {1, 3, 5, 19, 21, 23});
  p.Handle(Command(kLogicDrive, 64, {1, 19}));
  const auto r = p.Handle(Command(kLogicSample, 10));
  ASSERT_TRUE(r.reply);
  ASSERT_EQ(r.reply->size(), 64u);
  const auto level = [&](int k) { return (*r.reply)[6 + static_cast<std::size_t>(k)]; };
  EXPECT_EQ(level(1), 1);   // 1A as driven
  EXPECT_EQ(level(2), 0);   // 1Y = not 1A
  EXPECT_EQ(level(4), 1);   // 2Y = not 2A (low)
  EXPECT_EQ(level(18), 0);  // 4Y = not 4A (position 19, high)
  EXPECT_EQ(level(7), 0);   // GND
  EXPECT_EQ(level(24), 1);  // VCC
  EXPECT_EQ(level(10), 1);  // an empty hole reads the pull-up
}

TEST(LogicSocket, FaultArguments) {
  emu::EmulatedProgrammer p;
  std::string error;
  EXPECT_TRUE(p.ApplyFault("logic-stuck=24/0", &error));
  EXPECT_TRUE(p.ApplyFault("logic-dead", &error));
  for (const char* bad :
       {"logic-stuck=25/1", "logic-stuck=3", "logic-stuck=3/2", "logic-stuck=x/1", "logic-dead=1"}) {
    EXPECT_FALSE(p.ApplyFault(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace brenvo
