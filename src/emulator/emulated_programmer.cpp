#include "emulator/emulated_programmer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include "catalogue/algorithm_codes.h"
#include "core/common/atomic_file.h"
#include "core/common/little_endian.h"
#include "core/link/protocol.h"
#include "core/operations/pld_row_table.h"
#include "emulator/config/config_cells.h"

namespace brenvo::emu {

namespace {

constexpr std::size_t kConfigAreaSize = 32;
constexpr std::size_t kUserIdAreaSize = 32;
constexpr std::size_t kLockAreaSize = 3;
constexpr std::size_t kMaxReply = 4096;

bool ParseNumber(std::string_view text, std::uint32_t& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

MemoryKind MemoryKindOf(std::uint8_t protocol) {
  if (protocol >= kAlgoPldFirst && protocol <= kAlgoPldLast) return MemoryKind::kFuseMap;
  switch (protocol) {
    case kAlgoParallelEprom:
    case kAlgoParallelEprom16:
      return MemoryKind::kEprom;
    case kAlgoParallelEeprom:
    case kAlgoI2cEeprom:
    case kAlgoMicrowireEeprom:
    case kAlgoSpiEeprom:
      return MemoryKind::kEeprom;
    default:
      return MemoryKind::kFlash;
  }
}

const char* AreaFileName(Area area) {
  static const char* const names[kAreaCount] = {"code.bin", "data.bin", "extra.bin", "config.bin", "userid.bin", "lock.bin"};
  return names[static_cast<int>(area)];
}

EmulatedProgrammer::EmulatedProgrammer(EmulatedIdentity identity, std::optional<SelectedChip> chip)
    : identity_(std::move(identity)) {
  Insert(std::move(chip));
  dirty_ = false;
}

void EmulatedProgrammer::Insert(std::optional<SelectedChip> chip, bool reversed) {
  chip_ = std::move(chip);
  logic_.Insert(chip_, reversed);
  for (auto& a : areas_) a.clear();
  secured_ = false;
  protection_on_ = false;
  write_failed_ = false;
  cells_ = ChipCells{};
  if (!chip_) return;
  const bool fuses = MemoryKindOf(chip_->protocol) == MemoryKind::kFuseMap;
  area(Area::kCode).assign(chip_->code_size, fuses ? 1 : 0xFF);
  area(Area::kData).assign(chip_->data_size, 0xFF);
  area(Area::kExtra).assign(chip_->extra_size, 0xFF);
  area(Area::kConfig).assign(kConfigAreaSize, 0xFF);
  area(Area::kUserId).assign(kUserIdAreaSize, 0xFF);
  area(Area::kLock).assign(kLockAreaSize, 0xFF);
  cells_ = ChipCellsOf(*chip_);
  cells_.config.Fill(area(Area::kConfig));
  cells_.user_id.Fill(area(Area::kUserId));
  cells_.lock.Fill(area(Area::kLock));
  protection_.Insert(*chip_);
  dirty_ = true;
}

bool EmulatedProgrammer::Words() const { return chip_ && chip_->DisplayUnit() == 1; }

void EmulatedProgrammer::PowerUp() {
  open_.reset();
  boot_.PowerUp(identity_.model);
}

bool EmulatedProgrammer::TakeCloseEvent() {
  const bool e = close_event_;
  close_event_ = false;
  return e;
}

bool EmulatedProgrammer::ApplyFault(std::string_view fault, std::string* error) {
  std::string_view kind = fault;
  std::string_view arg;
  if (const auto eq = fault.find('='); eq != std::string_view::npos) {
    kind = fault.substr(0, eq);
    arg = fault.substr(eq + 1);
  }
  std::uint32_t n = 0;
  auto need_number = [&](std::string_view text) {
    if (ParseNumber(text, n)) return true;
    if (error != nullptr) *error = "fault " + std::string(kind) + " needs a number, got '" + std::string(text) + "'";
    return false;
  };
  if (kind == "overcurrent" && arg.empty()) {
    faults_.overcurrent_at_open = true;
  } else if (kind == "overcurrent-transfer") {
    if (arg.empty()) {
      n = 1;
    } else if (!need_number(arg)) {
      return false;
    }
    faults_.overcurrent_after = static_cast<int>(std::max<std::uint32_t>(n, 1));
  } else if (kind == "verify-fail") {
    if (!need_number(arg)) return false;
    faults_.verify_fail = n;
  } else if (kind == "stuck") {
    std::string_view addr = arg;
    std::uint32_t mask = 0x01;
    if (const auto slash = arg.find('/'); slash != std::string_view::npos) {
      addr = arg.substr(0, slash);
      if (!need_number(arg.substr(slash + 1))) return false;
      mask = n & 0xFF;
    }
    if (!need_number(addr)) return false;
    faults_.stuck[n] = static_cast<std::uint8_t>(mask);
  } else if (kind == "timeout") {
    if (arg.empty()) {
      faults_.silent_replies = -1;
    } else {
      if (!need_number(arg)) return false;
      faults_.silent_replies = static_cast<int>(n);
    }
  } else if (kind == "vanish") {
    if (!need_number(arg)) return false;
    faults_.vanish_after = static_cast<int>(std::max<std::uint32_t>(n, 1));
  } else if (kind == "no-return" && arg.empty()) {
    faults_.no_return = true;
  } else if (auto sram = sram_.ApplyFault(kind, arg, error)) {
    return *sram;
  } else if (auto drivers = self_test_.ApplyFault(kind, arg, error)) {
    return *drivers;
  } else if (auto probe = probe_.ApplyFault(kind, arg, error)) {
    return *probe;
  } else if (const auto logic = logic_.ApplyFault(kind, arg, error)) {
    return *logic;
  } else {
    if (error != nullptr) {
      *error = "unknown fault '" + std::string(fault) +
               "' (overcurrent, overcurrent-transfer[=N], verify-fail=ADDR, stuck=ADDR[/MASK], timeout[=N], vanish=N, "
               "no-return, sram-address-short=A,B, sram-address-open=A, sram-dead, driver=LATCH/BIT, "
               "no-overcurrent[=vpp|vcc], flash-id=HEX, logic-stuck=POS/LEVEL, logic-dead)";
    }
    return false;
  }
  return true;
}

void EmulatedProgrammer::ClearFaults() {
  faults_ = {};
  sram_.ClearFaults();
  self_test_.ClearFaults();
  probe_.ClearFaults();
  logic_.ClearFaults();
}

Response EmulatedProgrammer::Handle(std::span<const std::uint8_t> c) {
  Response r;
  if (c.empty()) return r;
  ++transfers_;
  if (faults_.overcurrent_after > 0 && --faults_.overcurrent_after == 0) faults_.overcurrent_now = true;
  if (faults_.vanish_after > 0 && --faults_.vanish_after == 0) r.vanish = true;
  // A command the firmware would refuse is not carried out and not answered.
  if (auto why = ProtocolViolation(c, {open_, chip_ ? &*chip_ : nullptr, &boot_, identity_.model})) {
    ++violations_;
    constexpr std::size_t kKeptReasons = 16;
    if (violation_log_.size() < kKeptReasons) violation_log_.push_back(*why);
    r.violation = std::move(why);
    return r;
  }

  const bool fuses = chip_ && MemoryKindOf(chip_->protocol) == MemoryKind::kFuseMap;
  const bool word_addressed = chip_ && (chip_->flags & chip_flags::kWordAddressed) != 0;
  const std::uint32_t address = U24At(c, 4);
  const std::uint16_t length = U16At(c, 2);
  auto payload = [&](std::size_t n) { return c.subspan(std::min(c.size(), kCmdPayload)).first(std::min(n, c.size() > kCmdPayload ? c.size() - kCmdPayload : 0)); };
  auto data_offset = [&]() -> std::uint32_t {
    if (chip_ && (chip_->flags & chip_flags::kDataOffset) != 0) {
      return address >= chip_->param_c ? address - chip_->param_c : 0xFFFFFFFFu;
    }
    return address;
  };

  switch (c[0]) {
    case op::kIdentify:
      r.reply = Identify();
      break;
    case op::kOpenTransaction:
      sram_.Open(c);
      logic_.Reset();
      open_ = DecodeOpenHeader(c);
      write_failed_ = false;
      faults_.overcurrent_now = faults_.overcurrent_at_open;
      break;
    case op::kCloseTransaction:
      sram_.Close();
      self_test_.Release();
      logic_.Reset();
      open_.reset();
      close_event_ = true;
      break;
    case op::kReadChipId:
      r.reply = ChipIdReply();
      break;
    // The configuration, lock and user-ID cells keep what the chip's family
    // can hold (emulator/config/).
    case op::kReadUserId: {
      const auto& a = area(Area::kUserId);
      r.reply = RegisterReply(std::span(a).first(std::min(a.size(), cells_.user_id.size)));
      break;
    }
    case op::kWriteUserId:
      cells_.user_id.Write(area(Area::kUserId), payload(kUserIdAreaSize), kUserIdAreaSize);
      dirty_ = true;
      break;
    case op::kReadConfig: {
      const auto& a = area(Area::kConfig);
      r.reply = RegisterReply(std::span(a).first(std::min(a.size(), cells_.ConfigBytes(length))));
      break;
    }
    case op::kWriteConfig:
      cells_.config.Write(area(Area::kConfig), payload(kConfigAreaSize), cells_.ConfigBytes(length));
      dirty_ = true;
      break;
    case op::kWriteUserRow: {
      auto& a = area(Area::kExtra);
      auto p = payload(length);
      for (std::size_t i = 0; i < p.size(); ++i) {
        if (address + i < a.size()) a[address + i] = p[i];
      }
      dirty_ = true;
      break;
    }
    case op::kReadUserRow:
      r.reply = ReadArea(Area::kExtra, address, length);
      break;
    case op::kWriteCode:
      if (sram_.TestOpen()) {
        auto replies = sram_.Run(c, chip_, faults_.stuck);
        r.delay = replies.front().after;
        r.reply = std::move(replies.front().bytes);
        r.more.assign(std::make_move_iterator(replies.begin() + 1), std::make_move_iterator(replies.end()));
      } else if (fuses) {
        WriteRow(c);
      } else {
        const std::uint32_t a = CodeCommandAddress(c);  // bits 24-31 in byte 1
        WriteCode(word_addressed ? a * 2 : a, payload(length));
      }
      break;
    case op::kReadCode:
      if (fuses) {
        r.reply = ReadRow(c);
      } else {
        const std::uint32_t a = CodeCommandAddress(c);
        r.reply = ReadArea(Area::kCode, word_addressed ? a * 2 : a, length);
      }
      break;
    case op::kEraseChip:
      Erase();
      r.reply = std::vector<std::uint8_t>(kStatusReplySize, 0);
      r.delay = fuses || !chip_ ? std::chrono::microseconds(100000)
                                : std::chrono::microseconds(10000 + chip_->code_size / 8);
      break;
    case op::kReadData:
      r.reply = ReadArea(Area::kData, data_offset(), length);
      break;
    case op::kWriteData:
      WriteData(data_offset(), payload(length));
      break;
    case op::kWriteLock:
      if (fuses) {
        secured_ = true;
      } else {
        cells_.lock.Write(area(Area::kLock), payload(kLockAreaSize), kLockAreaSize);
      }
      dirty_ = true;
      break;
    case op::kReadLock: {
      const auto& a = area(Area::kLock);
      r.reply = RegisterReply(std::span(a).first(std::min(a.size(), cells_.lock.size)));
      break;
    }
    case op::kReadSpecial:
      r.reply = chip_ && protection_.Handles(*chip_) ? protection_.Read(*chip_) : Special(length);
      break;
    case op::kWriteSpecial:
      if (chip_ && protection_.Handles(*chip_)) protection_.Write(*chip_, c);
      break;
    case op::kProtectionOff:
      protection_on_ = false;
      break;
    case op::kProtectionOn:
      protection_on_ = true;
      break;
    case op::kClearProtection:
      if (chip_) protection_.Clear(*chip_);
      r.reply = std::vector<std::uint8_t>(kStatusReplySize, 0);
      break;
    case op::kFirmwareStart:
      r.delay = boot_.Erase(At(c, 7), identity_.model);
      r.reply = std::vector<std::uint8_t>(kStatusReplySize, 0);
      break;
    case op::kFirmwareBlock:
      boot_.Write(c);
      break;
    case op::kReset:
      // The programmer leaves the bus and comes back in (or out of) its boot loader.
      open_.reset();
      boot_.Reset(identity_.model);
      r.vanish = true;
      if (!faults_.no_return) r.rejoin_after = std::chrono::milliseconds(300);
      break;
    case op::kSelfTestA:
      self_test_.Prepare(c);
      break;
    case op::kSelfTestB:
      self_test_.Set(c);
      break;
    case op::kSelfTestRead:
      r.reply = self_test_.Measure(chip_, faults_.overcurrent_now);
      break;
    case op::kFlashProbe:
      r.reply = probe_.Reply(c, chip_);
      break;
    case op::kQueryStatus:
      r.reply = Status();
      break;
    case op::kLogicVectors:
    case op::kLogicRun:
    case op::kLogicPins:
    case op::kLogicRead:
      r.reply = logic_.Handle(c);
      break;
    default:
      // Firmware blocks and reset: accepted without a reply (unknown codes
      // were refused above).
      break;
  }

  if (r.reply && faults_.silent_replies != 0) {
    r.reply.reset();
    if (faults_.silent_replies > 0) --faults_.silent_replies;
    // Once a reply is swallowed the ones after it are not sent either.
    r.more.clear();
  }
  return r;
}

std::vector<std::uint8_t> EmulatedProgrammer::Identify() const {
  std::vector<std::uint8_t> r(64, 0);
  r[1] = identity_.status;
  const auto version = boot_.ReportedVersion();
  r[4] = version ? version->minor : identity_.fw_minor;
  r[5] = version ? version->major : identity_.fw_major;
  r[6] = identity_.model;
  std::copy_n(identity_.device_code.begin(), std::min<std::size_t>(identity_.device_code.size(), 8), r.begin() + 7);
  std::copy_n(identity_.serial.begin(), std::min<std::size_t>(identity_.serial.size(), 24), r.begin() + 15);
  r[39] = identity_.hw_version;
  return r;
}

std::vector<std::uint8_t> EmulatedProgrammer::Status() const {
  std::vector<std::uint8_t> r(kStatusReplySize, 0);
  if (write_failed_) {
    r[0] = 1;
    StoreU16(&r[2], fail_got_);
    StoreU16(&r[4], fail_wanted_);
    StoreU24(&r[6], fail_address_);
    r[kStatusAddressHighByte] = static_cast<std::uint8_t>(fail_address_ >> 24);
  }
  r[9] = faults_.overcurrent_now || logic_.overcurrent() ? 1 : 0;
  return r;
}

std::vector<std::uint8_t> EmulatedProgrammer::ChipIdReply() const {
  std::vector<std::uint8_t> r(kChipIdReplySize, 0);
  if (!chip_) return r;
  const std::uint32_t id = chip_->chip_id;
  constexpr std::uint16_t kRevision = 3;
  switch (chip_->protocol) {
    case kAlgoPic14:  // 9-bit device ID above a 5-bit revision
      r[0] = 4;
      StoreU16(&r[2], static_cast<std::uint16_t>((id << 5) | kRevision));
      break;
    case kAlgoPic18:  // device ID word whose low 5 bits are the revision
      r[0] = 3;
      StoreU16(&r[2], static_cast<std::uint16_t>((id & 0xFFE0) | kRevision));
      break;
    case kAlgoPic18J:  // two 16-bit words
      r[0] = 2;
      StoreU32(&r[2], id);
      break;
    default:
      // The byte-list form names how many ID bytes follow.
      r[0] = 1;
      r[1] = static_cast<std::uint8_t>(std::clamp(chip_->id_length, 0, 4));
      for (int i = 0; i < std::clamp(chip_->id_length, 0, 4); ++i) {
        r[2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
      }
      break;
  }
  return r;
}

std::vector<std::uint8_t> EmulatedProgrammer::RegisterReply(std::span<const std::uint8_t> payload) const {
  std::vector<std::uint8_t> r(kRegisterPayloadOffset, 0);
  r.insert(r.end(), payload.begin(), payload.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(payload.size()), 57));
  return r;
}

std::uint8_t EmulatedProgrammer::CodeByte(std::uint32_t offset) const {
  const auto& code = area(Area::kCode);
  if (offset >= code.size()) return 0xFF;
  std::uint8_t v = code[offset];
  if (auto it = faults_.stuck.find(offset); it != faults_.stuck.end()) v = static_cast<std::uint8_t>(v & ~it->second);
  return v;
}

std::vector<std::uint8_t> EmulatedProgrammer::ReadArea(Area a, std::uint32_t offset, std::uint32_t length) const {
  // A raw block is as long as the command asked; what lies outside the area
  // reads as erased. An empty message would look like a closed link.
  length = std::clamp<std::uint32_t>(length, 1, kMaxReply);
  std::vector<std::uint8_t> r(length, 0xFF);
  const auto& src = area(a);
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
    if (at >= src.size()) break;
    r[i] = a == Area::kCode ? CodeByte(static_cast<std::uint32_t>(at)) : src[at];
  }
  return r;
}

void EmulatedProgrammer::RecordWriteError(std::uint32_t offset, std::uint16_t wanted, std::uint16_t got) {
  if (write_failed_) return;  // the first failure is the one reported
  write_failed_ = true;
  fail_address_ = offset;
  fail_wanted_ = wanted;
  fail_got_ = got;
}

void EmulatedProgrammer::WriteCode(std::uint32_t offset, std::span<const std::uint8_t> data) {
  if (!chip_) return;
  auto& code = area(Area::kCode);
  const MemoryKind kind = MemoryKindOf(chip_->protocol);
  const bool locked = kind == MemoryKind::kEeprom && protection_on_;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
    if (at >= code.size()) break;
    if (locked || protection_.Locked(*chip_, static_cast<std::uint32_t>(at)) ||
        (faults_.verify_fail && *faults_.verify_fail == at)) {
      continue;
    }
    code[at] = kind == MemoryKind::kEeprom ? data[i] : static_cast<std::uint8_t>(code[at] & data[i]);
  }
  dirty_ = true;
  // The firmware reads every byte back; the first that differs is reported.
  auto wanted = [&](std::uint64_t at) -> std::uint8_t {
    return at >= offset && at < offset + data.size() ? data[at - offset] : CodeByte(static_cast<std::uint32_t>(at));
  };
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
    if (at >= code.size()) break;
    if (CodeByte(static_cast<std::uint32_t>(at)) == data[i]) continue;
    if (Words()) {
      const std::uint64_t base = at & ~std::uint64_t{1};
      RecordWriteError(static_cast<std::uint32_t>(base / 2),
                       static_cast<std::uint16_t>(wanted(base) | (wanted(base + 1) << 8)),
                       static_cast<std::uint16_t>(CodeByte(static_cast<std::uint32_t>(base)) |
                                                  (CodeByte(static_cast<std::uint32_t>(base + 1)) << 8)));
    } else {
      RecordWriteError(static_cast<std::uint32_t>(at), data[i], CodeByte(static_cast<std::uint32_t>(at)));
    }
    break;
  }
}

