/*
 * Carries out the hex editor's commands on buffer areas: searching, jumping to an address, marking
 * a block, filling a range and turning a block into hex text. Typed addresses are checked in view
 * units, where a word counts as one, and then doubled into byte indexes when the code area is
 * shown in words. DefineBlock leaves the block in HexEditorState, where FillDefaults and the two
 * text commands pick it up. FillBlock works from its request alone and brackets its write with the
 * edit history's Record and DropIfUnchanged.
 */
#include "core/buffers/edit_commands.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>

#include "core/buffers/buffer_texts.h"
#include "core/catalogue/config_kinds.h"
#include "core/common/atomic_file.h"
#include "core/common/file_errors.h"
#include "core/common/hex_digits.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

std::string Text(const Workbench& wb, const Bilingual& text) { return Pick(text, wb.LanguageFlag); }

EditResult Fail(std::string message) {
  EditResult r;
  r.message = std::move(message);
  return r;
}

void MarkRange(AreaView area, std::uint64_t first, std::uint64_t last) {
  for (std::uint64_t i = first; i <= last && i < area.length; ++i) area.marks[i] |= kMarkSelected;
}

// First match at or after `from` that ends at or before `limit`.
std::optional<std::uint32_t> Search(const std::uint8_t* data, std::uint32_t from, std::uint32_t limit,
                                    const std::string& pattern) {
  if (pattern.empty() || from >= limit || limit - from < pattern.size()) return std::nullopt;
  const void* hit = memmem(data + from, limit - from, pattern.data(), pattern.size());
  if (hit == nullptr) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - data);
}

}  // namespace

bool IsWordLayout(const SelectedChip& chip, int area) { return area == kAreaCode && chip.DisplayUnit() == 1; }
bool IsBitLayout(const SelectedChip& chip, int area) { return area == kAreaCode && chip.DisplayUnit() == 2; }

// Exclusive limit in view units: a code_size of 0x2000 bytes gives 0x1000 in word layout. The
// configuration area falls to the default and gets 0.
std::uint32_t AreaLimit(const SelectedChip& chip, int area) {
  switch (area) {
    case kAreaCode:
      return IsWordLayout(chip, area) ? chip.code_size / 2 : chip.code_size;
    case kAreaData:
      return std::min(chip.data_size, kFixedAreaSize);
    case kAreaExtra:
      return std::min(chip.extra_size, kFixedAreaSize);
    default:
      return 0;
  }
}

// For the configuration area `message` stays as it was, so a caller that passes an empty string
// reports a failure without text.
bool CheckAreaIndex(const SelectedChip& chip, std::int32_t language_flag, int area, std::uint64_t index,
                    std::string* message) {
  if (area == kAreaConfig) return false;
  if (index < AreaLimit(chip, area)) return true;
  if (message != nullptr) *message = Pick(texts::kOutOfAddress, language_flag);
  return false;
}

// An odd number of digits passes, because FindNext pads it.
std::string CheckFindText(std::int32_t language_flag, const std::string& text, int mode) {
  if (mode != kSearchHex) return {};
  for (char c : text) {
    if (HexDigitValue(c) < 0) return Pick(texts::kInvalidHex, language_flag);
  }
  return {};
}

EditResult FindNext(Workbench& wb, HexEditorState& state) {
  const int area = wb.buffers.ActiveArea;
  if (area == kAreaConfig) return {};
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  std::uint32_t start = state.CurrentAddress + 1;
  if (state.CurrentAddress == UINT32_MAX || start >= view.length) start = 0;
  ClearSelectionMarks(view);
  if (state.SearchText.empty()) return {};

  std::string pattern;
  if (state.SearchMode == kSearchCharacters) {
    pattern = state.SearchText;
  } else {
    // A leading zero completes the first pair: ABC becomes 0ABC and is searched as the bytes 0A
    // BC. The padded text stays in the state, so the not-found message shows it too.
    if (state.SearchText.size() % 2 != 0) state.SearchText.insert(0, "0");
    for (std::size_t i = 0; i + 1 < state.SearchText.size(); i += 2) {
      const int hi = HexDigitValue(state.SearchText[i]);
      const int lo = HexDigitValue(state.SearchText[i + 1]);
      if (hi < 0 || lo < 0) return Fail(Text(wb, texts::kInvalidHex));
      pattern += static_cast<char>(hi << 4 | lo);
    }
  }

  std::optional<std::uint32_t> hit = Search(view.data, start, view.length, pattern);
  if (!hit && start > 0) {
    // Second pass: a match that begins before the start position.
    const std::uint64_t limit = std::min<std::uint64_t>(view.length, std::uint64_t{start} - 1 + pattern.size());
    hit = Search(view.data, 0, static_cast<std::uint32_t>(limit), pattern);
    if (hit && *hit >= start) hit.reset();
  }
  if (!hit) {
    const Bilingual& text = state.SearchMode == kSearchCharacters ? texts::kCharsNotFound : texts::kHexNotFound;
    return Fail(Text(wb, text) + state.SearchText);
  }
  MarkRange(view, *hit, std::uint64_t{*hit} + pattern.size() - 1);
  state.CurrentAddress = *hit;
  EditResult r;
  r.ok = true;
  r.scroll_to = *hit;
  return r;
}

