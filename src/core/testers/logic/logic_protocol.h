// The logic-IC tester's side of the programmer protocol: the 24-position pin
// model, the pin-preparation table and the four logic commands (LogicSetup,
// LogicStart, LogicDrive, LogicSample). The byte of position k sits at offset
// 6 + k in every logic block and in the sample reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/catalogue/selected_chip.h"
#include "core/link/protocol.h"

namespace brenvo {

inline constexpr int kLogicPositions = 24;       // positions of the 24-pin footprint
inline constexpr int kLogicSetupPositions = 32;  // bytes of LogicSetup (positions above 24 stay sensed)
inline constexpr std::size_t kLogicLevelOffset = 6;

inline constexpr std::uint8_t kLogicSetup = op::kLogicVectors;  // 0x50
inline constexpr std::uint8_t kLogicStart = op::kLogicRun;      // 0x51
inline constexpr std::uint8_t kLogicDrive = op::kLogicPins;     // 0x52
inline constexpr std::uint8_t kLogicSample = op::kLogicRead;    // 0x53

inline constexpr std::size_t kLogicSetupSize = 64;
inline constexpr std::size_t kLogicStartSize = 4;
inline constexpr std::size_t kLogicDriveSize = 64;
inline constexpr std::size_t kLogicSampleSize = 10;
inline constexpr std::size_t kLogicSampleReplySize = 64;
inline constexpr std::uint32_t kLogicSampleTimeoutMs = 5000;
// A sample reply must reach the byte of position 24 to say anything about every position.
inline constexpr std::size_t kLogicSampleMinimum = kLogicLevelOffset + kLogicPositions + 1;

// Levels indexed by position (1-24); index 0 is unused.
using LogicLevels = std::array<std::uint8_t, kLogicPositions + 1>;

// The position of pin `pin` of a chip with `pin_count` pins sitting with its
// pin 1 at position 1: pins of the left side keep their number, pins of the
// right side move up by 24 - pin_count. 0 for a pin the chip does not have.
int PinPosition(int pin, int pin_count);

// The part number the tester works by: `data_size` of a logic chip.
inline std::uint32_t LogicPartNumber(const SelectedChip& chip) { return chip.data_size; }

// The positions the programmer drives for a part (the chip's inputs); empty
// for a part without a row, which drives nothing.
std::span<const std::uint8_t> DrivenPositions(std::uint32_t part);

// Encoders on the shared command block; each returns the length to send.
std::size_t EncodeLogicSetup(Block b, std::span<const std::uint8_t> driven);
std::size_t EncodeLogicStart(Block b);
std::size_t EncodeLogicDrive(Block b, const LogicLevels& levels);
std::size_t EncodeLogicSample(Block b);

}  // namespace brenvo
