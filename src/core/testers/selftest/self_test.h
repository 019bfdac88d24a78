// The programmer's self-test: with an empty ZIF socket, every pin driver
// (VPP, VCC, GND) is switched on alone and its level must show on its pin;
// then VPP and VCC are shorted on purpose and the overcurrent protection must
// trip. The run reports through an OperationReporter: one log line per
// driver (the dialog's report list), a progress step after each, a verdict
// line at the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/link/protocol.h"
#include "core/operations/operation_reporter.h"

namespace brenvo {

struct Workbench;

// One driver: the latch, the pattern that switches it on and the socket pin
// (1-40) where its level must show. VPP and GND latches take a single set bit,
// VCC latches a single cleared bit (active low).
struct SelfTestDriver {
  std::uint8_t latch;
  std::uint8_t pattern;
  std::uint8_t pin;
};
std::span<const SelfTestDriver> VppDrivers();  // 16, latches 0-1
std::span<const SelfTestDriver> VccDrivers();  // 24, latches 2-4
std::span<const SelfTestDriver> GndDrivers();  // 24, latches 5-7

// The three commands and the measurement reply.
inline constexpr std::size_t kSelfTestPrepareSize = 10;
inline constexpr std::size_t kSelfTestSetSize = 32;
inline constexpr std::size_t kSelfTestMeasureSize = 18;
inline constexpr std::size_t kSelfTestReplySize = 47;
inline constexpr std::size_t kSelfTestPins = 40;

// SelfTestPrepare: byte 1 the mode, 0 for VPP, VCC and the overcurrent
// steps, 1 for the GND phase.
inline constexpr std::uint8_t kSelfTestModeDrive = 0;
inline constexpr std::uint8_t kSelfTestModeGround = 1;
std::size_t EncodeSelfTestPrepare(std::span<std::uint8_t> block, std::uint8_t mode);

// SelfTestSet: bytes 7-12 action, level selector, latch, pattern and the two
// extra parameters of the overcurrent steps.
inline constexpr std::uint8_t kSelfTestSwitchOne = 1;
inline constexpr std::uint8_t kSelfTestShort = 2;
inline constexpr std::uint8_t kSelfTestGroundCheck = 9;
struct SelfTestSetting {
  std::uint8_t action = kSelfTestSwitchOne;
  std::uint8_t selector = 0;
  std::uint8_t latch = 0;
  std::uint8_t pattern = 0;
  std::uint8_t extra1 = 0;
  std::uint8_t extra2 = 0;
};
std::size_t EncodeSelfTestSet(std::span<std::uint8_t> block, const SelfTestSetting& setting);
std::size_t EncodeSelfTestMeasure(std::span<std::uint8_t> block);

// SelfTestMeasure's reply: byte 1 the overcurrent protection, byte 7 + i the
// level sensed on pin i + 1.
struct SelfTestReading {
  bool overcurrent = false;
  std::array<std::uint8_t, kSelfTestPins> pins{};
  std::uint8_t Pin(int pin) const { return pins[static_cast<std::size_t>(pin - 1)]; }
};
// nullopt for a reply shorter than the 47 bytes the levels need.
std::optional<SelfTestReading> DecodeSelfTestReply(std::span<const std::uint8_t> reply);

// The two opening lines of the report (the second is empty in English).
std::vector<std::string> SelfTestOpeningLines(std::int32_t language_flag);

enum class SelfTestOutcome {
  kPassed,   // every line OK and both protections tripped
  kFailed,   // run to its end with one or more ERROR! lines
  kStopped,  // ended early: an overcurrent during a driver step, or the link
};

// The Test button: clears the report, then either the VPP heading (true: the
// worker may run) or, with no programmer in slot 1, the device-unavailable
// line and a beep (false).
bool BeginSelfTest(Workbench& wb, OperationReporter& reporter);

// The worker: the three driver phases, the ground check, the two protection
// tests and the verdict lines.
SelfTestOutcome RunSelfTest(ProgrammerChannel& ch, OperationReporter& reporter);

// The progress range of a run: one step per driver line, the ground check and
// the two protection lines.
inline constexpr std::uint32_t kSelfTestSteps = 67;

}  // namespace brenvo
