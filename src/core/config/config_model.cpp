// Control sets and handlers of the configuration families. The control set is
// a pure function of the chip, ConfigBlock and ConfigState; a handler first
// checks that the control it serves exists and is enabled, so a bit without a
// name (or a greyed-out list) can never be changed through an identifier.
#include "core/config/config_model.h"

#include <algorithm>

#include "core/common/little_endian.h"
#include "core/config/config_control_ids.h"
#include "core/config/config_tables.h"

namespace brenvo {
namespace {

using namespace config_ids;

std::string Hex2(unsigned v) { return Format("%.2X", v & 0xFFu); }
std::string Hex4(unsigned v) { return Format("%.4X", v & 0xFFFFu); }

struct Builder {
  ConfigControlSet set;
  ConfigControl& Add(ControlKind kind, int id, Bilingual caption, ControlRect rect = {}) {
    return AddText(kind, id, std::string(caption.en), std::string(caption.zh), rect);
  }
  ConfigControl& AddText(ControlKind kind, int id, std::string en, std::string zh, ControlRect rect = {}) {
    ConfigControl c;
    c.kind = kind;
    c.id = id;
    c.caption = std::move(en);
    c.caption_zh = std::move(zh);
    c.rect = rect;
    set.controls.push_back(std::move(c));
    return set.controls.back();
  }
  ConfigControl& Static(int id, const std::string& text, ControlRect rect = {}) {
    return AddText(ControlKind::kStatic, id, text, text, rect);
  }
  // A check box for a named bit, or a disabled "-" when the name is empty.
  void Bit(int id, const char* name, bool checked, ControlRect rect = {}) {
    if (name == nullptr || *name == '\0') {
      Static(id, "-", rect).enabled = false;
      return;
    }
    Add(ControlKind::kCheckBox, id, {name, name}, rect).checked = checked;
  }
};

bool BitIsZero(std::uint32_t value, int bit) { return ((value >> bit) & 1u) == 0; }

// Bit names and the system's fixed captions read the same in both languages.
Bilingual Same(const char* text) { return {text, text}; }

// ---- AVR (129, 134) ---------------------------------------------------------

int AvrLockRadioIndex(std::uint8_t lock) {
  const bool b1 = BitIsZero(lock, 1), b2 = BitIsZero(lock, 2);
  if (b1 && b2) return 2;
  if (b1) return 1;
  return 0;
}

void BuildAvr(Builder& b, const AvrFuseLayout& l, const ConfigBlock& block) {
  static constexpr Bilingual kGroups[5] = {{"低熔丝位字节", "Low Fuse Byte"},
                                           {"高熔丝位字节", "High Fuse Byte"},
                                           {"扩展熔丝位字节", "Extended Fuse Byte"},
                                           {"锁定位字节", "Lock Bit Byte"},
                                           {"校准字节编程", "Calibration Byte Programming"}};
  int left = l.high_byte != 0 ? 15 : 190;
  for (int g = 0; g < 4; ++g) {
    if (g == 1 && l.high_byte == 0) continue;
    if (g == 2 && l.extended_byte == 0) continue;
    const bool short_box = g >= 2;
    int right = left + 165;
    if (g == 3 && (l.high_byte == 0 || l.extended_byte == 0)) right = 705;
    b.Add(ControlKind::kGroup, kGroupBase + g, kGroups[g], {left, 10, right, short_box ? 155 : 260});
    left += 175;
  }
  b.Add(ControlKind::kGroup, kGroupBase + 4, kGroups[4], {365, 155, 705, 260});

  const int columns = l.lock_radio != 0 ? 3 : 4;
  int x = l.high_byte != 0 ? 30 : 205;
  for (int col = 0; col < columns; ++col) {
    if (col == 1 && l.high_byte == 0) continue;
    if (col == 2 && l.extended_byte == 0) continue;
    const std::uint8_t value = col < 3 ? block.config()[col] : block.lock()[0];
    const FuseByteNames& names = l.names->blocks[col];
    const bool lock_col = col == 3;
    int y = lock_col ? 30 : 45;
    for (int i = 0; i < 8; ++i) {
      const char* name = names.names[i];
      if (*name == '\0') continue;
      const int bit = 7 - i;
      ConfigControl& c = b.Add(ControlKind::kCheckBox, kBitBase + 8 * col + i, Same(name),
                               {x, y, x + 130, y + (lock_col ? 15 : 20)});
      c.checked = BitIsZero(value, bit);
      y += lock_col ? 20 : 25;
    }
    x += 175;
  }
  if (l.lock_radio != 0) {
    static constexpr const char* kLevels[3] = {"NO Lock Bit", "Lock LB1", "Lock LB2 LB1"};
    const int selected = AvrLockRadioIndex(block.lock()[0]);
    for (int i = 0; i < 3; ++i) {
      ConfigControl& c = b.Add(ControlKind::kRadio, kAvrLockBase + i, Same(kLevels[i]),
                               {470, 60 + 20 * i, 700, 75 + 20 * i});
      c.group = kAvrLockBase;
      c.checked = i == selected;
    }
  }

  // Calibration-byte option.
  const int target = block.calib_target();
  const bool edits_on = target == 1 || target == 2;
  static constexpr Bilingual kTargets[3] = {
      {"禁止", "Disable"}, {"程序存储器", "Code memory"}, {"数据存储器", "Data Memory"}};
  static constexpr ControlRect kTargetRects[3] = {
      {370, 180, 450, 200}, {453, 180, 556, 200}, {559, 180, 662, 200}};
  for (int i = 0; i < 3; ++i) {
    ConfigControl& c = b.Add(ControlKind::kRadio, kCalibDisable + i, kTargets[i], kTargetRects[i]);
    c.group = kCalibDisable;
    c.checked = (target == 1 || target == 2) ? i == target : i == 0;
  }
  b.Add(ControlKind::kStatic, kCalibCaption, {"校准值", "Calib."}, {370, 203, 435, 223});
  ConfigControl& value = b.Add(ControlKind::kEdit, kCalibValueEdit, {"", ""}, {438, 203, 470, 223});
  value.text = Hex2(block.calib_value());
  value.max_length = 2;
  value.enabled = edits_on;
  b.Add(ControlKind::kStatic, kCalibAddressCaption, {"存储地址: 0x", "Memory Address: 0x"},
        {473, 203, 593, 223});
  ConfigControl& address = b.Add(ControlKind::kEdit, kCalibAddressEdit, {"", ""}, {596, 203, 676, 223});
  address.text = Format("%.8X", block.calib_address());
  address.max_length = 8;
  address.enabled = edits_on;
  b.Add(ControlKind::kStatic, kCalibNote,
        {"编程时，此字节的值将替换指定存储器地址处的值。",
         "When the chip is programmed, this byte's value replaces the value at the given memory address."},
        {370, 226, 690, 258});
}

void BuildSmallAvr(Builder& b, const SmallAvrLayout& l, const ConfigBlock& block) {
  b.Add(ControlKind::kGroup, kGroupBase, {"熔丝位字节", "Fuse Bit Byte"}, {160, 30, 550, 150});
  b.Add(ControlKind::kGroup, kGroupBase + 1, {"锁定位字节", "Lock Bit Byte"}, {160, 160, 550, 250});
  int created = 0;
  for (int i = 0; i < 8; ++i) {
    if (*l.fuse_names[i] == '\0') continue;
    const int x = 190 + 120 * (created % 3), y = 60 + 30 * (created / 3);
    ConfigControl& c =
        b.Add(ControlKind::kCheckBox, kBitBase + i, Same(l.fuse_names[i]), {x, y, x + 110, y + 20});
    c.checked = BitIsZero(block.config()[0], 7 - i);
    ++created;
  }
  const int selected = AvrLockRadioIndex(block.lock()[0]);
  for (int i = 0; i < 3; ++i) {
    if (*l.lock_captions[i] == '\0') continue;
    ConfigControl& c = b.Add(ControlKind::kRadio, kAvrLockBase + i, Same(l.lock_captions[i]),
                             {300, 180 + 20 * i, 450, 200 + 20 * i});
    c.group = kAvrLockBase;
    c.checked = i == selected;
  }
}

// ---- PIC18 grids (130, 133) -------------------------------------------------

void BuildPic18(Builder& b, const Pic18Layout& l, const ConfigBlock& block) {
  static constexpr const char* kBitCaptions[8] = {"BIT7", "BIT6", "BIT5", "BIT4",
                                                  "BIT3", "BIT2", "BIT1", "BIT0"};
  static constexpr const char* kRowCaptions[14] = {
      "0X300000:", "0X300001:", "0X300002:", "0X300003:", "0X300004:", "0X300005:", "0X300006:",
      "0X300007:", "0X300008:", "0X300009:", "0X30000A:", "0X30000B:", "0X30000C:", "0X30000D:"};
  for (int col = 0; col < 8; ++col)
    b.Static(kGroupBase + col, kBitCaptions[col], {90 + 80 * col, 3, 160 + 80 * col, 20});
  const int rows = static_cast<int>(l.names->rows.size());
  for (int row = 0; row < rows; ++row) {
    b.Static(kGroupBase + 8 + row, kRowCaptions[row], {5, 24 + 17 * row, 85, 40 + 17 * row});
  }
  for (int row = 0; row < rows; ++row) {
    const Pic18Row& r = l.names->rows[row];
    for (int col = 0; col < 8; ++col) {
      const int x = 90 + 80 * col, y = 26 + 17 * row;
      b.Bit(kBitBase + 8 * row + col, r.names[col], BitIsZero(block.config()[row], 7 - col),
            {x, y, x + 75, y + 12});
    }
  }
}

// ---- PIC 14-bit (131) -------------------------------------------------------

bool HasCpPairNote(std::uint32_t i) {
  return (i >= 28 && i <= 34) || (i >= 83 && i <= 86) || i == 88 || (i >= 90 && i <= 93) || i == 95 ||
         i == 96 || i == 98 || i == 99 || (i >= 101 && i <= 125);
}

bool IsBandGapLayout(std::uint32_t i) { return i >= 63 && i <= 66; }

// ConfigWriteCount while the calibration words are not written.
std::uint32_t Pic14BaseWriteCount(const Pic14Layout& l) { return l.two_word != 0 ? 2 : 1; }

bool Pic14HasCalibration(const Pic14Layout& l) {
  return l.two_word != 0 ? l.extra_words > 1 : l.extra_words > 0;
}

void BuildPic14(Builder& b, const Pic14Layout& l, const ConfigBlock& block, const ConfigState& state) {
  static constexpr const char* kBits[14] = {"BIT13", "BIT12", "BIT11", "BIT10", "BIT9", "BIT8", "BIT7",
                                            "BIT6",  "BIT5",  "BIT4",  "BIT3",  "BIT2", "BIT1", "BIT0"};
  const int words = l.two_word != 0 ? 2 : 1;
  for (int i = 0; i < 14; ++i) {
    const int x = 168 + 80 * (i % 7), y = i < 7 ? 3 : 43;
    b.Static(kGroupBase + i, kBits[i], {x, y, x + 75, y + 17});
  }
  b.Static(kGroupBase + 14, "CONFIGURATION WORD\n(ADDRESS 2007h)", {5, 23, 165, 67});
  if (words == 2) b.Static(kGroupBase + 15, "CONFIGURATION WORD\n(ADDRESS 2008h)", {5, 103, 165, 147});
  const bool write_all = state.ConfigWriteCount != Pic14BaseWriteCount(l);
  for (int w = 0; w < words; ++w) {
    const std::uint16_t value = block.ConfigWord(w);
    const auto& names = w == 0 ? l.names->word0 : l.names->word1;
    for (int i = 0; i < 14; ++i) {
      const int x = 170 + 80 * (i % 7);
      const int y = w == 0 ? (i < 7 ? 26 : 65) : (i < 7 ? 105 : 145);
      b.Bit(kBitBase + 14 * w + i, names[i], BitIsZero(value, 13 - i), {x, y, x + 75, y + 12});
    }
  }
  if (IsBandGapLayout(l.index)) {
    for (int i = 0; i < 2; ++i) {
      for (ConfigControl& c : b.set.controls) {
        if (c.id == kBitBase + i) c.enabled = false;
      }
    }
    b.Static(kGroupBase + 16,
             "(BG1:BG0) The Band Gap Calibration bits and reset vector can be read and  preserved, then "
             "replaced by "
             "the user during any bulk erase operation.",
             {400, 115, 700, 220});
  }
  if (HasCpPairNote(l.index)) {
    b.Static(
        kGroupBase + 17,
        "All of the CP<1:0> bits pairs have to be given the same value to enable the code protection scheme "
        "listed.",
        {400, 115, 700, 220});
  }
  const int uid_top = words == 2 ? 190 : 115;
  b.Static(kGroupBase + 18, "USER ID WORD(ADDRESS 2000h-2003h)",
           words == 2 ? ControlRect{5, 162, 325, 180} : ControlRect{5, 85, 325, 107});
  static constexpr const char* kUid[4] = {"USER ID0:", "USER ID1:", "USER ID2:", "USER ID3:"};
  for (int k = 0; k < 4; ++k) {
    b.Static(kGroupBase + 19 + k, kUid[k], {40, uid_top + 30 * k, 120, uid_top + 20 + 30 * k});
    ConfigControl& e = b.Add(ControlKind::kEdit, kWordEditBase + k, {"", ""},
                             {122, uid_top + 30 * k, 222, uid_top + 20 + 30 * k});
    e.text = Hex4(block.UserIdWord(k));
    e.max_length = 4;
  }
  if (!Pic14HasCalibration(l)) return;
  // Calibration words: one-word chips keep them in words 1-2, two-word chips in words 2-3.
  const int first_word = words == 2 ? 2 : 1;
  const int count = static_cast<int>(l.extra_words) - (words == 2 ? 1 : 0);
  static constexpr const char* kCal[3] = {
      "CalibrationWord(2008H):", "CalibrationWord(2009H):", "CalibrationWord(200AH):"};
  // Two-word chips show their second word where one-word chips keep the
  // calibration words, so theirs go below it, beside the user IDs.
  const int cal_top = words == 2 ? 185 : 105;
  int k = 0;
  for (; k < count && first_word + k <= 3; ++k) {
    const int word = first_word + k;
    const int y = cal_top + 30 * k;
    b.Static(kGroupBase + 23 + k, kCal[word - 1], {340, y, 560, y + 20});
    ConfigControl& e = b.Add(ControlKind::kEdit, kWordEditBase + 3 + word, {"", ""}, {565, y, 665, y + 20});
    e.text = Hex4(block.ConfigWord(word));
    e.max_length = 4;
    e.enabled = write_all;
  }
  const int note_top = cal_top + 30 * k;
  b.Add(ControlKind::kStatic, words == 2 ? kPicNote2 : kPicNote1,
        {"校准字由厂家写入，一般不要改写。",
         "The calibration words are written by the factory; keep them unless you must replace them."},
        {340, note_top, 700, note_top + 30});
  ConfigControl& box =
      b.Add(ControlKind::kCheckBox, kWriteDisable, {"禁止编程校准字", "Programming Calibration Word Disable"},
            {365, note_top + 35, 685, note_top + 55});
  box.checked = !write_all;
}

// ---- PIC 12-bit (132) -------------------------------------------------------

void BuildPic12(Builder& b, const Pic12Layout& l, const SelectedChip& chip, const ConfigBlock& block,
                const ConfigState& state) {
  static constexpr const char* kBits[12] = {"BIT11", "BIT10", "BIT9", "BIT8", "BIT7", "BIT6",
                                            "BIT5",  "BIT4",  "BIT3", "BIT2", "BIT1", "BIT0"};
  for (int i = 0; i < 12; ++i) {
    const int x = 168 + 95 * (i % 6), y = i < 6 ? 3 : 43;
    b.Static(kGroupBase + i, kBits[i], {x, y, x + 90, y + 17});
  }
  b.Static(kGroupBase + 12, "CONFIGURATION\n WORD", {5, 23, 160, 67});
  b.Static(kGroupBase + 13, "USER ID WORD", {5, 85, 325, 107});
  const std::uint16_t word = block.ConfigWord(0);
  for (int i = 0; i < 12; ++i) {
    const int x = 170 + 95 * (i % 6), y = i < 6 ? 26 : 65;
    b.Bit(kBitBase + i, l.names->names[i], BitIsZero(word, 11 - i), {x, y, x + 90, y + 12});
  }
  const std::uint32_t code_words = chip.code_size / 2;
  const std::uint32_t uid_base = code_words + chip.data_size + (state.ConfigUnitCount != 1 ? 1 : 0);
  for (int k = 0; k < 4; ++k) {
    b.Static(kGroupBase + 14 + k, (Format("USER ID%.1X(0x%.3X):", k, uid_base + k)),
             {40, 115 + 30 * k, 190, 135 + 30 * k});
    ConfigControl& e =
        b.Add(ControlKind::kEdit, kWordEditBase + k, {"", ""}, {192, 115 + 30 * k, 292, 135 + 30 * k});
    e.text = Hex4(block.UserIdWord(k));
    e.max_length = 4;
  }
  const bool write_all = state.ConfigWriteCount != 1;
  if (l.word_count > 1) {
    b.Static(kGroupBase + 18, (Format("    Reset Vector(0x%.3XH):", code_words)), {400, 95, 615, 115});
    ConfigControl& e = b.Add(ControlKind::kEdit, kWordEditBase + 4, {"", ""}, {620, 95, 705, 115});
    e.text = Hex4(block.ConfigWord(1));
    e.max_length = 4;
    e.enabled = write_all && l.word_count == 3;
  }
  if (l.word_count == 3) {
    b.Static(kGroupBase + 19, (Format("Backup of OSCCAL(0x%.3XH):", code_words + chip.data_size + 5)),
             {400, 125, 615, 145});
    ConfigControl& e = b.Add(ControlKind::kEdit, kWordEditBase + 5, {"", ""}, {620, 125, 705, 145});
    e.text = Hex4(block.ConfigWord(2));
    e.max_length = 4;
    e.enabled = false;
    b.Add(ControlKind::kStatic, kPicNote1,
          {"除非执行特定的操作，校准字不一定参与擦除。",
           "The Cali.Words do not necessarily participate in the erase operation unless this specific "
           "procedure "
           "isexecuted."},
          {400, 150, 705, 178});
  } else if (l.word_count == 2) {
    b.Add(ControlKind::kStatic, kPicNote1,
          {"复位向量--保留给内部RC振荡器校准值，除非该单元为空，否则不应改写。",
           "Reset Vector--reserved for the internal RC oscillator calibration value.This location should not "
           "be "
           "overwritten except when this location is blank."},
          {400, 125, 705, 175});
  }
  if (l.word_count > 1) {
    ConfigControl& box =
        b.Add(ControlKind::kCheckBox, kWriteDisable,
              {"禁止编程复位向量字节", "Programming Reset Vector Byte Disable"}, {400, 180, 705, 200});
    box.checked = !write_all;
    box.visible = l.word_count == 3;
    box.enabled = l.word_count == 3;
  }
}

// ---- 8051 families (135-138, 140-142) ---------------------------------------

constexpr std::uint8_t kLock51Ordinary[4] = {0x00, 0x01, 0x03, 0x07};
constexpr std::uint8_t kLock51Variant[4] = {0x07, 0x03, 0x01, 0x00};

bool IsLock51Variant(const SelectedChip& chip) { return chip.variant == 4 || chip.variant == 5; }

void Build8051Lock(Builder& b, const SelectedChip& chip, const ConfigBlock& block) {
  static constexpr const char* kCaptions[4] = {"NO Lock Bit", "Lock LB1", "Lock LB1 LB2", "Lock LB1 LB2 LB3"};
  const int count = chip.config_kind == config_kind::k8051FourLocks ? 4 : 3;
  const int low = block.lock()[0] & 7;
  int selected = 0;
  if (IsLock51Variant(chip)) {
    selected = low == 0 ? 3 : low == 1 ? 2 : low == 3 ? 1 : 0;
  } else {
    selected = low == 7 ? 3 : low == 3 ? 2 : low == 1 ? 1 : 0;
  }
  b.Add(ControlKind::kGroup, kGroupBase, {"锁定位字节", "Lock Byte"}, {150, 50, 570, 120});
  for (int i = 0; i < count; ++i) {
    const int x = i < 2 ? 190 : 390, y = i < 2 ? 70 + 20 * i : 70 + 20 * (i - 2);
    ConfigControl& c =
        b.Add(ControlKind::kRadio, kLock51Base + i, Same(kCaptions[i]), {x, y, x + 170, y + 20});
    c.group = kLock51Base;
    c.checked = i == selected;
  }
  if (!IsLock51Variant(chip)) return;
  b.Add(ControlKind::kGroup, kGroupBase + 1, {"配置字节", "Config Byte"}, {150, 130, 570, 200});
  static constexpr const char* kVariant4[4] = {"SerialPrgEnable", "x2 ClockEnable", "UsrRowPrgEnable",
                                               "External Clock En"};
  const int boxes = chip.variant == 5 ? 1 : 4;
  for (int bit = 0; bit < boxes; ++bit) {
    const char* name = chip.variant == 5 ? "Serial Prog. Enable" : kVariant4[bit];
    const int x = 190 + 180 * (bit / 2), y = 150 + 25 * (bit % 2);
    ConfigControl& c = b.Add(ControlKind::kCheckBox, kBitBase + bit, Same(name), {x, y, x + 170, y + 20});
    c.checked = BitIsZero(block.config()[0], bit);
  }
}

const char* Family137Name(std::uint8_t voltage_b, int bit) {
  static constexpr const char* kNames[5][4] = {{"RB0", "RB1", "", ""},
                                               {"SC0", "", "Enable Clock Double", ""},
                                               {"SC0", "SC1", "Enable Clock Double", ""},
                                               {"SC0", "", "", ""},
                                               {"SC0", "SC1", "", ""}};
  return voltage_b < 5 ? kNames[voltage_b][bit] : "";
}

void Build8051LockOptions(Builder& b, const SelectedChip& chip, const ConfigBlock& block) {
  // The boxes stand 200 apart, so the third one ends at 760: the group
  // boxes reach past it rather than cut it off.
  b.Add(ControlKind::kGroup, kGroupBase, {"锁定位字节", "Lock Byte"}, {150, 50, 780, 120});
  b.Add(ControlKind::kGroup, kGroupBase + 1, {"配置字节", "Config Byte"}, {150, 130, 780, 200});
  static constexpr const char* kSb[3] = {"SB1", "SB2", "SB3"};
  for (int bit = 0; bit < 3; ++bit) {
    const int x = 190 + 200 * bit;
    b.Add(ControlKind::kCheckBox, kBitBase + bit, Same(kSb[bit]), {x, 75, x + 170, 95}).checked =
        !BitIsZero(block.lock()[0], bit);
  }
  for (int bit = 0; bit < 4; ++bit) {
    const char* name = Family137Name(chip.voltage_b, bit);
    if (*name == '\0') continue;
    const int x = 190 + 200 * bit;
    b.Add(ControlKind::kCheckBox, kBitBase + 8 + bit, Same(name), {x, 155, x + 170, 175}).checked =
        !BitIsZero(block.config()[0], bit);
  }
}

void Build8051SecurityRegister(Builder& b, const ConfigBlock& block) {
  b.Add(ControlKind::kGroup, kGroupBase, {"安全寄存器", "Security Register"}, {150, 50, 620, 200});
  static constexpr struct {
    int bit;
    const char* name;
  } kBits[] = {{0, "B0:Lock bit active"},
               {1, "B1:MOVC inhibit"},
               {2, "B2:encryption logic enable"},
               {7, "B7:Osillator Control:1/2 gain(Frequency above 24MHZ)"}};
  int y = 75;
  for (const auto& bit : kBits) {
    b.Add(ControlKind::kCheckBox, kBitBase + bit.bit, Same(bit.name), {170, y, 610, y + 20}).checked =
        BitIsZero(block.config()[0], bit.bit);
    y += 20;
  }
}

void Build8051LockedBit(Builder& b, const SelectedChip& chip, const ConfigBlock& block) {
  b.Add(ControlKind::kGroup, kGroupBase, {"锁定位字节", "Lock Byte"}, {150, 50, 570, 120});
  b.Add(ControlKind::kCheckBox, kLockedBit, {"加密位", "Locked Bit"}, {190, 70, 360, 90}).checked =
      (block.lock()[0] & 1) != 0;
  if (chip.config_kind != config_kind::k8051LockedBitIsp) return;
  b.Add(ControlKind::kGroup, kGroupBase + 1, {"配置字节", "Config Byte"}, {150, 130, 570, 200});
  b.Static(kGroupBase + 2, "ISP Pages(Value=00H-08H):", {190, 155, 400, 175});
  ConfigControl& e = b.Add(ControlKind::kEdit, kIspPagesEdit, {"", ""}, {405, 155, 445, 175});
  e.text = Hex2(block.config()[0]);
  e.max_length = 2;
}

int OptionGroupOf(int k) {
  if (k < 8) return 0;
  if (k <= 12) return 1;
  if (k <= 20) return 2;
  return 3;
}

bool OptionShown(const Mcs51OptionLayout& l, int k) {
  if (l.options[k] == nullptr) return false;
  if (k < 8) return (l.group_mask >> k) & 1u;
  static constexpr std::uint32_t kGroupBits[4] = {0, 0x100, 0x200, 0x400};
  return (l.group_mask & kGroupBits[OptionGroupOf(k)]) != 0;
}

// The pin options follow "Pin Func.:" (option 8): while it is off their lists are greyed.
bool PinOptionsLocked(const Mcs51OptionLayout& l, const ConfigBlock& block) {
  return OptionShown(l, 8) && block.config()[l.options[8]->byte] >= 16;
}

int OptionChoiceIndex(const OptionDescriptor& o, std::uint8_t byte) {
  for (std::size_t i = 0; i < o.choices.size(); ++i) {
    if ((o.choices[i].value & o.mask) == (byte & o.mask)) return static_cast<int>(i);
  }
  return -1;
}

void Build8051OptionLists(Builder& b, const Mcs51OptionLayout& l, const ConfigBlock& block) {
  static constexpr Bilingual kGroups[4] = {{"选项", "Options"},
                                           {"引脚功能", "Pin Function"},
                                           {"ISP进入方式", "ISP Entry Mech."},
                                           {"运放/比较器设置", "Set OP/Comparator"}};
  const int dx = l.option_bytes == 2 ? 180 : 0, dy = l.option_bytes == 2 ? 30 : 0;
  const bool locked = PinOptionsLocked(l, block);
  int y = 5 + dy;
  int last_group = -1;
  std::size_t group_at = 0;  // the open group box, which grows around its rows
  for (int k = 0; k < 32; ++k) {
    if (!OptionShown(l, k)) continue;
    const int g = OptionGroupOf(k);
    if (g != last_group) {
      if (last_group >= 0) y += 10;
      group_at = b.set.controls.size();
      b.Add(ControlKind::kGroup, kGroupBase + g, kGroups[g], {10 + dx, y, 360 + dx, y + 20});
      last_group = g;
      y += 20;
    }
    b.set.controls[group_at].rect.bottom = y + 24;
    const OptionDescriptor& o = *l.options[k];
    b.Static(kOptionCaptionBase + k, o.caption, {20 + dx, y, 180 + dx, y + 18});
    ConfigControl& list =
        b.Add(ControlKind::kList, kOptionListBase + k, Same(o.caption), {185 + dx, y, 350 + dx, y + 18});
    for (const OptionChoice& choice : o.choices) list.choices.emplace_back(choice.text);
    list.selected = OptionChoiceIndex(o, block.config()[o.byte]);
    list.enabled = !(locked && k >= 9 && k <= 12);
    y += 21;
  }
}

// ---- Status registers and DataFlash (139, 143-145) -------------------------

int LevelIndex(std::span<const StatusLevel> levels, std::uint8_t masked) {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i].value == masked) return static_cast<int>(i);
  }
  return levels.empty() ? -1 : static_cast<int>(levels.size()) - 1;
}

