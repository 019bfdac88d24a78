#include "core/files/intel_hex_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace brenvo {

namespace {

// Longest line prefix that can matter: ':' + 4 header pairs + 32 data pairs +
// checksum. The rest of a longer line is never looked at, so a file with one
// enormous line costs no memory.
constexpr std::size_t kLineKeep = 1 + 2 * (4 + kMaxHexRecordBytes + 1);
constexpr std::size_t kChunk = 1 << 20;

constexpr std::array<std::int16_t, 256> MakeHexTable() {
  std::array<std::int16_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(c - 'a' + 10);
  return t;
}
constexpr std::array<std::int16_t, 256> kHex = MakeHexTable();

// Two hex digits at once, indexed by the two characters as they lie in the
// line (first | second << 8): the byte they spell, or -1. One look-up per byte
// is most of what parsing a large file costs.
constexpr std::array<std::int16_t, 65536> MakePairTable() {
  std::array<std::int16_t, 65536> t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const int hi = kHex[i & 0xFF];
    const int lo = kHex[i >> 8];
    t[i] = static_cast<std::int16_t>((hi | lo) < 0 ? -1 : hi << 4 | lo);
  }
  return t;
}
// Built once at start-up: too many steps for every compiler's constant evaluation.
const std::array<std::int16_t, 65536> kPair = MakePairTable();

inline int HexPair(const std::uint8_t* p) { return kPair[static_cast<std::size_t>(p[0] | p[1] << 8)]; }

class Parser {
 public:
  explicit Parser(HexSink& sink) : sink_(sink) {}

  // Returns false when reading must stop (result_ says why).
  // `p` holds the line's first `n` bytes, or more than the line when the line
  // is known to go on for `n` bytes or to end in a newline before them: a
  // newline is no hex digit, so a record cut short fails the same either way.
  bool Line(const std::uint8_t* p, std::size_t n) {
    parsed_ = 0;
    if (n == 0 || p[0] != ':') return true;
    const int count = Pair(p, n, 1);
    if (count < 0) return Fail(2);
    const int off_hi = Pair(p, n, 3);
    if (off_hi < 0) return Fail(3);
    const int off_lo = Pair(p, n, 5);
    if (off_lo < 0) return Fail(4);
    const int type = Pair(p, n, 7);
    if (type < 0) return Fail(5);
    if (type == 3) return true;
    if (type != 0 && type != 1 && type != 2 && type != 4) return Fail(6);
    if (count > static_cast<int>(kMaxHexRecordBytes)) return Fail(7);
    unsigned sum = static_cast<unsigned>(count + off_hi + off_lo + type);
    const std::size_t at = 9 + 2 * static_cast<std::size_t>(count);
    if (at > n) return Fail(8);  // the line ends inside the data
    int bad = 0;
    const std::uint8_t* digits = p + 9;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i, digits += 2) {
      const int b = HexPair(digits);
      bad |= b;
      data_[i] = static_cast<std::uint8_t>(b);
      sum += static_cast<unsigned>(b);
    }
    if (bad < 0) return Fail(8);
    const int check = Pair(p, n, at);
    if (check < 0) return Fail(9);
    if (((sum + static_cast<unsigned>(check)) & 0xFF) != 0) return Fail(10);
    parsed_ = at + 2;

