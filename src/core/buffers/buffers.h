// The memory buffers of the selected chip: the code area (allocated anew for
// every chip, `code_size` + 64 KiB), the fixed 64 KiB data and extra areas, one
// mark byte per buffer byte, the active area and the buffer checksum. The
// configuration block lives in Workbench::config_block and the reserved range
// in Workbench::config.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "core/buffers/byte_array.h"
#include "core/buffers/config_block.h"
#include "core/catalogue/selected_chip.h"
#include "core/common/notifier.h"

namespace brenvo {

struct Workbench;

inline constexpr std::uint32_t kFixedAreaSize = 65536;
inline constexpr std::uint32_t kCodeSlack = 65536;
// The largest code area a chip may have: beyond any chip sold, well below
// what a desktop cannot allocate. The catalogue library refuses larger
// records with the same limit.
inline constexpr std::uint32_t kMaxCodeSize = 0x40000000;

// ActiveArea values.
enum Area : int { kAreaCode = 0, kAreaData = 1, kAreaConfig = 2, kAreaExtra = 3 };

// Mark bits.
inline constexpr std::uint8_t kMarkChanged = 0x01;
inline constexpr std::uint8_t kMarkSelected = 0x02;

struct Buffers {
  Buffers() : DataBuffer(kFixedAreaSize), DataMarks(kFixedAreaSize), ExtraBuffer(kFixedAreaSize),
              ExtraMarks(kFixedAreaSize) {
    std::fill_n(DataBuffer.data(), kFixedAreaSize, 0xFF);
    std::fill_n(ExtraBuffer.data(), kFixedAreaSize, 0xFF);
    std::fill_n(DataMarks.data(), kFixedAreaSize, 0);
    std::fill_n(ExtraMarks.data(), kFixedAreaSize, 0);
  }

  ByteArray CodeBuffer;  // capacity code_size + 65536
  ByteArray CodeMarks;
  std::uint32_t CodeFillLength = 0;
  ByteArray DataBuffer;  // always 65536 bytes
  ByteArray DataMarks;
  ByteArray ExtraBuffer;  // always 65536 bytes
  ByteArray ExtraMarks;
  int ActiveArea = kAreaCode;
  std::uint32_t BufferSum = 0;
};

// One area as the hex view and the edit commands see it.
struct AreaView {
  std::uint8_t* data = nullptr;
  std::uint8_t* marks = nullptr;
  std::uint32_t length = 0;  // in-use length in bytes

  std::span<std::uint8_t> bytes() const { return {data, data != nullptr ? length : 0}; }
  std::span<std::uint8_t> mark_bytes() const { return {marks, marks != nullptr ? length : 0}; }
};

// At most `length` bytes of `area` from `offset`: shorter at the end of the
// area, empty past it. Everything that reaches into an area by an offset
// that came from outside (a transfer, a file, a stored address) goes through
// this, so nothing reads or writes past what is allocated.
std::span<std::uint8_t> Window(std::span<std::uint8_t> area, std::uint64_t offset, std::uint64_t length);
// Copies `bytes` into `area` at `offset`, as much as fits; the count copied.
std::size_t CopyInto(std::span<std::uint8_t> area, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// Whether the buffers can hold the chip's areas: data and extra at most
// 64 KiB, code at most kMaxCodeSize.
bool BuffersCanHold(const SelectedChip& chip);
// "The buffers cannot hold the areas of CHIP (code ..., data ..., extra ...
// bytes)", for a chip BuffersCanHold refuses or whose code buffer cannot be
// allocated; the caller adds what follows from it.
std::string BuffersCannotHoldMessage(const SelectedChip& chip, std::int32_t language_flag);

// Frees and re-allocates the code arrays for the selected chip, blanks
// everything (ClearAllBuffers) and makes the code area active. When the
// memory cannot be had, false: the arrays and everything else stay as they were.
bool AllocateForChip(Buffers& buffers, const SelectedChip& chip, ConfigBlock& config_block);
// Blanks every area, applies the family configuration defaults and
// recomputes BufferSum.
void ClearAllBuffers(Buffers& buffers, const SelectedChip& chip, ConfigBlock& config_block);
// Blanks the active area (the configuration area gets its family defaults)
// and recomputes BufferSum.
void ClearActiveArea(Buffers& buffers, const SelectedChip& chip, ConfigBlock& config_block);
// Fills CodeBuffer over CodeFillLength with the chip's blank value (with the
// PIC word patterns for config_kind 131/132) and zeroes CodeMarks.
void BlankCodeBuffer(Buffers& buffers, const SelectedChip& chip);
// ANDs every odd code byte with 0x3F (config_kind 131) or 0x0F (132).
void MaskCodeWords(Buffers& buffers, const SelectedChip& chip);

std::uint32_t ComputeBufferSum(const Buffers& buffers, const SelectedChip& chip);
// Stores ComputeBufferSum() in BufferSum and returns it.
std::uint32_t ShowBufferSum(Buffers& buffers, const SelectedChip& chip);
// "0x%.4X %.4X" of a sum, as the checksum field shows it.
std::string FormatBufferSum(std::uint32_t sum);
std::uint32_t ComputeBufferCrc(const Buffers& buffers, const SelectedChip& chip,
                               const ConfigBlock& config_block);

// The code, data or extra area by ActiveArea (or by `area`); the configuration
// area has no hex view and gives an empty view.
AreaView ActiveAreaBuffer(Buffers& buffers, const SelectedChip& chip);
AreaView AreaBuffer(Buffers& buffers, const SelectedChip& chip, int area);

// After a load: a byte other than 0xFF inside the chip's reserved range is
// reported and the whole range set blank again. True when it was blank.
bool CheckReservedRange(Workbench& wb, Notifier& notifier);

// True (after telling the user) when an open project forbids the command.
bool ProtectionGuard(const Workbench& wb, Notifier& notifier);

// Sets bit 1 of every mark of the area off (the area has just been shown).
void ClearSelectionMarks(AreaView area);

}  // namespace brenvo
