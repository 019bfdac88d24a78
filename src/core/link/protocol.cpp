#include "core/link/protocol.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/common/little_endian.h"
#include "core/link/identity.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

const Bilingual kWriteErrorBytes = {"错误!  地址:0x%.6X   缓冲区数据:0x%.2X   校验值:0x%.2X",
                                    "ERROR!  Address:0x%.6X   Buffer Data:0x%.2X   Verify:0x%.2X"};
const Bilingual kWriteErrorWords = {"错误!  地址:0x%.6X   缓冲区数据:0x%.4X   校验值:0x%.4X",
                                    "ERROR!  Address:0x%.6X   Buffer Data:0x%.4X   Verify:0x%.4X"};

// Starts a command of `length` bytes: all of them zero, then the code.
std::size_t Begin(Block b, std::uint8_t code, std::size_t length) {
  std::fill_n(b.begin(), length, std::uint8_t{0});
  b[kCmdCode] = code;
  return length;
}

void PutLengthAddress(Block b, std::uint16_t length, std::uint32_t address) {
  StoreU16(&b[kCmdLength], length);
  StoreU24(&b[kCmdAddress], address);
}

void PutCodeAddress(Block b, std::uint32_t address) {
  StoreU24(&b[kCmdAddress], address);
  b[kCmdSub] = static_cast<std::uint8_t>(address >> 24);
}

std::size_t WithPayload(Block b, std::uint8_t code, std::uint32_t address,
                        std::span<const std::uint8_t> data) {
  const std::size_t n = std::min(data.size(), kMaxPayload);
  Begin(b, code, n + kCmdPayload);
  PutLengthAddress(b, static_cast<std::uint16_t>(n), address);
  std::copy_n(data.begin(), n, b.begin() + kCmdPayload);
  return n + kCmdPayload;
}

std::size_t Fixed64(Block b, std::uint8_t code, std::uint16_t parameter,
                    std::span<const std::uint8_t> payload) {
  Begin(b, code, 64);
  StoreU16(&b[kCmdLength], parameter);
  std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), 64 - kCmdPayload),
              b.begin() + kCmdPayload);
  return 64;
}

}  // namespace

std::array<std::uint8_t, kChipHeaderSize> ChipHeader(const SelectedChip& chip, std::uint8_t interface_byte) {
  std::array<std::uint8_t, kChipHeaderSize> h{};
  h[0] = op::kOpenTransaction;
  h[1] = chip.protocol;
  h[2] = chip.variant;
  StoreU16(&h[3], static_cast<std::uint16_t>(chip.data_size));
  h[5] = chip.voltage_a;
  StoreU16(&h[6], static_cast<std::uint16_t>(chip.param_c));
  h[8] = chip.voltage_b;
  StoreU16(&h[9], static_cast<std::uint16_t>(chip.param_d));
  h[11] = interface_byte;
  StoreU32(&h[12], chip.code_size);
  return h;
}

std::size_t EncodeOpenTransaction(Block b, const SelectedChip& chip, std::uint8_t interface_byte) {
  const auto h = ChipHeader(chip, interface_byte);
  std::copy(h.begin(), h.end(), b.begin());
  return h.size();
}

std::size_t EncodeCloseTransaction(Block b, bool long_form) {
  return Begin(b, op::kCloseTransaction, long_form ? 8 : 4);
}
std::size_t EncodeReadChipId(Block b) { return Begin(b, op::kReadChipId, 8); }
std::size_t EncodeReadUserId(Block b) { return Begin(b, op::kReadUserId, 18); }

std::size_t EncodeWriteUserId(Block b, std::span<const std::uint8_t, 32> user_id) {
  Begin(b, op::kWriteUserId, 64);
  std::copy(user_id.begin(), user_id.end(), b.begin() + kCmdPayload);
  return 64;
}

