// Intel HEX output: 16-byte data records with an extended linear address
// record at every 64 KiB boundary, upper-case digits, CR LF line ends. Text is
// produced into a bounded buffer and handed to the sink in pieces, so saving a
// 128 MiB image never holds its text in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace brenvo {

class HexTextWriter {
 public:
  using Sink = std::function<bool(std::string_view)>;
  explicit HexTextWriter(Sink sink) : sink_(std::move(sink)) { text_.reserve(kFlushAt + 128); }
  ~HexTextWriter() { Flush(); }
  HexTextWriter(const HexTextWriter&) = delete;
  HexTextWriter& operator=(const HexTextWriter&) = delete;

  // Records for `data` at linear address `base`.
  void WriteHexBlock(std::span<const std::uint8_t> data, std::uint32_t base);
  // Records in which every data byte is followed by 0x00 (data EEPROM of the
  // 12- and 14-bit PIC families); only whole 16-byte records are written.
  void WriteHexWordBlock(std::span<const std::uint8_t> data, std::uint32_t base);
  // ":00000001FF".
  void WriteEndRecord();
  // Passes what is buffered on; false once the sink failed.
  bool Flush();
  bool ok() const { return ok_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 18;
  void Record(std::uint8_t type, std::uint16_t offset, const std::uint8_t* data, std::size_t count);
  void Block(const std::uint8_t* data, std::size_t length, std::uint32_t base);

  Sink sink_;
  std::string text_;
  bool ok_ = true;
};

// The whole text of one block and the end record (tests and small areas).
std::string HexText(std::span<const std::uint8_t> data, std::uint32_t base);

}  // namespace brenvo
