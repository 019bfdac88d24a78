#include "core/files/jedec.h"

#include <algorithm>
#include <cctype>

#include "core/catalogue/selected_chip.h"
#include "core/common/text.h"
#include "core/operations/pld_row_table.h"

namespace brenvo {

namespace {

enum class State {
  kIdle,
  kSkip,
  kFieldStart,
  kFuseFirstDigit,
  kFuseNumber,
  kFuseData,
  kDefaultFuse,
  kSecurityFuse,
  kQField,
  kCountFirstDigit,
  kNumber,
  kTrailingBlanks,
  kChecksum,
  kChecksumDigits,
};

bool IsBlank(std::uint8_t c) { return std::isspace(c) != 0; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(std::uint8_t c) { return std::isxdigit(c) != 0; }

}  // namespace

std::size_t ReadJedec(std::span<const std::uint8_t> text, std::uint8_t* fuses, std::uint32_t fuse_count,
                      bool& protect_chip) {
  State state = State::kIdle;
  // Saturates at fuse_count: a long number can neither overflow nor reach the map.
  std::uint64_t fuse_address = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = text[i];
    if (c == '*') {
      state = State::kFieldStart;
      continue;
    }
    switch (state) {
      case State::kIdle:
      case State::kSkip:
        break;
      case State::kFieldStart:
        if (IsBlank(c)) break;
        switch (c) {
          case 'C':
            state = State::kChecksum;
            break;
          case 'F':
            state = State::kDefaultFuse;
            break;
          case 'G':
            state = State::kSecurityFuse;
            break;
          case 'L':
            state = State::kFuseFirstDigit;
            fuse_address = 0;
            break;
          case 'Q':
            state = State::kQField;
            break;
          default:
            state = State::kSkip;
            break;
        }
        break;
      case State::kFuseFirstDigit:
        if (!IsDigit(c)) return i;
        fuse_address = c - '0';
        state = State::kFuseNumber;
        break;
      case State::kFuseNumber:
        if (IsDigit(c)) {
          fuse_address = std::min<std::uint64_t>(fuse_address * 10 + (c - '0'), fuse_count);
        } else if (IsBlank(c)) {
          state = State::kFuseData;
        } else {
          return i;
        }
        break;
      case State::kFuseData:
        if (IsBlank(c)) break;
        if ((c != '0' && c != '1') || fuse_address >= fuse_count) return i;
        fuses[fuse_address++] = static_cast<std::uint8_t>(c - '0');
        break;
      case State::kDefaultFuse:
        if (IsBlank(c)) break;
        if (c != '0' && c != '1') return i;
        std::fill_n(fuses, fuse_count, static_cast<std::uint8_t>(c - '0'));
        state = State::kIdle;
        break;
      case State::kSecurityFuse:
        if (IsBlank(c)) break;
        if (c != '0' && c != '1') return i;
        protect_chip = c == '0';
        state = State::kIdle;
        break;
      case State::kQField:
        if (IsBlank(c)) break;
        state = c == 'P' || c == 'F' ? State::kCountFirstDigit : State::kFieldStart;
        break;
      case State::kCountFirstDigit:
        if (IsBlank(c)) break;
        if (!IsDigit(c)) return i;
        state = State::kNumber;
        break;
      case State::kNumber:
        if (IsDigit(c)) break;
        if (!IsBlank(c)) return i;
        state = State::kTrailingBlanks;
        break;
      case State::kTrailingBlanks:
        if (!IsBlank(c)) return i;
        break;
      case State::kChecksum:
        if (IsBlank(c)) break;
        if (!IsHexDigit(c)) return i;
        state = State::kChecksumDigits;
        break;
      case State::kChecksumDigits:
        if (IsHexDigit(c)) break;
        if (!IsBlank(c)) return i;
        state = State::kFieldStart;
        break;
    }
  }
  return text.size();
}

std::string JedecText(const SelectedChip& chip, std::span<const std::uint8_t> fuses, const std::tm& now) {
  const PldRowRecord* record = PldRowTable(chip.variant);
  const int pins = record != nullptr ? record->pin_count : 0;
  const int fuse_total = record != nullptr ? record->fuse_count : 0;
  std::string body;  // everything after the STX up to the fuse checksum line
  body += "\r\n";
  body += "Device    :    " + std::string(chip.Name()) + "\r\n";
  body += "Created By:    " + std::string(kJedecCreatedBy) + "\r\n";
  body += Format("Date      :    %.4d-%.2d-%.2d %.2d:%.2d\r\n", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                 now.tm_hour, now.tm_min);
  body += Format("*QP%.2d\r\n", pins);
  body += Format("*QF%.4d\r\n", fuse_total);
  body += "*G0\r\n*F0\r\n";

  const std::size_t n = fuses.size();
  std::uint32_t fuse_sum = 0;
  for (std::size_t row = 0; row < n; row += 32) {
    const std::size_t len = std::min<std::size_t>(32, n - row);
    const bool any_one = std::any_of(fuses.begin() + static_cast<std::ptrdiff_t>(row),
                                     fuses.begin() + static_cast<std::ptrdiff_t>(row + len),
                                     [](std::uint8_t f) { return (f & 1) != 0; });
    if (len == 32 && !any_one) continue;
    body += Format("*L%.5d ", static_cast<int>(row));
    for (std::size_t i = 0; i < len; ++i) {
      const unsigned bit = fuses[row + i] & 1u;
      body += static_cast<char>('0' + bit);
      fuse_sum += bit << ((row + i) % 8);
    }
    body += "\r\n";
  }
  body += Format("*C%.4X\r\n", fuse_sum & 0xFFFF);

  std::uint32_t transmission = 3;  // the ETX
  for (char ch : body) transmission += static_cast<std::uint8_t>(ch);
  std::string out;
  out.reserve(body.size() + 8);
  out += '\x02';
  out += body;
  out += '*';
  out += '\x03';
  out += Format("%.4X\r\n", transmission & 0xFFFF);
  return out;
}

}  // namespace brenvo
