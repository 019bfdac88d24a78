// Chip records for the buffer and file tests: only the fields the buffers and
// file formats read, with the sizes of real parts.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/config_kinds.h"
#include "core/catalogue/selected_chip.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"

namespace brenvo::test {

inline SelectedChip MakeChip(std::string_view name, std::uint8_t protocol, std::uint32_t code_size,
                             std::uint32_t data_size = 0, std::uint32_t extra_size = 0,
                             std::uint8_t config_kind = 0, std::uint32_t param_d = 0,
                             std::uint32_t flags = 0) {
  SelectedChip chip;
  chip.protocol = protocol;
  chip.code_size = code_size;
  std::memcpy(chip.name.data(), name.data(), std::min(name.size(), chip.name.size() - 1));
  chip.data_size = data_size;
  chip.extra_size = extra_size;
  chip.config_kind = config_kind;
  chip.param_d = param_d;
  chip.flags = flags;
  return chip;
}

// 27C512-like byte chip, 64 KiB.
inline SelectedChip Eprom(std::uint32_t code_size = 0x10000) { return MakeChip("27C512", 2, code_size); }
// ATmega328P-like: 32 KiB flash, 1 KiB EEPROM, fuses.
inline SelectedChip Avr328() {
  return MakeChip("ATMEGA328P", 1, 0x8000, 0x400, 0, config_kind::kAvrFuses, 1,
                  chip_flags::kConfigArea | chip_flags::kDisplayWords);
}
// PIC16F628A: 2048 words, 128 bytes EEPROM, 14-bit layout 23.
inline SelectedChip Pic628() {
  return MakeChip("PIC16F628A", 3, 4096, 128, 0, config_kind::kPic14, 23,
                  chip_flags::kDisplayWords | chip_flags::kConfigArea);
}
// PIC10F200: 255 program words + the reset-vector word, 12-bit layout 11 (K = 2).
inline SelectedChip Pic10F200() {
  return MakeChip("PIC10F200", 3, 510, 0, 0, config_kind::kPic12, 11,
                  chip_flags::kDisplayWords | chip_flags::kConfigArea);
}
// PIC18F4550: 32 KiB, 256 bytes EEPROM.
inline SelectedChip Pic4550() {
  return MakeChip("PIC18F4550", 3, 0x8000, 256, 0, config_kind::kPic18, 1, chip_flags::kConfigArea);
}
// GAL16V8: 2194 fuses, bit display.
inline SelectedChip Gal16V8() {
  SelectedChip chip = MakeChip("GAL16V8", 224, 2194, 0, 0, 0, 0, chip_flags::kDisplayBits);
  chip.variant = 1;
  return chip;
}

// A Workbench with a chip selected (fresh blank buffers and family defaults).
// Workbenches hold locks, so tests make them in place rather than copy them.
struct ChipBench : Workbench {
  explicit ChipBench(const SelectedChip& selected) { SelectChip(*this, selected); }
};

// The fixtures the tests carry: tests/fixtures in the source tree (JEDEC
// maps written by hand) and the firmware built from tests/fixtures/firmware.
inline std::filesystem::path Fixture(std::string_view relative) {
  return std::filesystem::path(BRENVO_FIXTURE_DIR) / relative;
}
inline std::filesystem::path Firmware(std::string_view name) {
  return std::filesystem::path(BRENVO_FIRMWARE_DIR) / name;
}

// The outside cross-checks: files made by other tools and other people in
// shared/testdata ($BRENVO_TESTDATA_DIR, else beside the source tree or above
// it, as a work tree may sit a level deeper than the main checkout). A clone
// elsewhere has no such folder: the path is then empty and the test skips,
// naming the folder it looked for (SharedTestDataMissing).
inline std::filesystem::path SharedTestData(std::string_view relative) {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("BRENVO_TESTDATA_DIR"); env != nullptr && *env != 0) {
    return fs::is_directory(env) ? fs::path(env) / relative : fs::path();
  }
  if (fs::is_directory(BRENVO_TESTDATA_DIR)) return fs::path(BRENVO_TESTDATA_DIR) / relative;
  for (fs::path dir = fs::absolute(BRENVO_SOURCE_DIR); dir.has_relative_path(); dir = dir.parent_path()) {
    if (fs::is_directory(dir / "shared" / "testdata")) return dir / "shared" / "testdata" / relative;
  }
  return {};
}
inline std::string SharedTestDataMissing() {
  return std::string("outside cross-check skipped: no shared/testdata folder (looked for ") +
         BRENVO_TESTDATA_DIR + " and shared/testdata above " + BRENVO_SOURCE_DIR + ")";
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder per test, removed at the end.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/brenvo-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace brenvo::test
