#include "core/buffers/buffers.h"

#include <algorithm>

#include "core/buffers/buffer_texts.h"
#include "core/catalogue/config_kinds.h"
#include "core/common/checksum.h"
#include "core/config/config_defaults.h"
#include "core/projects/protected_project.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

void FillArea(ByteArray& bytes, std::uint8_t value) { bytes.Fill(0, bytes.size(), value); }

// The in-use code length, never more than what is allocated (a chip record
// could change behind an allocation; nothing may read past it).
std::uint32_t CodeLength(const Buffers& b, const SelectedChip& chip) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(chip.code_size, b.CodeBuffer.size()));
}

std::uint32_t FixedLength(std::uint32_t size) { return std::min(size, kFixedAreaSize); }

// The repeating pattern of a blank code area: one blank value, or for the
// 12- and 14-bit PIC words the word's high byte masked.
struct BlankPattern {
  std::uint8_t bytes[2];
  std::size_t size;
  std::span<const std::uint8_t> span() const { return {bytes, size}; }
};

BlankPattern CodeBlankPattern(const SelectedChip& chip) {
  const std::uint8_t value = chip.DisplayUnit() == 2 ? 0x01 : 0xFF;
  if (chip.config_kind == config_kind::kPic14) return {{value, 0x3F}, 2};
  if (chip.config_kind == config_kind::kPic12) return {{value, 0x0F}, 2};
  return {{value, value}, 1};
}

// The sum of `length` blank bytes of the pattern, without reading them.
std::uint32_t BlankSum(const BlankPattern& pattern, std::uint64_t length) {
  if (pattern.size == 1) return static_cast<std::uint32_t>(length * pattern.bytes[0]);
  return static_cast<std::uint32_t>((length + 1) / 2 * pattern.bytes[0] + length / 2 * pattern.bytes[1]);
}

std::uint32_t FixedAreasSum(const Buffers& b, const SelectedChip& chip, std::uint32_t sum) {
  sum = ByteSum({b.DataBuffer.data(), FixedLength(chip.data_size)}, sum);
  return ByteSum({b.ExtraBuffer.data(), FixedLength(chip.extra_size)}, sum);
}

// The sum of blank buffers: it follows from the lengths.
std::uint32_t BlankBuffersSum(const Buffers& b, const SelectedChip& chip) {
  return FixedAreasSum(b, chip, BlankSum(CodeBlankPattern(chip), CodeLength(b, chip)));
}

}  // namespace

void BlankCodeBuffer(Buffers& b, const SelectedChip& chip) {
  const std::size_t fill = std::min<std::size_t>(b.CodeFillLength, b.CodeBuffer.size());
  const BlankPattern pattern = CodeBlankPattern(chip);
  // The pattern covers the in-use length; a fill length beyond it (never
  // set today) is blanked with the plain value.
  const std::size_t patterned = std::min<std::size_t>(fill, CodeLength(b, chip));
  b.CodeBuffer.Fill(0, patterned, pattern.span());
  b.CodeBuffer.Fill(patterned, fill - patterned, pattern.bytes[0]);
  b.CodeMarks.Fill(0, std::min<std::size_t>(b.CodeFillLength, b.CodeMarks.size()), 0);
}

void MaskCodeWords(Buffers& b, const SelectedChip& chip) {
  std::uint8_t mask = 0xFF;
  if (chip.config_kind == config_kind::kPic14) mask = 0x3F;
  if (chip.config_kind == config_kind::kPic12) mask = 0x0F;
  if (mask == 0xFF) return;
  const std::uint32_t n = CodeLength(b, chip);
  for (std::uint32_t i = 1; i < n; i += 2) b.CodeBuffer[i] &= mask;
}

std::span<std::uint8_t> Window(std::span<std::uint8_t> area, std::uint64_t offset, std::uint64_t length) {
  if (offset >= area.size()) return {};
  return area.subspan(static_cast<std::size_t>(offset),
                      static_cast<std::size_t>(std::min<std::uint64_t>(length, area.size() - offset)));
}

std::size_t CopyInto(std::span<std::uint8_t> area, std::uint64_t offset,
                     std::span<const std::uint8_t> bytes) {
  const std::span<std::uint8_t> into = Window(area, offset, bytes.size());
  std::copy_n(bytes.begin(), into.size(), into.begin());
  return into.size();
}

bool BuffersCanHold(const SelectedChip& chip) {
  return chip.code_size <= kMaxCodeSize && chip.data_size <= kFixedAreaSize &&
         chip.extra_size <= kFixedAreaSize;
}

std::string BuffersCannotHoldMessage(const SelectedChip& chip, std::int32_t language_flag) {
  const std::string name(chip.Name());
  return Format(Pick(texts::kBuffersCannotHold, language_flag), name.c_str(), chip.code_size, chip.data_size,
                chip.extra_size);
}