std::size_t EncodeReadConfig(Block b, std::uint16_t unit_count, std::uint32_t code_size) {
  Begin(b, op::kReadConfig, 18);
  PutLengthAddress(b, unit_count, code_size);
  return 18;
}

std::size_t EncodeWriteConfig(Block b, std::uint16_t write_count, std::uint32_t code_size,
                              std::span<const std::uint8_t, 32> config) {
  Begin(b, op::kWriteConfig, 64);
  PutLengthAddress(b, write_count, code_size - 56);
  std::copy(config.begin(), config.end(), b.begin() + kCmdPayload);
  return 64;
}

std::size_t EncodeWriteUserRow(Block b, std::uint32_t offset, std::span<const std::uint8_t, 32> row) {
  Begin(b, op::kWriteUserRow, 39);
  PutLengthAddress(b, 32, offset);
  std::copy(row.begin(), row.end(), b.begin() + kCmdPayload);
  return 39;
}

std::size_t EncodeReadUserRow(Block b, std::uint32_t offset, std::uint16_t length) {
  Begin(b, op::kReadUserRow, 18);
  PutLengthAddress(b, length, offset);
  return 18;
}

std::size_t EncodeWriteCode(Block b, std::uint32_t address, std::span<const std::uint8_t> data) {
  const std::size_t n = WithPayload(b, op::kWriteCode, address, data);
  PutCodeAddress(b, address);
  return n;
}

std::size_t EncodeReadCode(Block b, std::uint32_t address, std::uint16_t length) {
  Begin(b, op::kReadCode, 18);
  PutLengthAddress(b, length, address);
  PutCodeAddress(b, address);
  return 18;
}

std::uint32_t CodeCommandAddress(std::span<const std::uint8_t> c) {
  if (c.size() < kCmdAddress + 3) return 0;
  return LoadU24(&c[kCmdAddress]) | (static_cast<std::uint32_t>(c[kCmdSub]) << 24);
}

std::size_t EncodeEraseChip(Block b, std::uint16_t config_write_count) {
  Begin(b, op::kEraseChip, 15);
  StoreU16(&b[kCmdLength], config_write_count);
  return 15;  // bytes 12-14 stay zero
}

std::size_t EncodeReadData(Block b, std::uint32_t address, std::uint16_t length) {
  Begin(b, op::kReadData, 18);
  PutLengthAddress(b, length, address);
  return 18;
}

std::size_t EncodeWriteData(Block b, std::uint32_t address, std::span<const std::uint8_t> data) {
  return WithPayload(b, op::kWriteData, address, data);
}

std::size_t EncodeWriteLock(Block b, std::span<const std::uint8_t> lock) {
  Begin(b, op::kWriteLock, 10);
  std::copy_n(lock.begin(), std::min<std::size_t>(lock.size(), 3), b.begin() + kCmdPayload);
  return 10;
}

std::size_t EncodeReadLock(Block b) { return Begin(b, op::kReadLock, 18); }

std::size_t EncodeReadSpecial(Block b, std::uint16_t parameter, std::span<const std::uint8_t> payload) {
  return Fixed64(b, op::kReadSpecial, parameter, payload);
}
std::size_t EncodeWriteSpecial(Block b, std::uint16_t parameter, std::span<const std::uint8_t> payload) {
  return Fixed64(b, op::kWriteSpecial, parameter, payload);
}
std::size_t EncodeProtectionOff(Block b) { return Begin(b, op::kProtectionOff, 10); }
std::size_t EncodeProtectionOn(Block b) { return Begin(b, op::kProtectionOn, 10); }
std::size_t EncodeClearProtection(Block b, std::uint16_t parameter, std::span<const std::uint8_t> payload) {
  return Fixed64(b, op::kClearProtection, parameter, payload);
}