void AddStatusBits(Builder& b, int byte_index, const std::array<const char*, 8>& names,
                   std::uint8_t implemented, std::uint8_t value, int x, int width = 330) {
  for (int i = 0; i < 8; ++i) {
    const int bit = 7 - i;
    if (names[i] == nullptr || *names[i] == '\0') continue;
    ConfigControl& c = b.Add(ControlKind::kCheckBox, kStatusBitBase + 8 * byte_index + i, Same(names[i]),
                             {x, 30 + 25 * i, x + width, 50 + 25 * i});
    c.checked = !BitIsZero(value, bit);
    c.enabled = !BitIsZero(implemented, bit);
  }
}

void BuildStatusRegister(Builder& b, const StatusRegisterLayout& l, const ConfigBlock& block) {
  const std::uint8_t value = block.config()[0];
  if (l.mode == 1) {
    b.Add(ControlKind::kGroup, kGroupBase, {"设置状态寄存器值", "Set STATUS REGISTER value"},
          {150, 5, 580, 255});
    AddStatusBits(b, 0, l.bit_names, l.implemented_mask, value, 170);
    return;
  }
  if (l.protection_group != 0) {
    b.Add(ControlKind::kGroup, kGroupBase, {"设置写保护", "Set Write Protection"}, {45, 5, 340, 255});
    const int selected = LevelIndex(l.levels, value & l.block_protect_mask);
    for (std::size_t i = 0; i < l.levels.size(); ++i) {
      const int y = 30 + 20 * static_cast<int>(i);
      ConfigControl& c = b.Add(ControlKind::kRadio, kLevelBase + static_cast<int>(i),
                               Same(l.levels[i].caption), {60, y, 330, y + 18});
      c.group = kLevelBase;
      c.checked = static_cast<int>(i) == selected;
    }
  }
  if (l.wpen != 0) {
    b.Add(ControlKind::kGroup, kGroupBase + 1, {"状态寄存器写保护", "Status Reg.Write Protection"},
          {350, 5, 690, 90});
    const bool on = (value & 0x80) != 0;
    ConfigControl& off_radio =
        b.Add(ControlKind::kRadio, kWpenBase, Same("Write Reg.Disable WPEN=0"), {365, 30, 680, 50});
    off_radio.group = kWpenBase;
    off_radio.checked = !on;
    ConfigControl& on_radio =
        b.Add(ControlKind::kRadio, kWpenBase + 1, Same("Write Reg.Enable WPEN=1"), {365, 55, 680, 75});
    on_radio.group = kWpenBase;
    on_radio.checked = on;
  }
  if (l.watchdog != 0) {
    b.Add(ControlKind::kGroup, kGroupBase + 2, {"设置看门狗超时", "Set Watchdog Time-out"},
          {350, 100, 690, 255});
    const int selected = LevelIndex(l.watchdogs, value & l.watchdog_mask);
    for (std::size_t i = 0; i < l.watchdogs.size(); ++i) {
      const int y = 125 + 20 * static_cast<int>(i);
      ConfigControl& c = b.Add(ControlKind::kRadio, kWatchdogBase + static_cast<int>(i),
                               Same(l.watchdogs[i].caption), {365, y, 680, y + 18});
      c.group = kWatchdogBase;
      c.checked = static_cast<int>(i) == selected;
    }
  }
}