bool AllocateForChip(Buffers& b, const SelectedChip& chip, ConfigBlock& config_block) {
  // Both arrays are had before the old ones go: a chip too large for this
  // machine leaves the buffers of the chip before it.
  const std::size_t capacity = std::size_t{chip.code_size} + kCodeSlack;
  ByteArray code;
  ByteArray marks;
  if (!code.TryAllocate(capacity) || !marks.TryAllocate(capacity)) return false;
  b.CodeBuffer = std::move(code);
  b.CodeMarks = std::move(marks);
  b.CodeFillLength = chip.code_size;
  // The slack is never shown, saved or summed, but give it a defined value
  // (fresh mapped marks are zero already).
  b.CodeBuffer.Fill(chip.code_size, kCodeSlack, 0xFF);
  b.CodeMarks.Fill(chip.code_size, kCodeSlack, 0);
  ClearAllBuffers(b, chip, config_block);
  b.ActiveArea = kAreaCode;
  return true;
}

void ClearAllBuffers(Buffers& b, const SelectedChip& chip, ConfigBlock& config_block) {
  BlankCodeBuffer(b, chip);
  FillArea(b.DataBuffer, 0xFF);
  FillArea(b.ExtraBuffer, 0xFF);
  FillArea(b.DataMarks, 0);
  FillArea(b.ExtraMarks, 0);
  SetConfigDefaults(chip, config_block);
  b.BufferSum = BlankBuffersSum(b, chip);
}

void ClearActiveArea(Buffers& b, const SelectedChip& chip, ConfigBlock& config_block) {
  switch (b.ActiveArea) {
    case kAreaCode:
      BlankCodeBuffer(b, chip);
      break;
    case kAreaData:
      FillArea(b.DataBuffer, 0xFF);
      FillArea(b.DataMarks, 0);
      break;
    case kAreaConfig:
      SetConfigDefaults(chip, config_block);
      break;
    case kAreaExtra:
      FillArea(b.ExtraBuffer, 0xFF);
      FillArea(b.ExtraMarks, 0);
      break;
    default:
      break;
  }
  if (b.ActiveArea == kAreaCode) {
    b.BufferSum = BlankBuffersSum(b, chip);
  } else {
    ShowBufferSum(b, chip);
  }
}

std::uint32_t ComputeBufferSum(const Buffers& b, const SelectedChip& chip) {
  return FixedAreasSum(b, chip, ByteSum({b.CodeBuffer.data(), CodeLength(b, chip)}));
}

std::uint32_t ShowBufferSum(Buffers& b, const SelectedChip& chip) {
  return b.BufferSum = ComputeBufferSum(b, chip);
}

std::string FormatBufferSum(std::uint32_t sum) { return Format("0x%.4X %.4X", sum >> 16, sum & 0xFFFF); }

std::uint32_t ComputeBufferCrc(const Buffers& b, const SelectedChip& chip, const ConfigBlock& config_block) {
  std::uint32_t crc = Crc32({b.CodeBuffer.data(), CodeLength(b, chip)});
  if (chip.data_size > 0) crc = Crc32({b.DataBuffer.data(), FixedLength(chip.data_size)}, crc);
  if (chip.extra_size > 0) crc = Crc32({b.ExtraBuffer.data(), FixedLength(chip.extra_size)}, crc);
  return Crc32(config_block.bytes, crc);
}

AreaView AreaBuffer(Buffers& b, const SelectedChip& chip, int area) {
  switch (area) {
    case kAreaCode:
      return {b.CodeBuffer.data(), b.CodeMarks.data(), CodeLength(b, chip)};
    case kAreaData:
      return {b.DataBuffer.data(), b.DataMarks.data(), FixedLength(chip.data_size)};
    case kAreaExtra:
      return {b.ExtraBuffer.data(), b.ExtraMarks.data(), FixedLength(chip.extra_size)};
    default:
      return {};
  }
}

AreaView ActiveAreaBuffer(Buffers& b, const SelectedChip& chip) { return AreaBuffer(b, chip, b.ActiveArea); }

bool CheckReservedRange(Workbench& wb, Notifier& notifier) {
  if ((wb.chip.flags & chip_flags::kReservedRange) == 0) return true;
  const std::uint32_t start = wb.config.ReservedStart;
  const std::uint32_t end = std::min(wb.config.ReservedEnd, CodeLength(wb.buffers, wb.chip));
  if (start >= end) return true;
  std::uint8_t* code = wb.buffers.CodeBuffer.data();
  if (std::all_of(code + start, code + end, [](std::uint8_t v) { return v == 0xFF; })) return true;
  notifier.ShowMessage(Pick(texts::kReservedNotBlank, wb.LanguageFlag));
  std::fill(code + start, code + end, 0xFF);
  return false;
}

bool ProtectionGuard(const Workbench& wb, Notifier& notifier) {
  if (!ProtectedProjectOpen(wb)) return false;
  notifier.ShowMessage(Pick(texts::kProjectProtected, wb.LanguageFlag));
  return true;
}

void ClearSelectionMarks(AreaView area) {
  for (std::uint32_t i = 0; i < area.length; ++i) area.marks[i] &= static_cast<std::uint8_t>(~kMarkSelected);
}

}  // namespace brenvo
