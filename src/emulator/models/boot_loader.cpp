#include "emulator/models/boot_loader.h"

#include <algorithm>
#include <cstring>

#include "core/common/checksum.h"
#include "core/common/little_endian.h"
#include "core/firmware/update_file.h"
#include "core/link/protocol.h"
#include "emulator/protocol_rules.h"

namespace brenvo::emu {

namespace {

constexpr std::size_t kFlashSize = kFirmwareFlashEnd - kFirmwareFlashBase;
constexpr std::uint8_t kMagic[4] = {'B', 'R', 'V', 'F'};
constexpr std::size_t kRecordData = kFirmwareRecordStride;

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

}  // namespace

std::vector<std::uint8_t> BuildFirmwareImage(std::uint8_t model, std::uint8_t major, std::uint8_t minor) {
  std::vector<std::uint8_t> flash(kFlashSize);
  // Code-like filler that differs per model and version, so two images never match.
  std::uint32_t x = 0x9E3779B9u ^ (model * 0x01000193u) ^ (major << 8) ^ minor;
  for (auto& b : flash) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  std::copy(std::begin(kMagic), std::end(kMagic), flash.begin());
  flash[4] = model;
  flash[5] = major;
  flash[6] = minor;
  StoreU32(&flash[kFlashSize - 4], Crc32(std::span(flash).first(kFlashSize - 4)));

  std::vector<std::uint8_t> image(kFirmwareImageSize, 0xFF);
  for (std::size_t k = 0; k < kFirmwareRecordCount; ++k) {
    std::uint8_t* r = &image[k * kFirmwareRecordSize];
    const auto data = std::span(flash).subspan(k * kRecordData, kRecordData);
    std::copy(data.begin(), data.end(), r);
    StoreU32(r + kRecordData, FirmwareRecordAddress(k));
    StoreU32(r + kRecordData + 4, Crc32(data));
  }
  return image;
}

std::optional<FirmwareVersion> BootLoader::ReportedVersion() const {
  if (in_boot_loader_) return FirmwareVersion{};
  return running_;
}

std::optional<std::string> BootLoader::Violation(std::span<const std::uint8_t> c, std::uint8_t model) const {
  const std::uint8_t code = c[0];
  const bool boot_command = code == op::kFirmwareStart || code == op::kFirmwareBlock;
  if (!in_boot_loader_) {
    if (boot_command)
      return std::string("sent to the running firmware (no reset into the boot loader before it)");
    return std::nullopt;
  }
  if (!boot_command && code != op::kIdentify && code != op::kReset && code != op::kQueryStatus)
    return std::string("the boot loader runs no chip commands");
  if (code == op::kFirmwareStart) {
    const std::uint32_t pages = At(c, 7);
    if (pages == 0 || pages * FirmwarePageSize(model) > kFlashSize) {
      return "erase parameter " + std::to_string(pages) + " (pages of " +
             std::to_string(FirmwarePageSize(model)) + " bytes; the firmware area has " +
             std::to_string(kFlashSize / FirmwarePageSize(model)) + ")";
    }
  }
  if (code == op::kFirmwareBlock) {
    const std::uint32_t address = U24At(c, kCmdAddress);
    if (U16At(c, kCmdLength) != kFirmwareRecordSize)
      return "record length " + std::to_string(U16At(c, kCmdLength)) + " (records are 80 bytes)";
    if (address < kFirmwareFlashBase || address >= kFirmwareFlashEnd ||
        (address - kFirmwareFlashBase) % kFirmwareRecordStride != 0)
      return "record address " + Hex(address) + " outside the firmware area or not on a record boundary";
    if (!erased_) return std::string("record written before the firmware area was erased");
  }
  return std::nullopt;
}

std::chrono::microseconds BootLoader::Erase(std::uint8_t parameter, std::uint8_t model) {
  // The factory firmware was never written by us; what it leaves unerased is
  // simply not a valid image.
  if (flash_.empty()) flash_.assign(kFlashSize, 0x00);
  const std::size_t n = std::min<std::size_t>(kFlashSize, std::size_t{parameter} * FirmwarePageSize(model));
  std::fill_n(flash_.begin(), n, 0xFF);
  erased_ = true;
  running_.reset();
  return std::chrono::microseconds(8000) * parameter;
}

void BootLoader::Write(std::span<const std::uint8_t> c) {
  const std::uint32_t address = U24At(c, kCmdAddress);
  const auto record = c.subspan(kCmdPayload, kFirmwareRecordSize);
  const auto data = record.first(kRecordData);
  if (LoadU32(record.data() + kRecordData) != address ||
      LoadU32(record.data() + kRecordData + 4) != Crc32(data))
    return;  // a damaged record is not programmed; the image will not start
  const std::size_t at = address - kFirmwareFlashBase;
  for (std::size_t i = 0; i < kRecordData; ++i) flash_[at + i] &= data[i];
}

void BootLoader::Boot(std::uint8_t model) {
  erased_ = false;
  if (flash_.empty()) {  // the factory firmware
    in_boot_loader_ = false;
    return;
  }
  const bool whole = std::equal(std::begin(kMagic), std::end(kMagic), flash_.begin()) && flash_[4] == model &&
                     LoadU32(&flash_[kFlashSize - 4]) == Crc32(std::span(flash_).first(kFlashSize - 4));
  in_boot_loader_ = !whole;
  if (whole) {
    running_ = FirmwareVersion{flash_[5], flash_[6]};
  } else {
    running_.reset();
  }
}

void BootLoader::Reset(std::uint8_t model) {
  if (in_boot_loader_) {
    Boot(model);
  } else {
    in_boot_loader_ = true;
    erased_ = false;
  }
}

void BootLoader::PowerUp(std::uint8_t model) { Boot(model); }

}  // namespace brenvo::emu