EditResult GotoAddress(Workbench& wb, HexEditorState& state, std::uint64_t address) {
  const int area = wb.buffers.ActiveArea;
  std::string message;
  if (!CheckAreaIndex(wb.chip, wb.LanguageFlag, area, address, &message)) return Fail(message);
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  const auto a = static_cast<std::uint32_t>(address);
  state.LastGotoAddress = a;
  state.CurrentAddress = a;
  EditResult r;
  r.ok = true;
  if (IsWordLayout(wb.chip, area)) {
    MarkRange(view, 2 * std::uint64_t{a}, 2 * std::uint64_t{a} + 1);
    r.scroll_to = 2 * a;
  } else {
    MarkRange(view, a, a);
    r.scroll_to = a;
  }
  return r;
}

// The checks come before the old marks are cleared, so a rejected range leaves the previous block
// alone. Equal ends select one unit.
EditResult DefineBlock(Workbench& wb, HexEditorState& state, std::uint64_t start, std::uint64_t end) {
  const int area = wb.buffers.ActiveArea;
  std::string message;
  if (!CheckAreaIndex(wb.chip, wb.LanguageFlag, area, start, &message) ||
      !CheckAreaIndex(wb.chip, wb.LanguageFlag, area, end, &message)) {
    return Fail(message);
  }
  if (end < start) return Fail(Text(wb, texts::kEndBeforeStart));
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  ClearSelectionMarks(view);
  if (IsWordLayout(wb.chip, area)) {
    // Both fields hold the index of a word's low byte, so the second is not the block's last byte.
    // Words 0x10 to 0x1F give 0x20 and 0x3E, while the marks run from 0x20 to 0x3F.
    state.SelectionAnchor = static_cast<std::uint32_t>(2 * start);
    state.SelectionCurrent = static_cast<std::uint32_t>(2 * end);
    MarkRange(view, 2 * start, 2 * end + 1);
  } else {
    state.SelectionAnchor = static_cast<std::uint32_t>(start);
    state.SelectionCurrent = static_cast<std::uint32_t>(end);
    MarkRange(view, start, end);
  }
  state.BlockSelected = true;
  EditResult r;
  r.ok = true;
  r.scroll_to = state.SelectionAnchor;
  return r;
}

// Without a block the range is the whole area. The configuration area has no fill region, so the
// code area is offered instead.
FillRequest FillDefaults(const Buffers& buffers, const SelectedChip& chip, const HexEditorState& state) {
  FillRequest r;
  const int area = buffers.ActiveArea;
  r.region = area == kAreaData ? kFillRegionData : area == kAreaExtra ? kFillRegionExtra : kFillRegionCode;
  const int shown = area == kAreaConfig ? kAreaCode : area;
  const bool words = IsWordLayout(chip, shown);
  const std::uint32_t limit = AreaLimit(chip, shown);
  r.end = limit == 0 ? 0 : limit - 1;
  r.value = words ? 0xFFFF : 0xFF;
  r.pattern = words ? kFillTwoBytes : kFillOneByte;
  if (state.BlockSelected) {
    // Reverses the doubling in DefineBlock: 0x20 and 0x3E become words 0x10 and 0x1F again.
    r.start = words ? state.SelectionAnchor / 2 : state.SelectionAnchor;
    r.end = words ? state.SelectionCurrent / 2 : state.SelectionCurrent;
  }
  return r;
}

// Each refusal comes before Record, so a failed request changes no byte and leaves no undo step.
// The range is in units of the requested region, which need not be the active area.
EditResult FillBlock(Workbench& wb, const FillRequest& request, std::uint32_t tick_count) {
  if (request.end < request.start) return Fail(Text(wb, texts::kEndBeforeStart));
  int area = kAreaCode;
  switch (request.region) {
    case kFillRegionCode:
      area = kAreaCode;
      break;
    case kFillRegionData:
      area = kAreaData;
      break;
    case kFillRegionExtra:
      area = kAreaExtra;
      break;
    default:
      return Fail(Text(wb, texts::kErrorRegion));
  }
  std::uint64_t start = request.start;
  std::uint64_t end = request.end;
  if (IsWordLayout(wb.chip, area)) {
    start = 2 * start;
    end = 2 * end + 1;
  }
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  if (end >= view.length) return Fail(Text(wb, texts::kOutOfAddress));

  std::uint8_t pattern[4];
  // Lowest byte first: 0x11223344 gives 44 33 22 11. With three bytes chosen, the fill repeats 44
  // 33 22 from the block's start.
  for (int i = 0; i < 4; ++i) pattern[i] = static_cast<std::uint8_t>(request.value >> (8 * i));
  std::size_t period = 0;
  switch (request.pattern) {
    case kFillOneByte:
      period = 1;
      break;
    case kFillTwoBytes:
      period = 2;
      break;
    case kFillThreeBytes:
      period = 3;
      break;
    case kFillFourBytes:
      period = 4;
      break;
    case kFillRandom:
      break;
    default:
      return Fail(Text(wb, texts::kErrorMode));
  }
  wb.edits.Record(wb.buffers, wb.chip, area, start, end - start + 1);
  if (period == 0) {
    // This generator only multiplies its state, so it could never leave zero; a tick count of 0
    // becomes 1. Equal tick counts give equal fills.
    std::minstd_rand random(tick_count == 0 ? 1 : tick_count);
    for (std::uint64_t i = start; i <= end; ++i) view.data[i] = static_cast<std::uint8_t>(random() >> 8);
  } else {
    for (std::uint64_t i = start; i <= end; ++i) view.data[i] = pattern[(i - start) % period];
  }
  if (area == kAreaCode) {
    if (IsBitLayout(wb.chip, area)) {
      for (std::uint64_t i = start; i <= end; ++i) view.data[i] &= 1;
    } else if (config_kind::IsPicNarrowWord(wb.chip.config_kind)) {
      const std::uint8_t mask = wb.chip.config_kind == config_kind::kPic14 ? 0x3F : 0x0F;
      // `start` is even in word layout, so this walks the high bytes. For kPic14 a fill with
      // 0xFFFF is stored as FF 3F, for the other narrow kinds as FF 0F.
      for (std::uint64_t i = start + 1; i <= end; i += 2) view.data[i] &= mask;
    }
  }
  ShowBufferSum(wb.buffers, wb.chip);
  // Has to follow the masks, since the comparison is with the final bytes: a fill that only
  // restores what was there leaves no undo step.
  wb.edits.DropIfUnchanged(wb);
  EditResult r;
  r.ok = true;
  return r;
}