void BuildMultiStatus(Builder& b, const MultiStatusLayout& l, const ConfigBlock& block) {
  b.Add(ControlKind::kGroup, kGroupBase, {"设置状态寄存器值", "Set STATUS REGISTER value"},
        {10, 5, 725, 255});
  // Three columns 170 apart leave each box 160 pixels, not the 330 of two.
  const int step = l.byte_count == 2 ? 350 : 170;
  for (std::uint32_t k = 0; k < l.byte_count; ++k) {
    AddStatusBits(b, static_cast<int>(k), l.names[k], l.implemented_mask[k], block.config()[k],
                  20 + step * static_cast<int>(k), step - 10);
  }
}

const char* FlashSectorName(int sector) {
  static constexpr const char* kNames[17] = {"Sec.0a", "Sec.0b", "Sec.1",  "Sec.2",  "Sec.3", "Sec.4",
                                             "Sec.5",  "Sec.6",  "Sec.7",  "Sec.8",  "Sec.9", "Sec.10",
                                             "Sec.11", "Sec.12", "Sec.13", "Sec.14", "Sec.15"};
  return sector < 17 ? kNames[sector] : "";
}

bool FlashSectorTicked(const ConfigBlock& block, int pair_byte, int quad_byte, int sector) {
  const auto c = block.config();
  if (sector == 0) return (c[pair_byte] & 0xC0) == 0xC0;
  if (sector == 1) return (c[pair_byte] & 0x30) == 0x30;
  const std::uint32_t bits = LoadU32(&c[quad_byte]);
  return ((bits >> (sector - 2)) & 1u) != 0;
}