std::size_t EncodeFirmwareBlock(Block b, std::uint32_t offset, std::span<const std::uint8_t, 80> image) {
  return WithPayload(b, op::kFirmwareBlock, offset, image);
}
std::size_t EncodeFirmwareStart(Block b) { return Begin(b, op::kFirmwareStart, 32); }
std::size_t EncodeFlashProbe(Block b) { return Begin(b, op::kFlashProbe, 10); }
std::size_t EncodeQueryStatus(Block b) { return Begin(b, op::kQueryStatus, 5); }
std::size_t EncodeReset(Block b) { return Begin(b, op::kReset, 4); }

std::size_t EncodeRawCommand(Block b, std::uint8_t code, std::size_t length,
                             std::span<const std::uint8_t> payload) {
  length = std::clamp<std::size_t>(length, 1, kBlockSize);
  Begin(b, code, length);
  std::copy_n(payload.begin(), std::min(payload.size(), length - 1), b.begin() + 1);
  return length;
}

void PackRowBits(std::span<const std::uint8_t> bits, std::span<std::uint8_t> packed) {
  std::fill(packed.begin(), packed.end(), std::uint8_t{0});
  // MSB first; the last partial byte therefore ends up left-aligned.
  for (std::size_t i = 0; i < bits.size() && i / 8 < packed.size(); ++i) {
    if (bits[i] & 1) packed[i / 8] = static_cast<std::uint8_t>(packed[i / 8] | (0x80 >> (i % 8)));
  }
}

