// What the project tests share: a ProjectUi whose dialogs answer from a
// script, a fixed clock, buffers filled with a seeded pattern, and the chips
// of each family the round trips cover.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../support/test_chips.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/projects/project_commands.h"
#include "core/serials/serial_settings.h"

namespace brenvo::test {

inline std::tm FixedTime(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

inline LocalClock ClockAt(int year, int month, int day, int hour, int minute) {
  return [=] { return FixedTime(year, month, day, hour, minute); };
}

// Every byte of every area (and the configuration block) from a seeded
// generator, with BufferSum brought up to date.
inline void FillBuffers(Workbench& wb, unsigned seed) {
  std::mt19937 gen(seed);
  auto fill = [&](std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(gen());
  };
  fill(wb.buffers.CodeBuffer.data(), wb.chip.code_size);
  fill(wb.buffers.DataBuffer.data(), kFixedAreaSize);
  fill(wb.buffers.ExtraBuffer.data(), kFixedAreaSize);
  fill(wb.config_block.bytes.data(), wb.config_block.bytes.size());
  ShowBufferSum(wb.buffers, wb.chip);
}

// Serial-number settings decoded from a block of a seeded byte pattern, so
// every one of the 512 bytes (gaps and text tails included) is told apart.
inline SerialSettings SerialPattern(unsigned seed) {
  std::array<std::uint8_t, kSerialSettingsSize> block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return DecodeSerialSettings(block);
}

inline std::vector<std::uint8_t> Area(Workbench& wb, int area) {
  const AreaView v = AreaBuffer(wb.buffers, wb.chip, area);
  return {v.data, v.data + v.length};
}

// The dialogs answer as scripted: each password entry tries the next typed
// passwords until one matches (the dialog stays open on a wrong one) and
// cancels when the script runs out.
class ScriptedProjectUi : public ProjectUi {
 public:
  explicit ScriptedProjectUi(std::int32_t language_flag = kLanguageEnglish) : lang_(language_flag) {}

  std::optional<std::filesystem::path> open_path;
  std::optional<std::filesystem::path> save_path;
  bool overwrite = true;
  // New-project and edit mode of the attribute dialog: what is typed into it.
  std::string description;
  bool protect = false;
  std::string password;
  std::string repeat;
  bool attributes_ok = true;
  // Password entry: the texts typed, in order.
  std::deque<std::string> typed;
  // Password change: old, new, repeat.
  std::vector<std::string> change;
  ProjectViewOptions view_options;

  std::vector<std::string> dialog_messages;
  int password_entries = 0;
  int infos = 0;
  int refreshes = 0;

  std::optional<std::filesystem::path> AskOpenPath() override { return open_path; }
  std::optional<std::filesystem::path> AskSaveAsPath() override { return save_path; }
  bool AskOverwrite(const std::filesystem::path&) override { return overwrite; }
  bool RunAttributes(ProjectHeader& header, bool new_project) override {
    if (!attributes_ok) return false;
    if (new_project) {
      const auto message = AcceptNewProjectAttributes(header, description, protect, password, repeat, lang_);
      if (message) dialog_messages.push_back(*message);
      return !message;
    }
    bool ask = false;
    const auto message = AcceptEditedAttributes(header, description, protect, ask, lang_);
    if (message) {
      dialog_messages.push_back(*message);
      return false;
    }
    return !ask || RunPasswordEntry(header);
  }
  bool RunPasswordEntry(const ProjectHeader& header) override {
    ++password_entries;
    while (!typed.empty()) {
      const std::string text = typed.front();
      typed.pop_front();
      const auto message = CheckPasswordEntry(header, text, lang_);
      if (!message) return true;
      dialog_messages.push_back(*message);
    }
    return false;
  }
  bool RunPasswordChange(ProjectHeader& header) override {
    if (change.size() != 3) return false;
    const auto message = AcceptPasswordChange(header, change[0], change[1], change[2], lang_);
    if (message) dialog_messages.push_back(*message);
    return !message;
  }
  ProjectViewOptions ViewOptions() override { return view_options; }
  void ShowProjectInfo() override { ++infos; }
  void RefreshBuffers() override { ++refreshes; }

 private:
  std::int32_t lang_;
};

// A chip of each family the buffers and project files treat differently.
struct FamilyChip {
  const char* family;
  SelectedChip chip;
};

inline std::vector<FamilyChip> ChipsOfEachFamily() {
  SelectedChip mcs51 =
      MakeChip("AT89S52", 1, 0x2000, 0, 64, config_kind::k8051FourLocks, 0, chip_flags::kExtraArea);
  SelectedChip flash =
      MakeChip("W25Q80DV", 37, 0x100000, 0, 0, config_kind::kStatusRegister, 0, chip_flags::kErasable);
  SelectedChip pic18 = Pic4550();
  pic18.code_size = 0x800;  // the layout does not depend on the size; keep the test quick
  return {
      {"EPROM bytes", Eprom(0x800)},
      {"AVR words, EEPROM, fuses", Avr328()},
      {"PIC16 14-bit words", Pic628()},
      {"PIC12 12-bit words, less than one pad", Pic10F200()},
      {"PIC18", pic18},
      {"8051 with encryption table", mcs51},
      {"serial flash", flash},
      {"PLD fuse map", Gal16V8()},
  };
}

}  // namespace brenvo::test
