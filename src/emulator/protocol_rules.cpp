#include "emulator/protocol_rules.h"

#include <cstdio>

#include "catalogue/algorithm_codes.h"
#include "core/common/little_endian.h"
#include "core/link/device_link.h"
#include "core/link/protocol.h"
#include "core/operations/pld_row_table.h"
#include "emulator/models/boot_loader.h"

namespace brenvo::emu {

namespace {

// The command table: how many bytes each code is sent with (0 where its
// length depends on its fields) and whether it belongs inside a transaction.
struct Rule {
  std::uint8_t code;
  const char* name;
  std::uint16_t length;
  std::uint16_t other_length;  // a second accepted length, or 0
  bool needs_open;
};

constexpr Rule kRules[] = {
    {op::kIdentify, "Identify", 5, 0, false},
    {op::kOpenTransaction, "OpenTransaction", 48, 0, false},
    {op::kCloseTransaction, "CloseTransaction", 4, 8, false},
    {op::kReadChipId, "ReadChipId", 8, 0, true},
    {op::kReadUserId, "ReadUserId", 18, 0, true},
    {op::kWriteUserId, "WriteUserId", 64, 0, true},
    {op::kReadConfig, "ReadConfig", 18, 0, true},
    {op::kWriteConfig, "WriteConfig", 64, 0, true},
    {op::kWriteUserRow, "WriteUserRow", 39, 0, true},
    {op::kReadUserRow, "ReadUserRow", 18, 0, true},
    {op::kWriteCode, "WriteCode", 0, 0, true},
    {op::kReadCode, "ReadCode", 18, 0, true},
    {op::kEraseChip, "EraseChip", 15, 0, true},
    {op::kReadData, "ReadData", 18, 0, true},
    {op::kWriteData, "WriteData", 0, 0, true},
    {op::kWriteLock, "WriteLock", 10, 0, true},
    {op::kReadLock, "ReadLock", 18, 0, true},
    // The kind-5 write of the protection panel reads back with a 32-byte block.
    {op::kReadSpecial, "ReadSpecial", 64, 32, true},
    {op::kWriteSpecial, "WriteSpecial", 64, 0, true},
    {op::kProtectionOff, "ProtectionOff", 10, 0, true},
    {op::kProtectionOn, "ProtectionOn", 10, 0, true},
    {op::kClearProtection, "ClearProtection", 64, 0, true},
    {op::kLogicVectors, "LogicSetup", 64, 0, true},
    {op::kLogicRun, "LogicStart", 4, 0, true},
    {op::kLogicPins, "LogicDrive", 64, 0, true},
    {op::kLogicRead, "LogicSample", 10, 0, true},
    {op::kFirmwareBlock, "FirmwareBlock", 87, 0, false},
    {op::kFirmwareStart, "FirmwareStart", 32, 0, false},
    {op::kSelfTestA, "SelfTestPrepare", 10, 0, false},
    {op::kSelfTestB, "SelfTestSet", 32, 0, false},
    {op::kSelfTestRead, "SelfTestMeasure", 18, 0, false},
    {op::kFlashProbe, "FlashProbe", 10, 0, false},
    {op::kQueryStatus, "QueryStatus", 5, 0, false},
    {op::kReset, "Reset", 4, 0, false},
};

const Rule* FindRule(std::uint8_t code) {
  for (const Rule& r : kRules) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

std::string Hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

bool IsPld(std::uint8_t protocol) { return protocol >= kAlgoPldFirst && protocol <= kAlgoPldLast; }
bool IsSram(std::uint8_t protocol) { return protocol >= kAlgoSramFirst && protocol <= kAlgoSramLast; }

// A block of `length` bytes at `offset` inside an area of `size` bytes.
std::optional<std::string> Inside(const char* area, std::uint64_t offset, std::uint64_t length,
                                  std::uint64_t size) {
  if (length == 0) return std::string("empty block in the ") + area + " area";
  if (offset + length > size) {
    return std::string("block ") + Hex(offset) + "+" + Hex(length) + " outside the " + area + " area of " +
           Hex(size) + " bytes";
  }
  return std::nullopt;
}

// A fuse-map row command: a row the device has, with that row's fuse count.
std::optional<std::string> CheckRow(std::span<const std::uint8_t> c, const OpenHeader& open) {
  const PldRowRecord* g = PldRowTable(open.variant);
  if (g == nullptr)
    return "fuse-map row for variant " + std::to_string(open.variant) + ", which has no row table";
  const int row = At(c, 4);
  const int count = U16At(c, 2);
  int expected = -1;
  if (!g->arch_fuses.empty() && row == g->arch_row) {
    expected = static_cast<int>(g->arch_fuses.size());
  } else if (g->ues_bytes > 0 && row == g->ues_row) {
    expected = 8 * g->ues_bytes;
  } else if (row < g->MainRows(open.code_size)) {
    expected = g->row_fuses;
  }
  if (expected < 0) return "fuse-map row " + std::to_string(row) + " does not exist";
  if (count != expected) {
    return "fuse-map row " + std::to_string(row) + " names " + std::to_string(count) +
           " fuses, the row has " + std::to_string(expected);
  }
  return std::nullopt;
}

std::optional<std::string> CheckCodeBlock(std::span<const std::uint8_t> c, const CommandContext& ctx) {
  const OpenHeader& open = *ctx.open;
  if (IsPld(open.protocol)) return CheckRow(c, open);
  if (IsSram(open.protocol)) return std::nullopt;  // the SRAM test request carries no address
  const bool words = ctx.chip != nullptr && (ctx.chip->flags & chip_flags::kWordAddressed) != 0;
  const std::uint64_t address = CodeCommandAddress(c);  // bits 24-31 in byte 1
  return Inside("code", words ? 2 * address : address, U16At(c, kCmdLength), open.code_size);
}

std::optional<std::string> CheckDataBlock(std::span<const std::uint8_t> c, const CommandContext& ctx) {
  std::uint64_t offset = U24At(c, kCmdAddress);
  if (ctx.chip != nullptr && (ctx.chip->flags & chip_flags::kDataOffset) != 0) {
    if (offset < ctx.chip->param_c)
      return "data address " + Hex(offset) + " below the data area's base " + Hex(ctx.chip->param_c);
    offset -= ctx.chip->param_c;
  }
  // The header carries 16 bits of data_size; a 64 KiB area shows as 0 there.
  std::uint64_t size = ctx.open->data_size;
  if (size == 0 && ctx.chip != nullptr) size = ctx.chip->data_size;
  return Inside("data", offset, U16At(c, kCmdLength), size);
}

std::optional<std::string> CheckUserRow(std::span<const std::uint8_t> c, const CommandContext& ctx,
                                        bool write) {
  if (ctx.chip == nullptr) return std::nullopt;  // only the chip's algorithm knows its user row
  const std::uint32_t offset = U24At(c, kCmdAddress);
  if (!write) return Inside("extra", offset, 1, ctx.chip->extra_size);
  const std::uint16_t length = U16At(c, kCmdLength);
  if (length > 32) return "user-row write of " + std::to_string(length) + " bytes (at most 32)";
  return Inside("extra", offset, length, ctx.chip->extra_size);
}

}  // namespace

OpenHeader DecodeOpenHeader(std::span<const std::uint8_t> c) {
  OpenHeader h;
  h.protocol = At(c, 1);
  h.variant = At(c, 2);
  h.data_size = U16At(c, 3);
  h.code_size = static_cast<std::uint32_t>(U16At(c, 12) | (static_cast<std::uint32_t>(U16At(c, 14)) << 16));
  return h;
}

std::uint32_t ReadConfigAddress(std::uint32_t code_size) { return code_size & 0xFFFFFF; }
std::uint32_t WriteConfigAddress(std::uint32_t code_size) { return (code_size - 56) & 0xFFFFFF; }

std::optional<std::string> ProtocolViolation(std::span<const std::uint8_t> c, const CommandContext& ctx) {
  if (c.empty()) return "empty command";
  const Rule* rule = FindRule(c[0]);
  char code[8];
  std::snprintf(code, sizeof code, "0x%.2X", c[0]);
  if (rule == nullptr) return std::string("unknown command code ") + code;
  const std::string what = std::string(code) + " " + rule->name + ": ";

  std::size_t expected = rule->length;
  const bool pld = ctx.open && IsPld(ctx.open->protocol);
  const bool sram = ctx.open && IsSram(ctx.open->protocol);
  if (rule->code == op::kWriteCode) {
    // Rows of a fuse map go in 64 bytes; the SRAM test request in 18;
    // everything else is the block's length plus the seven header bytes.
    expected = pld ? kRowCommandSize : sram ? 18 : U16At(c, kCmdLength) + kCmdPayload;
  } else if (rule->code == op::kWriteData) {
    expected = U16At(c, kCmdLength) + kCmdPayload;
  }
  if (c.size() != expected && (rule->other_length == 0 || c.size() != rule->other_length)) {
    return what + std::to_string(c.size()) + " bytes sent, the command has " + std::to_string(expected);
  }
  if (ctx.boot != nullptr) {
    if (auto why = ctx.boot->Violation(c, ctx.model)) return what + *why;
  }
  if (rule->needs_open && !ctx.open) return what + "sent before the chip was opened (no OpenTransaction)";
  if (!ctx.open) return std::nullopt;

  std::optional<std::string> bad;
  switch (rule->code) {
    case op::kReadCode:
      if (!pld && !sram && U16At(c, kCmdLength) > kBlockSize) {
        bad = "reply of " + std::to_string(U16At(c, kCmdLength)) + " bytes asked (at most " +
              std::to_string(kBlockSize) + ")";
        break;
      }
      [[fallthrough]];
    case op::kWriteCode:
      bad = CheckCodeBlock(c, ctx);
      break;
    case op::kReadData:
    case op::kWriteData:
      bad = CheckDataBlock(c, ctx);
      break;
    case op::kReadUserRow:
    case op::kWriteUserRow:
      bad = CheckUserRow(c, ctx, rule->code == op::kWriteUserRow);
      break;
    case op::kReadConfig:
    case op::kWriteConfig: {
      const std::uint32_t want = rule->code == op::kReadConfig ? ReadConfigAddress(ctx.open->code_size)
                                                               : WriteConfigAddress(ctx.open->code_size);
      const std::uint32_t got = U24At(c, kCmdAddress);
      if (got != want) bad = "configuration address " + Hex(got) + ", the chip's is " + Hex(want);
      break;
    }
    default:
      break;
  }
  if (bad) return what + *bad;
  return std::nullopt;
}

}  // namespace brenvo::emu