void BuildDataFlash(Builder& b, const DataFlashLayout& l, const ConfigBlock& block) {
  b.Add(ControlKind::kGroup, kGroupBase, {"设置软件扇区保护", "Set Software Sector Protection"},
        {10, 5, 380, 260});
  b.Add(ControlKind::kGroup, kGroupBase + 1, {"设置扇区锁定(一次性)", "Set Sector Lockdwon (OTP)"},
        {390, 5, 735, 240});
  const int protect = static_cast<int>(std::min<std::uint32_t>(l.protect_sectors, 17));
  const int lockdown = static_cast<int>(std::min<std::uint32_t>(l.lockdown_sectors, 17));
  for (int s = 0; s < protect; ++s) {
    const int x = s < 11 ? 20 : 200, y = 30 + 20 * (s < 11 ? s : s - 11);
    b.AddText(ControlKind::kCheckBox, kFlashProtectBase + s, std::string(FlashSectorName(s)) + " Protect",
              std::string(FlashSectorName(s)) + " 保护", {x, y, x + 170, y + 18})
        .checked = FlashSectorTicked(block, 1, 2, s);
  }
  for (int s = 0; s < lockdown; ++s) {
    const int x = s < 10 ? 410 : 580, y = 30 + 20 * (s < 10 ? s : s - 10);
    b.AddText(ControlKind::kCheckBox, kFlashLockBase + s, std::string(FlashSectorName(s)) + " Lock Down",
              std::string(FlashSectorName(s)) + " 锁定", {x, y, x + 150, y + 18})
        .checked = FlashSectorTicked(block, 10, 11, s);
  }
  ConfigControl& p2 =
      b.Add(ControlKind::kCheckBox, kFlashPowerOfTwo,
            {"2的幂次页大小(一次性)", "Power Of 2 Binary Page Size (OTP)"}, {420, 240, 710, 260});
  p2.enabled = false;
  p2.checked = l.power_of_two != 0 && (block.config()[0] & 1) != 0;
}

