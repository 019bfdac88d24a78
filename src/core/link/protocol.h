// The programmer's command protocol: one command block per write, one reply
// per read. Encoders fill a 4096-byte command block and return how many bytes
// to send; bytes a command does not name are sent as zero. The composite steps
// (OpenChip, ReopenChip, PollStatus, CloseTransaction) run on a
// ProgrammerChannel, so the single-programmer worker (slot 1, shared blocks,
// read errors shown) and a multi-programming worker (its own slot and blocks,
// silent reads) share them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/catalogue/selected_chip.h"
#include "core/link/device_link.h"
#include "core/operations/pld_row_table.h"

namespace brenvo {

struct Workbench;

namespace op {
inline constexpr std::uint8_t kIdentify = 0x00;
inline constexpr std::uint8_t kOpenTransaction = 0x03;
inline constexpr std::uint8_t kCloseTransaction = 0x04;
inline constexpr std::uint8_t kReadChipId = 0x05;
inline constexpr std::uint8_t kReadUserId = 0x10;
inline constexpr std::uint8_t kWriteUserId = 0x11;
inline constexpr std::uint8_t kReadConfig = 0x12;
inline constexpr std::uint8_t kWriteConfig = 0x13;
inline constexpr std::uint8_t kWriteUserRow = 0x14;
inline constexpr std::uint8_t kReadUserRow = 0x15;
inline constexpr std::uint8_t kWriteCode = 0x20;
inline constexpr std::uint8_t kReadCode = 0x21;
inline constexpr std::uint8_t kEraseChip = 0x22;
inline constexpr std::uint8_t kReadData = 0x30;
inline constexpr std::uint8_t kWriteData = 0x31;
inline constexpr std::uint8_t kWriteLock = 0x40;
inline constexpr std::uint8_t kReadLock = 0x41;
inline constexpr std::uint8_t kReadSpecial = 0x42;
inline constexpr std::uint8_t kWriteSpecial = 0x43;
inline constexpr std::uint8_t kProtectionOff = 0x44;
inline constexpr std::uint8_t kProtectionOn = 0x45;
inline constexpr std::uint8_t kClearProtection = 0x48;
inline constexpr std::uint8_t kLogicVectors = 0x50;
inline constexpr std::uint8_t kLogicRun = 0x51;
inline constexpr std::uint8_t kLogicPins = 0x52;
inline constexpr std::uint8_t kLogicRead = 0x53;
inline constexpr std::uint8_t kFirmwareBlock = 0xAA;
inline constexpr std::uint8_t kFirmwareStart = 0xCC;
inline constexpr std::uint8_t kSelfTestA = 0xD0;
inline constexpr std::uint8_t kSelfTestB = 0xD1;
inline constexpr std::uint8_t kSelfTestRead = 0xD2;
inline constexpr std::uint8_t kFlashProbe = 0xFC;
inline constexpr std::uint8_t kQueryStatus = 0xFE;
inline constexpr std::uint8_t kReset = 0xFF;
}  // namespace op

// Byte offsets of the command block.
inline constexpr std::size_t kCmdCode = 0;
inline constexpr std::size_t kCmdSub = 1;
inline constexpr std::size_t kCmdLength = 2;
inline constexpr std::size_t kCmdAddress = 4;
inline constexpr std::size_t kCmdPayload = 7;
inline constexpr std::size_t kMaxPayload = kBlockSize - kCmdPayload;

inline constexpr std::size_t kChipHeaderSize = 48;
inline constexpr std::size_t kStatusReplySize = 32;
inline constexpr std::size_t kChipIdReplySize = 32;
inline constexpr std::size_t kRegisterReplySize = 64;
inline constexpr std::size_t kRegisterPayloadOffset = 7;
inline constexpr std::size_t kRowReplySize = 32;
inline constexpr std::size_t kRowCommandSize = 64;

using Block = std::span<std::uint8_t>;

// The 48 bytes that open every chip transaction.
std::array<std::uint8_t, kChipHeaderSize> ChipHeader(const SelectedChip& chip, std::uint8_t interface_byte);

// Encoders: each clears the bytes it sends, fills its fields and returns the length.
std::size_t EncodeOpenTransaction(Block b, const SelectedChip& chip, std::uint8_t interface_byte);
std::size_t EncodeCloseTransaction(Block b, bool long_form = false);  // 4, or 8 after Verify and Blank check
std::size_t EncodeReadChipId(Block b);
std::size_t EncodeReadUserId(Block b);
std::size_t EncodeWriteUserId(Block b, std::span<const std::uint8_t, 32> user_id);
std::size_t EncodeReadConfig(Block b, std::uint16_t unit_count, std::uint32_t code_size);
// Takes the chip's code_size; bytes 4-6 carry code_size - 56, where the
// firmware expects the configuration write.
std::size_t EncodeWriteConfig(Block b, std::uint16_t write_count, std::uint32_t code_size,
                              std::span<const std::uint8_t, 32> config);
std::size_t EncodeWriteUserRow(Block b, std::uint32_t offset, std::span<const std::uint8_t, 32> row);
std::size_t EncodeReadUserRow(Block b, std::uint32_t offset, std::uint16_t length = 64);
// Code blocks carry a 32-bit address: bits 0-23 in bytes 4-6 as every block
// command does, bits 24-31 in byte 1, which no code block uses otherwise. A
// 24-bit address alone would reach chips above 16 MiB modulo 16 MiB.
std::size_t EncodeWriteCode(Block b, std::uint32_t address, std::span<const std::uint8_t> data);
std::size_t EncodeReadCode(Block b, std::uint32_t address, std::uint16_t length);
// The address of a code block command, as the programmer decodes it.
std::uint32_t CodeCommandAddress(std::span<const std::uint8_t> command);
std::size_t EncodeEraseChip(Block b, std::uint16_t config_write_count);
std::size_t EncodeReadData(Block b, std::uint32_t address, std::uint16_t length);
std::size_t EncodeWriteData(Block b, std::uint32_t address, std::span<const std::uint8_t> data);
// Lock bytes 0-2; a fuse-map chip's security fuse is sent without payload (empty span).
std::size_t EncodeWriteLock(Block b, std::span<const std::uint8_t> lock);
std::size_t EncodeReadLock(Block b);
std::size_t EncodeReadSpecial(Block b, std::uint16_t parameter, std::span<const std::uint8_t> payload = {});
std::size_t EncodeWriteSpecial(Block b, std::uint16_t parameter, std::span<const std::uint8_t> payload);
std::size_t EncodeProtectionOff(Block b);
std::size_t EncodeProtectionOn(Block b);
std::size_t EncodeClearProtection(Block b, std::uint16_t parameter, std::span<const std::uint8_t> payload);
std::size_t EncodeFirmwareBlock(Block b, std::uint32_t offset, std::span<const std::uint8_t, 80> image);
std::size_t EncodeFirmwareStart(Block b);
std::size_t EncodeFlashProbe(Block b);
std::size_t EncodeQueryStatus(Block b);
std::size_t EncodeReset(Block b);
// Commands whose payload their feature defines (logic test 0x50-0x53, self-test
// 0xD0-0xD2): the code, then `payload` from byte 1, zeros up to `length`.
std::size_t EncodeRawCommand(Block b, std::uint8_t code, std::size_t length,
                             std::span<const std::uint8_t> payload = {});

// Fuse-map rows: bytes 2-3 the fuse count, byte 4 the row, byte 5 the row
// again for the architecture row only.
std::size_t EncodeReadRow(Block b, std::uint16_t fuses, std::uint8_t row, bool architecture);
// `bits` holds one fuse per byte (0 or 1), packed from byte 7, MSB first.
std::size_t EncodeWriteRow(Block b, std::uint8_t row, std::span<const std::uint8_t> bits, bool architecture);
void PackRowBits(std::span<const std::uint8_t> bits, std::span<std::uint8_t> packed);
std::vector<std::uint8_t> UnpackRowBits(std::span<const std::uint8_t> packed, std::size_t count);

struct StatusReply {
  bool write_failed = false;
  std::uint16_t read_back = 0;     // the chip's value at the failing address
  std::uint16_t buffer_value = 0;  // what was to be written
  std::uint32_t address = 0;       // bytes 6-8, and bits 24-31 in byte 10
  bool overcurrent = false;
};
inline constexpr std::size_t kStatusAddressHighByte = 10;
// `words`: the chip's code area is shown in 16-bit words (flags bit 0x1000000).
StatusReply DecodeStatusReply(std::span<const std::uint8_t> reply, bool words);
// The programmer's failed-write message of PollStatus.
std::string WriteErrorMessage(const StatusReply& status, bool words, std::int32_t language_flag);

// ---- addressing rules of the block loops ----

// The address sent for a code block at `byte_offset` (halved on word-addressed chips).
std::uint32_t CodeAddress(const SelectedChip& chip, std::uint32_t byte_offset);
// Whether the chip's code area reaches addresses above 24 bits, which only a
// programmer that reads byte 1 of the code block commands can address.
bool NeedsWideCodeAddresses(const SelectedChip& chip);
// The refusal when the programmer in use cannot (an unknown model: its
// firmware is not ours, so byte 1 means nothing to it).
extern const Bilingual kChipTooLargeForProgrammerText;
bool ProgrammerReachesWholeChip(std::uint8_t model, const SelectedChip& chip);
// The address sent for a data block at `byte_offset` (plus param_c with flags bit 0x1000).
std::uint32_t DataAddress(const SelectedChip& chip, std::uint32_t byte_offset);

struct TransferBlock {
  std::uint32_t index = 0;    // the loop's block counter (status polls when index % 20 == 0)
  std::uint32_t offset = 0;   // byte offset in the area
  std::uint32_t length = 0;   // bytes named in the command
  std::uint32_t address = 0;  // the address sent
  bool remainder = false;
};

struct ReservedRange {
  std::uint32_t start = 0;  // ReservedStart
  std::uint32_t end = 0;    // ReservedEnd
};

// The code area's blocks of `n` bytes in transfer order: full blocks with the
// reserved-range jump (flags bit 0x800000), then the remainder.
std::vector<TransferBlock> CodeBlocks(const SelectedChip& chip, std::uint32_t n, ReservedRange reserved = {});
// The progress range of a code loop: code_size less the reserved range.
std::uint32_t CodeProgressRange(const SelectedChip& chip, ReservedRange reserved = {});
// The data area's blocks: m = min(n, data_size), whole blocks only.
std::vector<TransferBlock> DataBlocks(const SelectedChip& chip, std::uint32_t n);
// Status polls follow the block with index 0, 20, 40 ...
inline bool PollsAfter(std::uint32_t block_index) { return block_index % 20 == 0; }

// ---- composite steps ----

// One programmer's exchange context: its slot, its command and reply blocks,
// and whether a failed read is shown (slot 1) or silent (workers' slots).
class ProgrammerChannel {
 public:
  // Slot 1 with the shared CommandBlock and ReplyBlock; read errors shown.
  static ProgrammerChannel SlotOne(Workbench& wb);
  // An explicit slot with buffers of the caller's; silent reads.
  ProgrammerChannel(ProgrammerSlots& slots, ProgrammerHandle handle,
                    std::span<std::uint8_t, kBlockSize> command, std::span<std::uint8_t, kBlockSize> reply,
                    std::int32_t language_flag);