    const std::uint32_t offset = static_cast<std::uint32_t>(off_hi << 8 | off_lo);
    switch (type) {
      case 0:
        return Data(offset, static_cast<std::uint32_t>(count));
      case 1:
        addr_mode_ = 1;
        done_ = true;
        result.end_record = true;
        return false;
      case 2:
        if (count != 2 || offset != 0) return Fail(11);
        upper_ = static_cast<std::uint32_t>(data_[0] << 8 | data_[1]);
        addr_mode_ = 2;
        return true;
      default:  // 4
        if (count != 2 || offset != 0) return Fail(12);
        upper_ = static_cast<std::uint32_t>(data_[0] << 8 | data_[1]);
        addr_mode_ = 4;
        return true;
    }
  }

  // How far the last line was read: past its checksum when it was a record,
  // 0 when it was skipped or failed. Everything before that is hex digits.
  std::size_t parsed() const { return parsed_; }

  HexResult result;
  bool done_ = false;

 private:
  static int Pair(const std::uint8_t* p, std::size_t n, std::size_t at) {
    if (at + 1 >= n) return -1;
    return HexPair(p + at);
  }

  bool Fail(int code) {
    result.status = HexStatus::kFormatError;
    result.error_code = code;
    return false;
  }

  bool Data(std::uint32_t offset, std::uint32_t count) {
    HexDataRecord r;
    if (addr_mode_ == 2) {
      r.address = std::uint64_t{upper_} * 16 + offset;
    } else if (addr_mode_ == 4) {
      r.address = std::uint64_t{upper_} * 65536 + offset;
    } else {
      r.address = offset;
    }
    max_end_ = std::max(max_end_, r.address + count);
    result.data_bytes += count;
    r.upper = upper_;
    r.addr_mode = addr_mode_;
    r.max_end = max_end_;
    r.data = data_.data();
    r.count = count;
    switch (sink_.Store(r)) {
      case HexStore::kContinue:
        return true;
      case HexStore::kOutOfAddress:
        result.status = HexStatus::kOutOfAddress;
        return false;
      case HexStore::kStop:
        result.status = HexStatus::kStopped;
        return false;
    }
    return false;
  }

  HexSink& sink_;
  std::array<std::uint8_t, kMaxHexRecordBytes> data_{};
  std::uint32_t upper_ = 0;
  int addr_mode_ = 0;
  std::uint64_t max_end_ = 0;
  std::size_t parsed_ = 0;
};

}  // namespace

HexResult ReadIntelHex(InputSource& in, HexSink& sink,
                       const std::function<void(std::uint64_t)>& every_100_lines) {
  Parser parser(sink);
  auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
  // The start of a line that runs over a chunk boundary.
  std::array<std::uint8_t, kLineKeep> carry{};
  std::size_t carry_len = 0;
  bool in_line = false;   // carry holds an unfinished line
  bool skipping = false;  // the line was parsed; its tail runs into the next chunk
  std::uint64_t lines = 0;

  auto finish_line = [&](const std::uint8_t* p, std::size_t n) {
    ++lines;
    const bool go_on = parser.Line(p, std::min(n, kLineKeep));
    if (go_on && every_100_lines && lines % 100 == 0) every_100_lines(lines);
    return go_on;
  };

  for (;;) {
    const std::size_t got = in.Read(chunk.get(), kChunk);
    if (in.error() != 0) {
      // Lines before the failure stay loaded, like records before a format
      // error; the file is not taken for a shorter one.
      parser.result.status = HexStatus::kReadError;
      parser.result.read_error = in.error();
      parser.result.lines = lines;
      return parser.result;
    }
    if (got == 0) break;
    const std::uint8_t* p = chunk.get();
    const std::uint8_t* end = p + got;
    while (p < end) {
      if (skipping) {
        const auto* nl =
            static_cast<const std::uint8_t*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (nl == nullptr) break;
        skipping = false;
        p = nl + 1;
        continue;
      }
      if (!in_line && static_cast<std::size_t>(end - p) > kLineKeep + 1) {
        // The whole record is in the chunk: parse it where it lies and look
        // for the newline only after its checksum, where it nearly always is.
        if (!finish_line(p, kLineKeep)) {
          parser.result.lines = lines;
          return parser.result;
        }
        const std::uint8_t* q = p + parser.parsed();
        if (q[0] == '\n') {
          p = q + 1;
        } else if (q[0] == '\r' && q[1] == '\n') {
          p = q + 2;
        } else {
          const auto* nl =
              static_cast<const std::uint8_t*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q)));
          if (nl == nullptr) {
            skipping = true;
            break;
          }
          p = nl + 1;
        }
        continue;
      }
      const auto* nl =
          static_cast<const std::uint8_t*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const std::uint8_t* line_end = nl != nullptr ? nl : end;
      const std::size_t n = static_cast<std::size_t>(line_end - p);
      if (in_line || nl == nullptr) {
        const std::size_t take = std::min(n, kLineKeep - carry_len);
        std::memcpy(carry.data() + carry_len, p, take);
        carry_len += take;
        in_line = true;
        if (nl == nullptr) break;
        in_line = false;
        const bool go_on = finish_line(carry.data(), carry_len);
        carry_len = 0;
        if (!go_on) {
          parser.result.lines = lines;
          return parser.result;
        }
      } else if (!finish_line(p, n)) {
        parser.result.lines = lines;
        return parser.result;
      }
      p = line_end + 1;
    }
  }
  if (in_line) finish_line(carry.data(), carry_len);
  parser.result.lines = lines;
  return parser.result;
}

}  // namespace brenvo