std::vector<std::uint8_t> UnpackRowBits(std::span<const std::uint8_t> packed, std::size_t count) {
  std::vector<std::uint8_t> bits(count, 0);
  for (std::size_t i = 0; i < count && i / 8 < packed.size(); ++i)
    bits[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
  return bits;
}

std::size_t EncodeReadRow(Block b, std::uint16_t fuses, std::uint8_t row, bool architecture) {
  Begin(b, op::kReadCode, 18);
  StoreU16(&b[kCmdLength], fuses);
  b[4] = row;
  b[5] = architecture ? row : 0;
  return 18;
}

std::size_t EncodeWriteRow(Block b, std::uint8_t row, std::span<const std::uint8_t> bits, bool architecture) {
  Begin(b, op::kWriteCode, kRowCommandSize);
  StoreU16(&b[kCmdLength], static_cast<std::uint16_t>(bits.size()));
  b[4] = row;
  b[5] = architecture ? row : 0;
  PackRowBits(bits, b.subspan(kCmdPayload, kRowCommandSize - kCmdPayload));
  return kRowCommandSize;
}

StatusReply DecodeStatusReply(std::span<const std::uint8_t> r, bool words) {
  auto at = [&](std::size_t i) -> std::uint8_t { return i < r.size() ? r[i] : 0; };
  StatusReply s;
  s.write_failed = at(0) != 0;
  s.read_back = words ? static_cast<std::uint16_t>(at(2) | (at(3) << 8)) : at(2);
  s.buffer_value = words ? static_cast<std::uint16_t>(at(4) | (at(5) << 8)) : at(4);
  s.address = static_cast<std::uint32_t>(at(6) | (at(7) << 8) | (at(8) << 16)) |
              (static_cast<std::uint32_t>(at(kStatusAddressHighByte)) << 24);
  s.overcurrent = at(9) != 0;
  return s;
}

std::string WriteErrorMessage(const StatusReply& s, bool words, std::int32_t lang) {
  return Format(Pick(words ? kWriteErrorWords : kWriteErrorBytes, lang), s.address, s.buffer_value,
                s.read_back);
}

std::uint32_t CodeAddress(const SelectedChip& chip, std::uint32_t byte_offset) {
  return (chip.flags & chip_flags::kWordAddressed) != 0 ? byte_offset >> 1 : byte_offset;
}

bool NeedsWideCodeAddresses(const SelectedChip& chip) {
  return chip.code_size > 0 && CodeAddress(chip, chip.code_size - 1) > 0xFFFFFF;
}

const Bilingual kChipTooLargeForProgrammerText = {
    "此编程器只能寻址16MB以内的地址，而本芯片容量更大：读写结果会出错，操作已取消。",
    "This programmer can only address the first 16 MiB, and this chip is larger: it would be read and "
    "written "
    "wrongly, so the operation was not started."};

bool ProgrammerReachesWholeChip(std::uint8_t model, const SelectedChip& chip) {
  // Our firmware (both models) takes address bits 24-31 from byte 1.
  return !NeedsWideCodeAddresses(chip) || model == kModelCorvel || model == kModelDanvik;
}

std::uint32_t DataAddress(const SelectedChip& chip, std::uint32_t byte_offset) {
  return (chip.flags & chip_flags::kDataOffset) != 0 ? byte_offset + chip.param_c : byte_offset;
}

std::vector<TransferBlock> CodeBlocks(const SelectedChip& chip, std::uint32_t n, ReservedRange reserved) {
  std::vector<TransferBlock> blocks;
  if (n == 0) return blocks;
  const bool jump = (chip.flags & chip_flags::kReservedRange) != 0 && reserved.end > reserved.start;
  const std::uint32_t full = chip.code_size / n;
  std::uint32_t k = 0;
  while (k < full) {
    std::uint32_t offset = n * k;
    if (jump && offset == reserved.start) {
      // The reserved range stays blank: the next block starts at its end.
      offset = reserved.end;
      k = reserved.end / n;
      if (k >= full || offset + n > chip.code_size) break;
    }
    blocks.push_back({k, offset, n, CodeAddress(chip, offset), false});
    ++k;
  }
  if (const std::uint32_t rest = chip.code_size % n; rest != 0) {
    const std::uint32_t offset = n * std::max(k, full);
    blocks.push_back({k, offset, rest, CodeAddress(chip, offset), true});
  }
  return blocks;
}

std::uint32_t CodeProgressRange(const SelectedChip& chip, ReservedRange reserved) {
  if ((chip.flags & chip_flags::kReservedRange) == 0 || reserved.end <= reserved.start) return chip.code_size;
  const std::uint32_t skipped = reserved.end - reserved.start;
  return chip.code_size > skipped ? chip.code_size - skipped : 0;
}

std::vector<TransferBlock> DataBlocks(const SelectedChip& chip, std::uint32_t n) {
  std::vector<TransferBlock> blocks;
  const std::uint32_t m = std::min(n, chip.data_size);
  if (m == 0) return blocks;
  for (std::uint32_t k = 0; k < chip.data_size / m; ++k) {
    blocks.push_back({k, k * m, m, DataAddress(chip, k * m), false});
  }
  return blocks;
}

// ---- channel and composite steps ----

ProgrammerChannel ProgrammerChannel::SlotOne(Workbench& wb) {
  return ProgrammerChannel(wb.programmers, {1, 0}, false, wb.command_block, wb.reply_block, wb.LanguageFlag);
}

ProgrammerChannel::ProgrammerChannel(ProgrammerSlots& slots, ProgrammerHandle handle,
                                     std::span<std::uint8_t, kBlockSize> command,
                                     std::span<std::uint8_t, kBlockSize> reply, std::int32_t language_flag)
    : ProgrammerChannel(slots, handle, true, command, reply, language_flag) {}

ProgrammerChannel::ProgrammerChannel(ProgrammerSlots& slots, ProgrammerHandle handle, bool explicit_handle,
                                     std::span<std::uint8_t, kBlockSize> command,
                                     std::span<std::uint8_t, kBlockSize> reply, std::int32_t language_flag)
    : slots_(&slots),
      handle_(handle),
      explicit_(explicit_handle),
      command_(command),
      reply_(reply),
      language_(language_flag),
      read_errors_(explicit_handle ? nullptr : slots.notifier) {}

bool ProgrammerChannel::Send(std::size_t length) {
  const std::span<const std::uint8_t> bytes(command_.data(), std::min(length, kBlockSize));
  return (explicit_ ? SendCommandTo(*slots_, handle_, bytes) : SendCommand(*slots_, bytes)) == 1;
}

int ProgrammerChannel::Read(std::size_t length, std::uint32_t timeout_ms) {
  const std::span<std::uint8_t> into(reply_.data(), std::min(length, kBlockSize));
  return explicit_ ? ReadReplyFrom(*slots_, handle_, into, timeout_ms)
                   : ReadReply(*slots_, into, timeout_ms, read_errors_, language_);
}

namespace {

constexpr std::size_t kOvercurrentByte = 9;

// QueryStatus and its reply; nullopt-like false when the reply is too short to
// hold the overcurrent flag (a failed read must not pass as "all well").
bool QueryStatus(ProgrammerChannel& ch, StatusReply& status, bool words) {
  ch.Send(EncodeQueryStatus(ch.command()));
  const int n = ch.Read(kStatusReplySize, kReplyTimeoutMs);
  if (n <= static_cast<int>(kOvercurrentByte)) return false;
  status =
      DecodeStatusReply(std::span<const std::uint8_t>(ch.reply().data(), static_cast<std::size_t>(n)), words);
  return true;
}

bool Words(const SelectedChip& chip) { return chip.DisplayUnit() == 1; }

StepResult NotAvailable(const ProgrammerChannel& ch) {
  return {kChipNotAvailable, Pick(kDeviceNotAvailableText, ch.language()), true};
}

StepResult Overcurrent(ProgrammerChannel& ch) {
  CloseTransaction(ch);
  return {kChipOvercurrent, Pick(kOvercurrentText, ch.language()), true};
}

}  // namespace

StepResult OpenChip(ProgrammerChannel& ch, const SelectedChip& chip, std::uint8_t interface_byte) {
  auto lock = ch.Lock();
  if (!ch.Send(EncodeOpenTransaction(ch.command(), chip, interface_byte))) return NotAvailable(ch);
  StatusReply status;
  if (!QueryStatus(ch, status, Words(chip))) {
    CloseTransaction(ch);
    return NotAvailable(ch);
  }
  if (status.overcurrent) return Overcurrent(ch);
  return {};
}

StepResult ReopenChip(ProgrammerChannel& ch, const SelectedChip& chip, std::uint8_t interface_byte) {
  {
    auto lock = ch.Lock();
    StatusReply status;
    if (!QueryStatus(ch, status, Words(chip))) {
      CloseTransaction(ch);
      return NotAvailable(ch);
    }
    if (status.overcurrent) return Overcurrent(ch);
    CloseTransaction(ch);
  }
  // The programmer needs the pause to power the chip down before the new header.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return OpenChip(ch, chip, interface_byte);
}

PollResult PollStatus(ProgrammerChannel& ch, const SelectedChip& chip) {
  auto lock = ch.Lock();
  StatusReply status;
  if (!QueryStatus(ch, status, Words(chip))) return {false, Pick(kDeviceNotAvailableText, ch.language())};
  if (status.overcurrent) return {false, Pick(kOvercurrentText, ch.language())};
  if (!status.write_failed) return {};
  return {false, WriteErrorMessage(status, Words(chip), ch.language())};
}

bool CloseTransaction(ProgrammerChannel& ch, bool long_form) {
  auto lock = ch.Lock();
  return ch.Send(EncodeCloseTransaction(ch.command(), long_form));
}

bool CloseTransactionConfirmed(ProgrammerChannel& ch) {
  auto lock = ch.Lock();
  if (!CloseTransaction(ch)) return false;
  ch.Send(EncodeQueryStatus(ch.command()));
  return ch.Read(kStatusReplySize, kReplyTimeoutMs) > static_cast<int>(kOvercurrentByte);
}

}  // namespace brenvo