  std::span<std::uint8_t, kBlockSize> command() const { return command_; }
  std::span<std::uint8_t, kBlockSize> reply() const { return reply_; }
  std::int32_t language() const { return language_; }
  int slot() const { return handle_.slot; }

  // Holds the slot's lock for a whole exchange.
  std::unique_lock<SlotMutex> Lock() const { return slots_->Lock(handle_.slot); }
  // Sends the first `length` bytes of the command block: true when accepted.
  bool Send(std::size_t length);
  // Reads one reply of up to `length` bytes into the reply block. On slot 1 a
  // failure is reported ("Read Error Code:(%d)!") once the exchange has let go
  // of the slot.
  int Read(std::size_t length, std::uint32_t timeout_ms);

  // Where slot 1's read errors go: the slots' notifier unless an operation
  // routes them to its reporter (nullptr: nowhere). Explicit slots are silent.
  bool slot_one() const { return !explicit_; }
  Notifier* read_errors() const { return read_errors_; }
  void ReportReadErrorsTo(Notifier* notifier) { read_errors_ = notifier; }

 private:
  ProgrammerChannel(ProgrammerSlots& slots, ProgrammerHandle handle, bool explicit_handle,
                    std::span<std::uint8_t, kBlockSize> command, std::span<std::uint8_t, kBlockSize> reply,
                    std::int32_t language_flag);
  ProgrammerSlots* slots_;
  ProgrammerHandle handle_;
  bool explicit_;
  std::span<std::uint8_t, kBlockSize> command_;
  std::span<std::uint8_t, kBlockSize> reply_;
  std::int32_t language_;
  Notifier* read_errors_ = nullptr;
};

inline constexpr int kChipReady = 0;
inline constexpr int kChipNotAvailable = 1;
inline constexpr int kChipOvercurrent = 2;

struct StepResult {
  int result = kChipReady;
  std::string message;  // empty when ready
  bool beep = false;    // the caller gives the information sound
};

StepResult OpenChip(ProgrammerChannel& ch, const SelectedChip& chip, std::uint8_t interface_byte);
// Between two phases; the dialog shows "Chip Reset..." meanwhile.
StepResult ReopenChip(ProgrammerChannel& ch, const SelectedChip& chip, std::uint8_t interface_byte);
struct PollResult {
  bool proceed = true;
  std::string message;
};
PollResult PollStatus(ProgrammerChannel& ch, const SelectedChip& chip);
// True when the programmer accepted the close.
bool CloseTransaction(ProgrammerChannel& ch, bool long_form = false);
// The close that ends a write: a programmer may finish the chip's last step
// (its software data protection, the last page) only when it sees the close,
// and a socket accepts the block even from a programmer that is going away.
// So the close is confirmed with a status query: false when either failed.
bool CloseTransactionConfirmed(ProgrammerChannel& ch);

}  // namespace brenvo