namespace {

// The block's text handed to `put` in pieces of whole lines (about 256 KiB
// each), so a block of a large code area is never held as one string. False
// with the message when there is no block.
bool ForEachBlockTextPiece(Workbench& wb, const HexEditorState& state, std::string* message,
                           const std::function<bool(std::string_view)>& put) {
  const int area = wb.buffers.ActiveArea;
  if (!state.BlockSelected || area == kAreaConfig) {
    if (message != nullptr) *message = Text(wb, texts::kDefineBlockFirst);
    return false;
  }
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, area);
  const bool words = IsWordLayout(wb.chip, area);
  if (view.length == 0) return true;
  std::uint64_t first = std::min(state.SelectionAnchor, state.SelectionCurrent);
  // In word layout the larger field is the last word's low byte, so one more byte takes in its
  // high byte. The clamps below then keep the block inside the area.
  std::uint64_t last = std::max(state.SelectionAnchor, state.SelectionCurrent) + (words ? 1 : 0);
  last = std::min<std::uint64_t>(last, view.length - 1);
  first = std::min(first, last);

  static constexpr char kDigits[] = "0123456789ABCDEF";
  static constexpr std::size_t kPiece = 256 * 1024;
  std::string out;
  // A line is at most 16 * 3 + 2 = 50 characters and is added only while `out` is below kPiece, so
  // 64 spare characters avoid a reallocation.
  out.reserve(kPiece + 64);
  auto hex = [&out](std::uint8_t b) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  };
  const std::uint64_t count = last - first + 1;
  const std::uint64_t per_line = 16;  // bytes: 16 bytes or 8 words
  for (std::uint64_t at = 0; at < count; at += per_line) {
    const std::uint64_t n = std::min(per_line, count - at);
    for (std::uint64_t i = 0; i < n;) {
      const std::uint64_t index = first + at + i;
      if (words && i + 1 < n) {
        // Words are stored low byte first: bytes 34 12 are printed as 1234.
        hex(view.data[index + 1]);
        hex(view.data[index]);
        i += 2;
      } else {
        hex(view.data[index]);
        i += 1;
      }
      out += ' ';
    }
    out += "\r\n";
    if (out.size() >= kPiece) {
      // Stopping early still returns true, because false is reserved for a missing block. The
      // callback has to remember its own failure.
      if (!put(out)) return true;
      out.clear();
    }
  }
  if (!out.empty()) put(out);
  return true;
}

}  // namespace

std::optional<std::string> BlockText(Workbench& wb, const HexEditorState& state, std::string* message) {
  std::string text;
  if (!ForEachBlockTextPiece(wb, state, message, [&text](std::string_view piece) {
        text += piece;
        return true;
      })) {
    return std::nullopt;
  }
  return text;
}

EditResult SaveBlockAsText(Workbench& wb, const HexEditorState& state, const std::filesystem::path& path) {
  EditResult r;
  // Tested before the file is opened, so a missing block leaves the disk untouched.
  if (!state.BlockSelected || wb.buffers.ActiveArea == kAreaConfig) {
    r.message = Text(wb, texts::kDefineBlockFirst);
    return r;
  }
  AtomicFile file(path);
  if (file.Open()) {
    std::string message;
    ForEachBlockTextPiece(wb, state, &message, [&file](std::string_view piece) { return file.Write(piece); });
    r.ok = file.Commit();
  }
  if (!r.ok) r.message = WithFileError(Text(wb, texts::kSaveFileError), path, file.error(), wb.LanguageFlag);
  return r;
}

}  // namespace brenvo