// ---- Handlers ---------------------------------------------------------------

void SetBit(std::uint8_t& byte, int bit, bool one) {
  if (one) {
    byte = static_cast<std::uint8_t>(byte | (1u << bit));
  } else {
    byte = static_cast<std::uint8_t>(byte & ~(1u << bit));
  }
}

void SetWordBit(ConfigBlock& block, int word, int bit, bool one) {
  std::uint16_t w = block.ConfigWord(word);
  w = one ? static_cast<std::uint16_t>(w | (1u << bit)) : static_cast<std::uint16_t>(w & ~(1u << bit));
  block.SetConfigWord(word, w);
}

ConfigEditResult Changed(bool return_focus = false) {
  ConfigEditResult r;
  r.handled = true;
  r.notify = ConfigNotify::kConfigChanged;
  r.return_focus = return_focus;
  return r;
}

// The control the user acted on, when it exists, is shown and can be used.
const ConfigControl* UsableControl(const ConfigControlSet& set, int id, ControlKind kind) {
  const ConfigControl* c = set.Find(id);
  if (c == nullptr || c->kind != kind || !c->enabled || !c->visible) return nullptr;
  return c;
}

ConfigEditResult ClickBit(int n, bool ticked, const SelectedChip& chip, ConfigBlock& block) {
  auto config = block.config();
  switch (chip.config_kind) {
    case config_kind::kAvrFuses:
      if (n / 8 == 3) {
        SetBit(block.lock()[0], 7 - n % 8, !ticked);
      } else {
        SetBit(config[n / 8], 7 - n % 8, !ticked);
      }
      return Changed();
    case config_kind::kPic18:
    case config_kind::kPic18Short:
    case config_kind::kAvrOneFuse:
      SetBit(config[n / 8], 7 - n % 8, !ticked);
      return Changed();
    case config_kind::kPic14:
      SetWordBit(block, n / 14, 13 - n % 14, !ticked);
      return Changed();
    case config_kind::kPic12:
      SetWordBit(block, n / 12, 11 - n % 12, !ticked);
      return Changed();
    case config_kind::k8051FourLocks:
    case config_kind::k8051ThreeLocks:
    case config_kind::k8051SecurityRegister:
      SetBit(config[0], n, !ticked);
      return Changed();
    case config_kind::k8051LockOptions:
      if (n < 8) {
        SetBit(block.lock()[0], n, ticked);
      } else {
        SetBit(config[0], n - 8, ticked);
      }
      return Changed();
    default:
      return {};
  }
}

