/*
 * Decides whether the ID in a programmer's reply belongs to the selected chip, and turns such a
 * reply into display text. Byte 0 of the reply picks the format, which settles how the bytes from
 * offset 2 on are split, compared and printed. EvaluateChipId() returns a verdict with its log
 * lines, while FormatReadIdDisplay() only formats and compares nothing. Both use the same helpers
 * for reading bytes and splitting words, and no state is kept between calls.
 */
#include "core/operations/chip_id.h"

#include <algorithm>

#include "core/common/little_endian.h"
#include "core/common/text.h"
#include "core/operations/operation_texts.h"

namespace brenvo {

namespace {

// A byte past the end reads as 0, so a short reply needs no length check in the callers. An empty
// reply therefore has format 0.
std::uint8_t At(std::span<const std::uint8_t> r, std::size_t i) { return i < r.size() ? r[i] : 0; }
unsigned WordAt(std::span<const std::uint8_t> r, std::size_t i) { return At(r, i) | (At(r, i + 1) << 8); }

// Format 4 splits the word by the layout's ID width: the ID is the top `width`
// bits of the 14-bit word, the revision the rest (4 or 5 bits).
struct Pic14Split {
  unsigned id;
  unsigned revision;
};
// Any width other than 10 counts as 9. The word 0x1A65 gives ID 0x0D3 and revision 5 at width 9,
// but ID 0x1A6 and revision 5 at width 10.
Pic14Split SplitPic14(unsigned w, int width) {
  const int s = width == 10 ? 10 : 9;
  return {w >> (14 - s), w & (s == 10 ? 0x0Fu : 0x1Fu)};
}

std::string ByteList(std::span<const std::uint8_t> bytes) {
  std::string out = "0x ";
  for (std::uint8_t b : bytes) out += Format("%.2X ", b);
  return out;
}

}  // namespace

ChipIdVerdict EvaluateChipId(std::span<const std::uint8_t> reply, const SelectedChip& chip, int pic14_id_width,
                           std::int32_t language_flag, bool short_forms) {
  ChipIdVerdict result;
  const unsigned format = At(reply, 0);
  const unsigned w = WordAt(reply, 2);
  const char* ok = short_forms ? "...OK!" : "......OK!";
  std::string expected;
  std::string read;
  switch (format) {
    // The 32-bit ID arrives as two words, low word first: chip_id 0x12345678 needs 0x5678 at
    // offset 2 and 0x1234 at offset 4, and is logged as "0x5678 1234".
    case 2: {
      const unsigned high = WordAt(reply, 4);
      result.match = w == (chip.chip_id & 0xFFFF) && high == (chip.chip_id >> 16);
      read = Format("0x%.4X %.4X", w, high);
      expected = Format("0x%.4X %.4X", chip.chip_id & 0xFFFF, chip.chip_id >> 16);
      if (result.match) result.log.push_back("ID: " + read + ok);
      break;
    }
    case 3:
    case 4: {
      // The low 5 bits are the revision. They are shifted out of both sides, so every revision of
      // the chip matches.
      unsigned id = w >> 5;
      unsigned revision = w & 0x1F;
      unsigned want = chip.chip_id >> 5;
      if (format == 4) {
        const Pic14Split split = SplitPic14(w, pic14_id_width);
        id = split.id;
        revision = split.revision;
        // For format 4 chip_id already holds the bare ID, so it is masked but not shifted.
        want = chip.chip_id & 0xFFFF;
      }
      result.match = id == want;
      read = Format("0x%.3X", id);
      expected = Format("0x%.3X", want);
      if (result.match) result.log.push_back(Format("ID: 0x%.3X Rev=0x%.2X", id, revision) + ok);
      break;
    }
    default: {
      // The ID bytes, least significant first, against chip_id's bytes.
      const std::size_t n = static_cast<std::size_t>(std::clamp(chip.id_length, 0, 4));
      // The clamp on id_length keeps the comparison and the listing inside these 4 bytes. A length
      // of 0 compares nothing and counts as a match.
      std::uint8_t want[4];
      StoreU32(want, chip.chip_id);
      std::vector<std::uint8_t> got(n);
      for (std::size_t i = 0; i < n; ++i) got[i] = At(reply, 2 + i);
      result.match = std::equal(got.begin(), got.end(), want);
      read = ByteList(got);
      expected = ByteList(std::span<const std::uint8_t>(want, n));
      if (result.match) result.log.push_back("ID: " + read + ok);
      break;
    }
  }
  // A mismatch logs four lines, with the expected ID ahead of the one read.
  if (!result.match) {
    result.log.push_back(OperationText(texts::kCheckIdError, language_flag));
    result.log.push_back(OperationText(texts::kIdShouldBe, language_flag) + expected);
    result.log.push_back(OperationText(texts::kIdRead, language_flag) + read);
    result.log.push_back(OperationText(texts::kUntickCheckId, language_flag));
  }
  return result;
}

std::optional<std::string> FormatReadIdDisplay(std::span<const std::uint8_t> reply, int pic14_id_width) {
  const unsigned w = WordAt(reply, 2);
  switch (At(reply, 0)) {
    case 1:
    case 5: {
      // The reply states its own byte count, capped here at 10. Counted bytes that the reply does
      // not contain print as 00.
      const std::size_t count = std::min<std::size_t>(At(reply, 1), 10);
      std::string out;
      for (std::size_t i = 0; i < count; ++i) out += Format("%.2X ", At(reply, 2 + i));
      return out;
    }
    case 2:
      return Format("%.4X  %.4X", w, WordAt(reply, 4));
    case 3:
      return Format("0x%.3X", w >> 5) + Format(" Rev=%.2X ", w & 0x1F);
    case 4: {
      const Pic14Split split = SplitPic14(w, pic14_id_width);
      return Format("0x%.3X", split.id) + Format(" Rev=%.2X ", split.revision);
    }
    // Unlike EvaluateChipId(), which compares unlisted formats byte by byte, this gives no text
    // for them.
    default:
      return std::nullopt;
  }
}

}  // namespace brenvo
