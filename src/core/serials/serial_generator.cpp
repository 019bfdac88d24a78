#include "core/serials/serial_generator.h"

#include <algorithm>
#include <array>

#include "core/common/little_endian.h"
#include "core/common/text.h"
#include "core/serials/serial_texts.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

constexpr std::uint64_t kDecimalChunk = 100000000;  // 8 decimal digits

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Rightmost(const std::string& text, std::size_t n) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

// A chunk of the current value as a number in `base`, read like strtoul:
// up to the first character that is not a digit of the base.
std::uint64_t ParseChunk(std::string_view chunk, int base) {
  std::uint64_t value = 0;
  for (char c : chunk) {
    const int d = HexValue(c);
    if (d < 0 || d >= base) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return value;
}

// The value's digits packed into bytes from its start; an odd length gives
// the first digit a byte of its own. Other characters count as 0.
std::vector<std::uint8_t> HexBytes(const std::string& value) {
  const auto digit = [](char c) { return static_cast<std::uint8_t>(std::max(HexValue(c), 0)); };
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  if (value.size() % 2 != 0) {
    bytes.push_back(digit(value[0]));
    i = 1;
  }
  for (; i + 1 < value.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(digit(value[i]) << 4 | digit(value[i + 1])));
  return bytes;
}

// The increment's advance: the value in chunks of 8 characters from its
// right end, the step added to the lowest with the carry going up, all eight
// chunks printed highest first, leading zeros stripped, the rightmost
// `keep` characters kept. Decimal chunks carry at 100000000.
std::string AdvanceIncrement(const std::string& value, std::uint32_t step, bool decimal,
                             std::size_t max_chunks, std::size_t keep) {
  std::array<std::uint64_t, 8> chunk{};
  std::size_t end = value.size();
  for (std::size_t k = 0; k < max_chunks && end > 0; ++k) {
    const std::size_t begin = end >= 8 ? end - 8 : 0;
    chunk[k] = ParseChunk(std::string_view(value).substr(begin, end - begin), decimal ? 10 : 16);
    end = begin;
  }
  const std::uint64_t modulus = decimal ? kDecimalChunk : 0x100000000ull;
  std::uint64_t carry = step;
  for (std::size_t k = 0; k < chunk.size() && carry != 0; ++k) {
    const std::uint64_t sum = chunk[k] + carry;
    chunk[k] = sum % modulus;
    carry = sum / modulus;
  }
  std::string printed;
  for (std::size_t k = chunk.size(); k-- > 0;) {
    printed += decimal ? Format("%.8llu", static_cast<unsigned long long>(chunk[k]))
                       : Format("%.8llX", static_cast<unsigned long long>(chunk[k]));
  }
  printed.erase(0, printed.find_first_not_of('0') == std::string::npos ? printed.size()
                                                                       : printed.find_first_not_of('0'));
  return Rightmost(printed, keep);
}

// The leading run of decimal digits of `value` plus `step`, in decimal.
std::string AddDecimal(const std::string& value, std::uint64_t step) {
  std::string digits;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    digits += c;
  }
  std::string out;
  std::uint64_t carry = step;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const std::uint64_t d = static_cast<std::uint64_t>(digits[i] - '0') + carry;
    out += static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  for (; carry != 0; carry /= 10) out += static_cast<char>('0' + carry % 10);
  if (out.empty()) out = "0";
  std::reverse(out.begin(), out.end());
  return out;
}

// The counter of the date formats: the value's decimal digits, padded with
// zeros and cut to their rightmost `width`.
std::string Counter(const std::string& value, std::size_t width) {
  std::string digits = AddDecimal(value, 0);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return Rightmost(digits, width);
}

std::span<std::uint8_t> AreaBytes(const SerialBuffers& b, int area) {
  switch (area) {
    case kSerialAreaCode:
      return b.code;
    case kSerialAreaData:
      return b.data;
    case kSerialAreaUserRow:
      return b.extra;
    default:
      return b.user_id;
  }
}

std::span<std::uint8_t> AreaMarks(const SerialBuffers& b, int area) {
  switch (area) {
    case kSerialAreaCode:
      return b.code_marks;
    case kSerialAreaData:
      return b.data_marks;
    case kSerialAreaUserRow:
      return b.extra_marks;
    default:
      return {};  // the user ID has no marks
  }
}