void EmulatedProgrammer::WriteData(std::uint32_t offset, std::span<const std::uint8_t> data) {
  if (!chip_) return;
  auto& a = area(Area::kData);
  // Data areas are EEPROM: byte writes, unless software data protection is on.
  const bool locked = MemoryKindOf(chip_->protocol) == MemoryKind::kEeprom && protection_on_;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
    if (at >= a.size()) break;
    if (!locked) a[at] = data[i];
    if (a[at] != data[i]) RecordWriteError(static_cast<std::uint32_t>(at), data[i], a[at]);
  }
  dirty_ = true;
}

std::vector<std::uint8_t> EmulatedProgrammer::ReadRow(std::span<const std::uint8_t> c) const {
  std::vector<std::uint8_t> reply(kRowReplySize, 0);
  const PldRowRecord* rec = chip_ ? PldRowTable(chip_->variant) : nullptr;
  if (rec == nullptr) return reply;
  const auto& code = area(Area::kCode);
  const std::uint16_t count = U16At(c, 2);
  const std::uint8_t row = At(c, 4);
  const int rows = rec->MainRows(chip_->code_size);
  std::vector<std::uint8_t> bits;
  auto fuse = [&](std::int64_t f) -> std::uint8_t {
    return f >= 0 && static_cast<std::size_t>(f) < code.size() ? code[static_cast<std::size_t>(f)] & 1 : 1;
  };
  if (row == rec->arch_row) {
    for (std::int32_t f : rec->arch_fuses) bits.push_back(fuse(f));
  } else if (row == rec->ues_row) {
    for (int i = 0; i < 8 * rec->ues_bytes; ++i) bits.push_back(fuse(rec->ues_first_fuse + i));
  } else if (row < rows) {
    // A secured device reads its AND array as all zero.
    for (int b = 0; b < rec->row_fuses; ++b) bits.push_back(secured_ ? 0 : fuse(row + static_cast<std::int64_t>(b) * rec->stride));
  }
  bits.resize(std::min<std::size_t>(bits.size(), count));
  PackRowBits(bits, reply);
  return reply;
}