void SetFlashSector(ConfigBlock& block, int pair_byte, int quad_byte, int sector, bool ticked) {
  auto c = block.config();
  if (sector < 2) {
    const std::uint8_t mask = sector == 0 ? 0xC0 : 0x30;
    c[pair_byte] = ticked ? static_cast<std::uint8_t>(c[pair_byte] | mask)
                          : static_cast<std::uint8_t>(c[pair_byte] & ~mask);
    return;
  }
  std::uint32_t bits = LoadU32(&c[quad_byte]);
  const std::uint32_t bit = 1u << (sector - 2);
  bits = ticked ? (bits | bit) : (bits & ~bit);
  StoreU32(&c[quad_byte], bits);
}

}  // namespace

const ConfigControl* ConfigControlSet::Find(int id) const {
  for (const ConfigControl& c : controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

const ConfigControl* EnclosingGroup(const ConfigControlSet& set, const ConfigControl& c) {
  const auto inside = [](const ControlRect& inner, const ControlRect& outer) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom && inner.right > inner.left;
  };
  const auto area = [](const ControlRect& r) { return (r.right - r.left) * (r.bottom - r.top); };
  const ConfigControl* best = nullptr;
  for (const ConfigControl& g : set.controls) {
    if (&g == &c || g.kind != ControlKind::kGroup || !inside(c.rect, g.rect)) continue;
    if (best == nullptr || area(g.rect) < area(best->rect)) best = &g;
  }
  return best;
}

ConfigControlSet BuildConfigControls(const SelectedChip& chip, const ConfigBlock& block,
                                     const ConfigState& state) {
  Builder b;
  switch (chip.config_kind) {
    case config_kind::kAvrFuses:
      if (const AvrFuseLayout* l = FindAvrFuseLayout(chip.param_d)) BuildAvr(b, *l, block);
      break;
    case config_kind::kPic18:
    case config_kind::kPic18Short:
      if (const Pic18Layout* l = FindPic18Layout(chip.config_kind, chip.param_d)) BuildPic18(b, *l, block);
      break;
    case config_kind::kPic14:
      if (const Pic14Layout* l = FindPic14Layout(chip.param_d)) BuildPic14(b, *l, block, state);
      break;
    case config_kind::kPic12:
      if (const Pic12Layout* l = FindPic12Layout(chip.param_d)) BuildPic12(b, *l, chip, block, state);
      break;
    case config_kind::kAvrOneFuse:
      if (const SmallAvrLayout* l = FindSmallAvrLayout(chip.param_d)) BuildSmallAvr(b, *l, block);
      break;
    case config_kind::k8051FourLocks:
    case config_kind::k8051ThreeLocks:
      Build8051Lock(b, chip, block);
      break;
    case config_kind::k8051LockOptions:
      Build8051LockOptions(b, chip, block);
      break;
    case config_kind::k8051SecurityRegister:
      Build8051SecurityRegister(b, block);
      break;
    case config_kind::kStatusRegister:
      if (const StatusRegisterLayout* l = FindStatusRegisterLayout(chip.config_index))
        BuildStatusRegister(b, *l, block);
      break;
    case config_kind::k8051LockedBit:
    case config_kind::k8051LockedBitIsp:
      Build8051LockedBit(b, chip, block);
      break;
    case config_kind::k8051OptionLists:
      if (const Mcs51OptionLayout* l = FindMcs51OptionLayout(chip.config_index))
        Build8051OptionLists(b, *l, block);
      break;
    case config_kind::kDataFlash:
      if (const DataFlashLayout* l = FindDataFlashLayout(chip.config_index)) BuildDataFlash(b, *l, block);
      break;
    case config_kind::kStatusTwoBytes:
    case config_kind::kStatusThreeBytes:
      if (const MultiStatusLayout* l = FindMultiStatusLayout(chip.config_kind, chip.config_index)) {
        BuildMultiStatus(b, *l, block);
      }
      break;
    default:
      break;
  }
  return std::move(b.set);
}

ConfigEditResult ApplyConfigClick(int id, bool ticked, const SelectedChip& chip, ConfigBlock& block,
                                  ConfigState& state) {
  const ConfigControlSet set = BuildConfigControls(chip, block, state);
  const ConfigControl* box = UsableControl(set, id, ControlKind::kCheckBox);
  const ConfigControl* radio = UsableControl(set, id, ControlKind::kRadio);
  if (box == nullptr && radio == nullptr) return {};
  auto config = block.config();
  const std::uint8_t kind = chip.config_kind;

  if (box != nullptr) {
    if (kind == config_kind::kStatusRegister || kind == config_kind::kStatusTwoBytes ||
        kind == config_kind::kStatusThreeBytes) {
      const int n = id - kStatusBitBase;
      SetBit(config[n / 8], 7 - n % 8, ticked);
      return Changed(true);
    }
    if (kind == config_kind::kDataFlash) {
      if (id >= kFlashLockBase && id < kFlashPowerOfTwo) {
        SetFlashSector(block, 10, 11, id - kFlashLockBase, ticked);
      } else {
        SetFlashSector(block, 1, 2, id - kFlashProtectBase, ticked);
      }
      return Changed(true);
    }
    if (id == kLockedBit) {
      block.lock()[0] = ticked ? 1 : 0;
      return Changed(true);
    }
    if (id == kWriteDisable) {
      if (kind == config_kind::kPic14) {
        const Pic14Layout* l = FindPic14Layout(chip.param_d);
        state.ConfigWriteCount = ticked ? Pic14BaseWriteCount(*l) : l->extra_words + 1;
      } else {
        const Pic12Layout* l = FindPic12Layout(chip.param_d);
        state.ConfigWriteCount = ticked ? 1 : l->word_count;
      }
      return Changed();
    }
    return ClickBit(id - kBitBase, ticked, chip, block);
  }

  // Radio buttons.
  if (id >= kCalibDisable && id <= kCalibData) {
    block.calib_target() = static_cast<std::uint8_t>(id - kCalibDisable);
    return Changed();
  }
  if (id >= kAvrLockBase && id < kAvrLockBase + 3) {
    block.lock()[0] = kAvrLockLevels[id - kAvrLockBase];
    return Changed(true);
  }
  if (id >= kLock51Base && id < kLock51Base + 4) {
    const int i = id - kLock51Base;
    block.lock()[0] = IsLock51Variant(chip) ? kLock51Variant[i] : kLock51Ordinary[i];
    return Changed(true);
  }
  if (const StatusRegisterLayout* l = FindStatusRegisterLayout(chip.config_index);
      l != nullptr && kind == config_kind::kStatusRegister) {
    if (id >= kLevelBase && id < kLevelBase + static_cast<int>(l->levels.size())) {
      config[0] =
          static_cast<std::uint8_t>((config[0] & ~l->block_protect_mask) | l->levels[id - kLevelBase].value);
      return Changed(true);
    }
    if (id >= kWpenBase && id <= kWpenBase + 2) {
      SetBit(config[0], 7, id == kWpenBase + 1);
      return Changed(true);
    }
    if (id >= kWatchdogBase && id < kWatchdogBase + static_cast<int>(l->watchdogs.size())) {
      config[0] =
          static_cast<std::uint8_t>((config[0] & ~l->watchdog_mask) | l->watchdogs[id - kWatchdogBase].value);
      return Changed(true);
    }
  }
  return {};
}

ConfigEditResult ApplyConfigListChoice(int id, int index, const SelectedChip& chip, ConfigBlock& block,
                                       ConfigState& state) {
  if (chip.config_kind != config_kind::k8051OptionLists) return {};
  const ConfigControlSet set = BuildConfigControls(chip, block, state);
  if (UsableControl(set, id, ControlKind::kList) == nullptr) return {};
  const Mcs51OptionLayout* l = FindMcs51OptionLayout(chip.config_index);
  const OptionDescriptor& o = *l->options[id - kOptionListBase];
  if (index < 0 || static_cast<std::size_t>(index) >= o.choices.size()) return {};
  std::uint8_t& byte = block.config()[o.byte];
  byte = static_cast<std::uint8_t>((byte & ~o.mask) | (o.choices[index].value & o.mask));
  // With "Pin Func." off the pins keep their default functions.
  if (PinOptionsLocked(*l, block)) block.config()[l->options[8]->byte] |= 0x0F;
  return Changed(true);
}

ConfigEditResult ApplyConfigText(int id, std::string_view text, const SelectedChip& chip, ConfigBlock& block,
                                 ConfigState& state) {
  const ConfigControlSet set = BuildConfigControls(chip, block, state);
  if (UsableControl(set, id, ControlKind::kEdit) == nullptr) return {};
  const std::uint32_t value = ParseHexEntry(text);
  if (id == kCalibValueEdit) {
    block.calib_value() = static_cast<std::uint8_t>(value & 0xFF);
    return Changed();
  }
  if (id == kCalibAddressEdit) {
    block.set_calib_address(value);
    return Changed();
  }
  if (id == kIspPagesEdit) {
    ConfigEditResult r = Changed();
    if (value > 8) {
      block.config()[0] = 0;
      r.message = "The Value must less than 0x08H!";
      r.message_zh = "输入值必须小于0x08H!";
    } else {
      block.config()[0] = static_cast<std::uint8_t>(value);
    }
    return r;
  }
  if (id >= kWordEditBase && id <= kWordEditBase + 6) {
    const std::uint16_t mask = chip.config_kind == config_kind::kPic14 ? 0x3FFF : 0x0FFF;
    const std::uint16_t stored = static_cast<std::uint16_t>(value & mask);
    const int k = id - kWordEditBase;
    if (k < 4) {
      block.SetUserIdWord(k, stored);
    } else {
      block.SetConfigWord(k - 3, stored);
    }
    ConfigEditResult r;
    r.handled = true;
    r.notify = ConfigNotify::kUserIdChanged;
    if (value > mask) {
      r.message = Format("The Value must less than 0x%.4X !", mask);
      r.message_zh = Format("输入值必须小于0x%.4X !", mask);
    }
    return r;
  }
  return {};
}

std::string ConfigTextOnFocusLoss(int id, const SelectedChip& chip, const ConfigBlock& block) {
  if ((chip.config_kind != config_kind::kPic14 && chip.config_kind != config_kind::kPic12) ||
      id < kWordEditBase || id > kWordEditBase + 6)
    return {};
  const int k = id - kWordEditBase;
  return Hex4(k < 4 ? block.UserIdWord(k) : block.ConfigWord(k - 3));
}

std::uint32_t ParseHexEntry(std::string_view text) {
  std::uint32_t value = 0;
  std::uint32_t digit = 0;
  std::size_t k = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it, ++k) {
    const char c = *it;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    }
    if (k < 8) value += digit << (4 * k);
  }
  return value;
}

}  // namespace brenvo