void ClearMarks(std::span<std::uint8_t> marks, std::uint32_t in_use) {
  std::fill_n(marks.begin(), std::min<std::size_t>(marks.size(), in_use), 0);
}

void Mark(std::span<std::uint8_t> marks, std::uint32_t in_use, std::uint32_t start, std::uint32_t length) {
  const std::uint64_t limit = std::min<std::uint64_t>(marks.size(), in_use);
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{start} + length, limit);
  for (std::uint64_t i = start; i < end; ++i) marks[i] = kSerialMark;
}

bool Fail(GeneratedSerial& out, std::string message) {
  out.error = std::move(message);
  return false;
}

std::string DateTime16(const std::tm& t) {
  return Format("%.4d-%.2d-%.2d %.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

std::array<std::uint32_t, 8> RandomWords(SerialRuntime& runtime) {
  std::array<std::uint8_t, 32> bytes{};
  runtime.random_fill(bytes);
  std::array<std::uint32_t, 8> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = LoadU32(&bytes[4 * i]);
  return words;
}

}  // namespace

std::uint32_t SerialAreaSize(const SelectedChip& chip, int area) {
  switch (area) {
    case kSerialAreaCode:
      return chip.code_size;
    case kSerialAreaData:
      return chip.data_size;
    case kSerialAreaUserRow:
      return chip.extra_size;
    case kSerialAreaUserId:
      return kSerialUserIdSize;
    default:
      return 0;
  }
}

SerialBuffers SerialBuffersOf(Buffers& b, ConfigBlock& config_block) {
  return {b.CodeBuffer.span(), b.DataBuffer.span(), b.ExtraBuffer.span(),   b.CodeMarks.span(),
          b.DataMarks.span(),  b.ExtraMarks.span(), config_block.user_id(), config_block.rc_calib()};
}

bool EnsureSerialLibrary(const SerialSettings& settings, SerialRuntime& runtime, std::int32_t lang,
                         std::string& error) {
  const std::string name = settings.LibraryFile();
  if (runtime.library && runtime.library->name() == name) return true;
  runtime.library.reset();
  if (name.empty()) {
    error = Pick(serial_texts::kLibraryNotChosen, lang);
    return false;
  }
  runtime.library = SerialLibrary::Load(runtime.LibraryDirs(), name, lang, error);
  return runtime.library != nullptr;
}

bool GenerateSerial(SerialSettings& settings, const SelectedChip& chip, const SerialBuffers& buffers,
                    SerialRuntime& runtime, std::int32_t lang, GeneratedSerial& out) {
  out = GeneratedSerial{};
  if (settings.area > kSerialAreaUserId || settings.mode > kSerialModeLibrary) {
    return Fail(out, Pick(serial_texts::kFormatError, lang));
  }
  const int area = settings.area;
  const std::uint32_t area_size = SerialAreaSize(chip, area);
  const std::int64_t start = settings.start_address;
  const std::int64_t length = settings.length;
  if (settings.mode != kSerialModeLibrary) {
    if (length < 1 || length > kSerialMaxLength) return Fail(out, Pick(serial_texts::kLengthLimit, lang));
    // The area's in-use size, and never past the buffer actually passed in.
    const std::size_t room = std::min<std::size_t>(area_size, AreaBytes(buffers, area).size());
    if (start < 0 || static_cast<std::uint64_t>(start + length) > room) {
      return Fail(out, Pick(serial_texts::kAddressesOverSize, lang));
    }
    if (settings.mode == kSerialModeDateTime && settings.date_format > 3) {
      return Fail(out, Pick(serial_texts::kTimeFormatError, lang));
    }
  }

  ClearMarks(buffers.code_marks, chip.code_size);
  ClearMarks(buffers.data_marks, chip.data_size);
  ClearMarks(buffers.extra_marks, chip.extra_size);

  const std::uint32_t s = static_cast<std::uint32_t>(start);
  const std::uint32_t l = static_cast<std::uint32_t>(length);
  const std::span<std::uint8_t> bytes = AreaBytes(buffers, area);
  const auto written = [&](std::uint32_t count) {
    Mark(AreaMarks(buffers, area), area_size, s, count);
    out.regions.push_back({area, s, count});
    out.area = area;
    out.address = s;
  };
  const std::string value = settings.CurrentValue();

  switch (settings.mode) {
    case kSerialModeIncrement: {
      const bool ascii = settings.code == kSerialCodeAscii;
      const bool high = settings.from_high_address != 0;
      const std::vector<std::uint8_t> packed = ascii ? std::vector<std::uint8_t>() : HexBytes(value);
      for (std::uint32_t i = 0; i < l; ++i) {
        std::uint8_t b = 0;
        if (ascii) {
          b = static_cast<std::uint8_t>(i < value.size() ? value[value.size() - 1 - i] : '0');
        } else {
          b = i < packed.size() ? packed[packed.size() - 1 - i] : 0;
        }
        bytes[high ? s + l - 1 - i : s + i] = b;
      }
      written(l);
      out.text = value;
      const std::string next =
          AdvanceIncrement(value, settings.step, settings.increment_format == kSerialFormatDecimal,
                           ascii ? 4 : 8, ascii ? l : 2 * l);
      settings.SetCurrentValue(next);
      return true;
    }
    case kSerialModeDateTime: {
      const std::tm now = runtime.local_time();
      std::string text;
      switch (settings.date_format) {
        case 0:
          text = DateTime16(now);
          break;
        case 1:
          text =
              Format("%.4d-%.2d-%.2d ", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday) + Counter(value, 5);
          break;
        case 2:
          text = DateTime16(now) + Counter(value, 8);
          break;
        default: {
          const auto words = RandomWords(runtime);
          text = DateTime16(now) + Format("%.8X%.8X", words[0], words[1]);
          break;
        }
      }
      // Past the text's end the bytes stay as they are.
      const std::uint32_t count = std::min<std::uint32_t>(l, static_cast<std::uint32_t>(text.size()));
      std::copy_n(text.begin(), count, bytes.begin() + s);
      written(count);
      out.text = text;
      if (settings.date_format == 1 || settings.date_format == 2) {
        settings.SetCurrentValue(
            Rightmost(AddDecimal(value, settings.step), settings.date_format == 1 ? 5 : 8));
      }
      return true;
    }
    case kSerialModeRandom: {
      const auto words = RandomWords(runtime);
      if (settings.code == kSerialCodeAscii) {
        const std::string text = Format("%.8X%.8X%.8X%.8X", words[3], words[2], words[1], words[0]);
        std::copy_n(text.begin(), l, bytes.begin() + s);
        out.text = text;
      } else {
        for (std::uint32_t i = 0; i < l; ++i) {
          const auto b = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
          bytes[s + i] = b;
          out.text += Format("%.2X", b);
        }
      }
      written(l);
      return true;
    }
    default: {
      std::string error;
      if (!EnsureSerialLibrary(settings, runtime, lang, error)) return Fail(out, error);
      // The library writes anywhere in the buffers it is documented to get;
      // a copy smaller than that is never handed over.
      std::array<std::uint8_t, 64> no_calibration{};
      if (buffers.code.size() < std::uint64_t{chip.code_size} + kCodeSlack ||
          buffers.data.size() < kFixedAreaSize || buffers.extra.size() < kFixedAreaSize ||
          buffers.user_id.size() < 32) {
        return Fail(out, Pick(serial_texts::kFormatError, lang));
      }
      const std::uint8_t* calibration =
          buffers.rc_calib.size() >= 64 ? buffers.rc_calib.data() : no_calibration.data();
      auto result = runtime.library->GetSerial(buffers.code.data(), buffers.data.data(), buffers.extra.data(),
                                               buffers.user_id.data(), settings.current_value, calibration);
      if (!result)
        return Fail(out,
                    Format(Pick(serial_texts::kLibraryRefusedSerial, lang), settings.LibraryFile().c_str()));
      out.text = result->text;
      out.area = area <= kSerialAreaUserRow ? area : kSerialAreaCode;
      out.address = static_cast<std::uint32_t>(std::max<std::int64_t>(start, 0));
      bool first = true;
      for (const SerialRegion& region : result->regions) {
        if (region.area < kSerialAreaCode || region.area > kSerialAreaUserRow) continue;
        Mark(AreaMarks(buffers, region.area), SerialAreaSize(chip, region.area), region.start, region.length);
        out.regions.push_back(region);
        if (first) {
          out.area = region.area;
          out.address = region.start;
          first = false;
        }
      }
      return true;
    }
  }
}

}  // namespace brenvo
