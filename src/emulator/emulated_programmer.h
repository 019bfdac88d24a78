// One emulated programmer: the firmware side of the command protocol and the
// chip in its socket. It is pure logic (commands in, replies out, with the
// delay the real hardware would take), so the socket server and the
// in-process transport share it and tests can drive it directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/selected_chip.h"
#include "emulator/config/config_cells.h"
#include "emulator/flash_probe_model.h"
#include "emulator/models/boot_loader.h"
#include "emulator/models/protection_model.h"
#include "emulator/logic/logic_socket.h"
#include "emulator/protocol_rules.h"
#include "emulator/self_test_model.h"
#include "emulator/sram_model.h"

namespace brenvo::emu {

struct EmulatedIdentity {
  std::uint8_t status = 1;
  std::uint8_t model = 1;  // 1 Corvel, 2 Danvik
  std::uint8_t fw_major = 2;
  std::uint8_t fw_minor = 62;
  std::uint8_t hw_version = 1;
  std::string device_code = "BRV00001";
  std::string serial = "EMU-0000000000000000001";
};

// How a chip family behaves when written and erased.
enum class MemoryKind {
  kFlash,   // erase to 0xFF, programming only clears bits
  kEprom,   // programming only clears bits, no electrical erase
  kEeprom,  // byte writes replace the contents; optional software data protection
  kFuseMap, // programmable logic: one byte per fuse, moved in rows
};
MemoryKind MemoryKindOf(std::uint8_t protocol);

// The areas of the simulated chip, in the order of the state files.
enum class Area { kCode, kData, kExtra, kConfig, kUserId, kLock };
inline constexpr int kAreaCount = 6;
const char* AreaFileName(Area area);

struct Faults {
  bool overcurrent_at_open = false;
  int overcurrent_after = -1;  // transfers until the protection trips; -1 never
  bool overcurrent_now = false;
  std::optional<std::uint32_t> verify_fail;           // code byte offset whose writes do not take
  std::map<std::uint32_t, std::uint8_t> stuck;        // code byte offset -> bits stuck at 0
  int silent_replies = 0;   // replies swallowed; -1 all of them
  int vanish_after = -1;    // transfers until the programmer disappears
  bool no_return = false;   // after a reset the programmer stays away until plugged in again
};

struct Response {
  std::optional<std::vector<std::uint8_t>> reply;
  std::chrono::microseconds delay{0};  // how long the programmer takes before it answers
  // Further replies to the same command, each after the one before it (the
  // SRAM test's "still running" blocks and its verdict).
  std::vector<TimedReply> more;
  bool vanish = false;                 // the programmer is gone after this transfer
  // After a reset: the programmer comes back on its own after this long.
  std::optional<std::chrono::microseconds> rejoin_after;
  std::optional<std::string> violation;  // why the firmware refused the command
};

class EmulatedProgrammer {
 public:
  explicit EmulatedProgrammer(EmulatedIdentity identity = {}, std::optional<SelectedChip> chip = std::nullopt);

  Response Handle(std::span<const std::uint8_t> command);

  // Puts a fresh (erased) chip into the socket, or empties it; `reversed`
  // turns a logic chip round by 180 degrees.
  void Insert(std::optional<SelectedChip> chip, bool reversed = false);
  const std::optional<SelectedChip>& chip() const { return chip_; }

  // "overcurrent", "overcurrent-transfer[=N]", "verify-fail=ADDR",
  // "stuck=ADDR[/MASK]", "timeout[=N]", "vanish=N", and the faults of the
  // SRAM, self-test, flash-probe and logic-socket models; false with `error`
  // otherwise.
  bool ApplyFault(std::string_view fault, std::string* error);
  void ClearFaults();
  const Faults& faults() const { return faults_; }

  std::vector<std::uint8_t>& area(Area a) { return areas_[static_cast<int>(a)]; }
  const std::vector<std::uint8_t>& area(Area a) const { return areas_[static_cast<int>(a)]; }
  bool protection_on() const { return protection_on_; }
  const ProtectionModel& protection() const { return protection_; }
  bool transaction_open() const { return open_.has_value(); }

  // Commands received, and those the firmware refused (protocol_rules.h),
  // with the reasons of the first few refusals.
  std::uint64_t transfers() const { return transfers_; }
  std::uint64_t violations() const { return violations_; }
  const std::vector<std::string>& violation_log() const { return violation_log_; }

  // Chip contents in DIR/code.bin ... lock.bin. Loading keeps what fits and
  // leaves the rest erased; saving writes each file atomically. Saving is
  // only needed when `dirty()`.
  bool LoadState(const std::filesystem::path& dir, std::string* error);
  bool SaveState(const std::filesystem::path& dir, std::string* error);
  bool dirty() const { return dirty_; }
  // Set by a CloseTransaction: the state should be written now.
  bool TakeCloseEvent();

  EmulatedIdentity& identity() { return identity_; }
  const BootLoader& boot_loader() const { return boot_; }
  // Plugged in again after an unplug: the firmware starts from its flash.
  void PowerUp();

 private:
  std::vector<std::uint8_t> Identify() const;
  std::vector<std::uint8_t> Status() const;
  std::vector<std::uint8_t> ChipIdReply() const;
  std::vector<std::uint8_t> RegisterReply(std::span<const std::uint8_t> payload) const;
  std::vector<std::uint8_t> ReadArea(Area a, std::uint32_t offset, std::uint32_t length) const;
  std::uint8_t CodeByte(std::uint32_t offset) const;
  void WriteCode(std::uint32_t offset, std::span<const std::uint8_t> data);
  void WriteData(std::uint32_t offset, std::span<const std::uint8_t> data);
  void RecordWriteError(std::uint32_t offset, std::uint16_t wanted, std::uint16_t got);
  std::vector<std::uint8_t> ReadRow(std::span<const std::uint8_t> command) const;
  void WriteRow(std::span<const std::uint8_t> command);
  std::vector<std::uint8_t> Special(std::uint16_t parameter) const;
  void Erase();
  bool Words() const;

  EmulatedIdentity identity_;
  std::optional<SelectedChip> chip_;
  SramModel sram_;
  SelfTestModel self_test_;
  FlashProbeModel probe_;
  logic::LogicSocket logic_;  // the pin drivers as logic tester
  ProtectionModel protection_;  // sector locks and the protect register
  std::vector<std::uint8_t> areas_[kAreaCount];
  ChipCells cells_;  // what the chip's configuration, lock and user-ID cells can hold
  Faults faults_;
  std::optional<OpenHeader> open_;  // the header of the open transaction
  BootLoader boot_;
  std::uint64_t transfers_ = 0;
  std::uint64_t violations_ = 0;
  std::vector<std::string> violation_log_;
  bool protection_on_ = false;
  bool secured_ = false;
  bool dirty_ = false;
  bool close_event_ = false;
  // The first write since the transaction opened that did not verify.
  bool write_failed_ = false;
  std::uint32_t fail_address_ = 0;
  std::uint16_t fail_wanted_ = 0;
  std::uint16_t fail_got_ = 0;
};

}  // namespace brenvo::emu
