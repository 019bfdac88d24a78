#include "core/operations/protection_commands.h"

#include <algorithm>
#include <array>

#include "core/catalogue/config_kinds.h"
#include "core/common/little_endian.h"
#include "core/config/config_defaults.h"
#include "core/config/protection_values.h"
#include "core/link/device_link.h"

namespace brenvo {
namespace {

constexpr std::size_t kPanelReplySize = 32;
constexpr std::size_t kProtectRegisterReplySize = 39;
constexpr std::size_t kModeByte = 4;

std::string NotAvailable(const Workbench& wb) { return Pick(kDeviceNotAvailableText, wb.LanguageFlag); }

// The sector commands' common part: bytes 2-3 the sector count, bytes 7-38
// the eight start addresses of the chip's row.
std::array<std::uint8_t, 32> SectorPayload(const SectorLayout& layout) {
  std::array<std::uint8_t, 32> payload{};
  for (std::size_t i = 0; i < layout.starts.size(); ++i) StoreU32(&payload[4 * i], layout.starts[i]);
  return payload;
}

const SectorLayout* ChipSectors(const Workbench& wb) {
  if (!config_kind::IsSectorProtect(wb.chip.config_kind)) return nullptr;
  return FindSectorLayout(wb.chip.param_d);
}

// Sends the first `length` bytes of the command block and reads a reply of
// `reply_length` bytes; the reply's first `needed` bytes must have arrived.
bool Exchange(ProgrammerChannel& ch, std::size_t length, std::size_t reply_length, std::size_t needed,
              std::uint32_t timeout_ms, std::vector<std::uint8_t>& out) {
  auto lock = ch.Lock();
  if (!ch.Send(length)) return false;
  const int got = ch.Read(reply_length, timeout_ms);
  if (got < 0 || static_cast<std::size_t>(got) < std::max<std::size_t>(needed, 1)) return false;
  out.assign(ch.reply().begin(), ch.reply().begin() + static_cast<std::ptrdiff_t>(needed));
  return true;
}

bool SendOnly(ProgrammerChannel& ch, std::size_t length) {
  auto lock = ch.Lock();
  return ch.Send(length);
}

// The transaction's start: a programmer in the slot and a chip that opens.
bool Open(Workbench& wb, ProgrammerChannel& ch, ProtectionResult& result) {
  if (!wb.programmers.IsOpen(ch.slot())) {
    result.message = NotAvailable(wb);
    return false;
  }
  const StepResult open = OpenChip(ch, wb.chip, wb.InterfaceByte);
  if (open.result != kChipReady) {
    result.message = open.message;
    return false;
  }
  return true;
}

// The chip's sector row, with the transaction opened for it; nullptr when
// the chip has no sectors or the open failed (`result` says why).
const SectorLayout* OpenSectors(Workbench& wb, ProgrammerChannel& ch, ProtectionResult& result) {
  const SectorLayout* layout = ChipSectors(wb);
  if (layout == nullptr || layout->count == 0) return nullptr;
  return Open(wb, ch, result) ? layout : nullptr;
}

// WriteSpecial or ClearProtection: the sector part, then byte 4 (lock mask or clear mode).
using SectorEncoder = std::size_t (*)(Block, std::uint16_t, std::span<const std::uint8_t>);
std::size_t EncodeSectorCommand(ProgrammerChannel& ch, SectorEncoder encode, const SectorLayout& layout,
                                std::uint8_t mode) {
  const auto payload = SectorPayload(layout);
  const std::size_t length = encode(ch.command(), static_cast<std::uint16_t>(layout.count), payload);
  ch.command()[kModeByte] = mode;
  return length;
}

// ReadSpecial of the sector states inside an open transaction.
bool ReadSectors(ProgrammerChannel& ch, const SectorLayout& layout, std::vector<std::uint8_t>& states) {
  const auto payload = SectorPayload(layout);
  const std::size_t length =
      EncodeReadSpecial(ch.command(), static_cast<std::uint16_t>(layout.count), payload);
  return Exchange(ch, length, kPanelReplySize, static_cast<std::size_t>(layout.count), kReplyTimeoutMs,
                  states);
}

// Ends the exchange: close, and the result of the last step.
ProtectionResult Finish(Workbench& wb, ProgrammerChannel& ch, bool ok, std::vector<std::uint8_t> bytes) {
  CloseTransaction(ch);
  ProtectionResult result;
  result.ok = ok;
  if (ok) {
    result.bytes = std::move(bytes);
  } else {
    result.message = NotAvailable(wb);
  }
  return result;
}

}  // namespace

std::uint8_t SectorClearMode(std::uint8_t config_kind, bool mode_98401) {
  switch (config_kind) {
    case config_kind::kSectorProtect98401:
      return mode_98401 ? 0 : 1;
    case config_kind::kSectorProtectFull:
      return 2;
    default:
      return 0;
  }
}

ProtectionResult ReadSectorProtection(Workbench& wb, ProgrammerChannel& ch) {
  ProtectionResult result;
  const SectorLayout* layout = OpenSectors(wb, ch, result);
  if (layout == nullptr) return result;
  std::vector<std::uint8_t> states;
  const bool ok = ReadSectors(ch, *layout, states);
  return Finish(wb, ch, ok, std::move(states));
}

ProtectionResult WriteSectorProtection(Workbench& wb, ProgrammerChannel& ch, std::uint8_t lock_mask) {
  ProtectionResult result;
  const SectorLayout* layout = OpenSectors(wb, ch, result);
  if (layout == nullptr) return result;
  const std::size_t length = EncodeSectorCommand(ch, EncodeWriteSpecial, *layout, lock_mask);
  std::vector<std::uint8_t> states;
  const bool ok = SendOnly(ch, length) && ReadSectors(ch, *layout, states);
  return Finish(wb, ch, ok, std::move(states));
}

ProtectionResult ClearSectorProtection(Workbench& wb, ProgrammerChannel& ch, std::uint8_t clear_mode) {
  ProtectionResult result;
  const SectorLayout* layout = OpenSectors(wb, ch, result);
  if (layout == nullptr) return result;
  const std::size_t length = EncodeSectorCommand(ch, EncodeClearProtection, *layout, clear_mode);
  // The chip takes long to clear; what the reply says is not looked at, but
  // a programmer that never answers ends the exchange here.
  std::vector<std::uint8_t> ignored;
  if (!Exchange(ch, length, kPanelReplySize, 0, kClearProtectionTimeoutMs, ignored)) {
    return Finish(wb, ch, false, {});
  }
  const StepResult reopen = ReopenChip(ch, wb.chip, wb.InterfaceByte);
  if (reopen.result != kChipReady) {
    result.message = reopen.message;
    return result;
  }
  std::vector<std::uint8_t> states;
  const bool ok = ReadSectors(ch, *layout, states);
  return Finish(wb, ch, ok, std::move(states));
}

ProtectionResult ReadProtectRegister(Workbench& wb, ProgrammerChannel& ch) {
  ProtectionResult result;
  if (wb.chip.config_kind != config_kind::kProtectRegister) return result;
  if (!Open(wb, ch, result)) return result;
  std::vector<std::uint8_t> reg;
  const bool ok = Exchange(ch, EncodeReadSpecial(ch.command(), 0), kPanelReplySize, 2, kReplyTimeoutMs, reg);
  if (ok) std::copy_n(reg.begin(), 2, wb.config_block.bytes.begin());
  return Finish(wb, ch, ok, std::move(reg));
}

ProtectionResult WriteProtectRegister(Workbench& wb, ProgrammerChannel& ch) {
  ProtectionResult result;
  if (wb.chip.config_kind != config_kind::kProtectRegister) return result;
  if (!Open(wb, ch, result)) return result;
  const std::array<std::uint8_t, 2> values{wb.config_block.bytes[0], wb.config_block.bytes[1]};
  const std::size_t length = EncodeWriteSpecial(ch.command(), 0, values);
  std::vector<std::uint8_t> reg;
  bool ok = SendOnly(ch, length);
  if (ok) {
    // The read-back is the short form: 32 bytes out, 39 bytes back.
    EncodeReadSpecial(ch.command(), 0);
    ok = Exchange(ch, kPanelReplySize, kProtectRegisterReplySize, 2, kReplyTimeoutMs, reg);
  }
  if (ok) std::copy_n(reg.begin(), 2, wb.config_block.bytes.begin());
  return Finish(wb, ch, ok, std::move(reg));
}

ProtectionResult ReadCalibrationBytes(Workbench& wb, ProgrammerChannel& ch) {
  ProtectionResult result;
  if (wb.chip.config_kind != config_kind::kAvrFuses) return result;
  const int count = AvrCalibrationByteCount(wb.chip.param_d);
  if (count <= 0) return result;
  if (!Open(wb, ch, result)) return result;
  std::vector<std::uint8_t> bytes;
  const bool ok = Exchange(ch, EncodeReadSpecial(ch.command(), static_cast<std::uint16_t>(count)),
                           kPanelReplySize, static_cast<std::size_t>(count), kReplyTimeoutMs, bytes);
  return Finish(wb, ch, ok, std::move(bytes));
}

}  // namespace brenvo