void EmulatedProgrammer::WriteRow(std::span<const std::uint8_t> c) {
  const PldRowRecord* rec = chip_ ? PldRowTable(chip_->variant) : nullptr;
  if (rec == nullptr) return;
  auto& code = area(Area::kCode);
  const std::uint16_t count = U16At(c, 2);
  const std::uint8_t row = At(c, 4);
  const int rows = rec->MainRows(chip_->code_size);
  const auto packed = c.size() > kCmdPayload ? c.subspan(kCmdPayload) : std::span<const std::uint8_t>();
  const auto bits = UnpackRowBits(packed, std::min<std::size_t>(count, packed.size() * 8));
  std::vector<std::int64_t> targets;
  if (row == rec->arch_row) {
    targets.assign(rec->arch_fuses.begin(), rec->arch_fuses.end());
  } else if (row == rec->ues_row) {
    for (int i = 0; i < 8 * rec->ues_bytes; ++i) targets.push_back(rec->ues_first_fuse + i);
  } else if (row < rows) {
    for (int b = 0; b < rec->row_fuses; ++b) targets.push_back(row + static_cast<std::int64_t>(b) * rec->stride);
  }
  // Like flash cells, programming a fuse only clears it; erase sets all to 1.
  for (std::size_t i = 0; i < targets.size() && i < bits.size(); ++i) {
    const auto f = static_cast<std::size_t>(targets[i]);
    if (f < code.size()) code[f] = static_cast<std::uint8_t>(code[f] & bits[i]);
  }
  dirty_ = true;
}

