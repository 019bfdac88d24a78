#include "core/files/intel_hex_writer.h"

#include <algorithm>
#include <array>

namespace brenvo {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}  // namespace

void HexTextWriter::Record(std::uint8_t type, std::uint16_t offset, const std::uint8_t* data, std::size_t count) {
  // ':' + 4 header pairs + data pairs + checksum pair + CR LF.
  char line[1 + 2 * (4 + 32 + 1) + 2];
  char* p = line;
  unsigned sum = static_cast<unsigned>(count) + (offset >> 8) + (offset & 0xFF) + type;
  auto put = [&p](unsigned v) {
    *p++ = kDigits[(v >> 4) & 0xF];
    *p++ = kDigits[v & 0xF];
  };
  *p++ = ':';
  put(static_cast<unsigned>(count));
  put(offset >> 8);
  put(offset & 0xFF);
  put(type);
  for (std::size_t i = 0; i < count; ++i) {
    put(data[i]);
    sum += data[i];
  }
  put((0x100 - (sum & 0xFF)) & 0xFF);
  *p++ = '\r';
  *p++ = '\n';
  text_.append(line, static_cast<std::size_t>(p - line));
  if (text_.size() >= kFlushAt) Flush();
}

void HexTextWriter::Block(const std::uint8_t* data, std::size_t length, std::uint32_t base) {
  for (std::size_t at = 0; at < length; at += 16) {
    const std::uint32_t address = base + static_cast<std::uint32_t>(at);
    if ((address & 0xFFFF) == 0) {
      const std::array<std::uint8_t, 2> upper{static_cast<std::uint8_t>(address >> 24),
                                              static_cast<std::uint8_t>(address >> 16)};
      Record(4, 0, upper.data(), 2);
    }
    Record(0, static_cast<std::uint16_t>(address & 0xFFFF), data + at, std::min<std::size_t>(16, length - at));
  }
}

void HexTextWriter::WriteHexBlock(std::span<const std::uint8_t> data, std::uint32_t base) {
  Block(data.data(), data.size(), base);
}

void HexTextWriter::WriteHexWordBlock(std::span<const std::uint8_t> data, std::uint32_t base) {
  const std::size_t records = (2 * data.size()) / 16;
  std::array<std::uint8_t, 16> words{};
  for (std::size_t k = 0; k < records; ++k) {
    for (std::size_t i = 0; i < 8; ++i) {
      words[2 * i] = data[8 * k + i];
      words[2 * i + 1] = 0x00;
    }
    Block(words.data(), words.size(), base + static_cast<std::uint32_t>(16 * k));
  }
}

void HexTextWriter::WriteEndRecord() { Record(1, 0, nullptr, 0); }

bool HexTextWriter::Flush() {
  if (!text_.empty()) {
    if (ok_) ok_ = sink_(text_);
    text_.clear();
  }
  return ok_;
}

std::string HexText(std::span<const std::uint8_t> data, std::uint32_t base) {
  std::string out;
  {
    HexTextWriter writer([&out](std::string_view text) {
      out.append(text);
      return true;
    });
    writer.WriteHexBlock(data, base);
    writer.WriteEndRecord();
  }
  return out;
}

}  // namespace brenvo