std::vector<std::uint8_t> EmulatedProgrammer::Special(std::uint16_t parameter) const {
  std::vector<std::uint8_t> r(64, 0xFF);
  if (!chip_) return r;
  if (chip_->protocol == kAlgo8051OptionUnique) {
    // A factory unique value: fixed per programmer serial, so runs repeat.
    std::uint32_t h = 2166136261u;
    for (char ch : identity_.serial) h = (h ^ static_cast<std::uint8_t>(ch)) * 16777619u;
    for (auto& b : r) {
      h = h * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(h >> 16);
    }
    return r;
  }
  for (std::size_t i = 0; i < std::min<std::size_t>(parameter, r.size()); ++i) {
    r[i] = static_cast<std::uint8_t>(0x9A + 7 * i);  // RC oscillator calibration values
  }
  return r;
}

void EmulatedProgrammer::Erase() {
  if (!chip_) return;
  const MemoryKind kind = MemoryKindOf(chip_->protocol);
  if (kind == MemoryKind::kEprom) return;  // UV-erasable only
  if (kind == MemoryKind::kFuseMap) {
    std::fill(area(Area::kCode).begin(), area(Area::kCode).end(), std::uint8_t{1});
    secured_ = false;
  } else {
    // Locked sectors keep their bytes through a chip erase.
    auto& code = area(Area::kCode);
    if (protection_.AnyLocked(*chip_)) {
      for (std::size_t at = 0; at < code.size(); ++at) {
        if (!protection_.Locked(*chip_, static_cast<std::uint32_t>(at))) code[at] = 0xFF;
      }
    } else {
      std::fill(code.begin(), code.end(), std::uint8_t{0xFF});
    }
    for (Area a : {Area::kData, Area::kExtra}) {
      std::fill(area(a).begin(), area(a).end(), std::uint8_t{0xFF});
    }
    cells_.config.Erase(area(Area::kConfig));
    cells_.user_id.Erase(area(Area::kUserId));
    cells_.lock.Erase(area(Area::kLock));
  }
  dirty_ = true;
}

bool EmulatedProgrammer::LoadState(const std::filesystem::path& dir, std::string* error) {
  for (int i = 0; i < kAreaCount; ++i) {
    const auto path = dir / AreaFileName(static_cast<Area>(i));
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;  // a missing file leaves the area erased
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      if (error != nullptr) *error = "cannot read " + path.string();
      return false;
    }
    auto& a = areas_[i];
    std::copy_n(bytes.begin(), std::min(bytes.size(), a.size()), a.begin());
  }
  // A state file may hold what no chip could (an edited file, another chip's).
  cells_.config.Normalise(area(Area::kConfig));
  cells_.user_id.Normalise(area(Area::kUserId));
  cells_.lock.Normalise(area(Area::kLock));
  dirty_ = false;
  return true;
}

bool EmulatedProgrammer::SaveState(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (int i = 0; i < kAreaCount; ++i) {
    const auto path = dir / AreaFileName(static_cast<Area>(i));
    if (const int err = WriteFileAtomically(path, areas_[i]); err != 0) {
      if (error != nullptr) *error = "cannot write " + path.string() + ": " + std::strerror(err);
      return false;
    }
  }
  dirty_ = false;
  return true;
}

}  // namespace brenvo::emu
