// The two information panes of every configuration family (unit values in
// the first, notes in the second) and the configuration lines of
// `brenvo-cli info`.
#include <string>

#include "core/catalogue/config_kinds.h"
#include "core/common/little_endian.h"
#include "core/config/config_defaults.h"
#include "core/config/config_model.h"
#include "core/config/config_tables.h"

namespace brenvo {
namespace {

const char* Pick2(std::int32_t language, const char* zh, const char* en) {
  return IsChinese(language) ? zh : en;
}

std::string Pic18Rows(const ConfigBlock& block, int first, int count) {
  std::string line = "\n";
  for (int i = first; i < first + count; ++i) line += Format(" %.2X", block.config()[i]);
  return line + " ";
}

ConfigSummary Avr(const SelectedChip& chip, const ConfigBlock& block, std::int32_t lang) {
  ConfigSummary s;
  const AvrFuseLayout* l = FindAvrFuseLayout(chip.param_d);
  if (l == nullptr) return s;
  const auto c = block.config();
  s.first = Format(Pick2(lang, "低熔丝位: 0x%.2X", "Low  Fuse: 0x%.2X"), c[0]);
  if (l->high_byte != 0) s.first += Format(Pick2(lang, "\n高熔丝位: 0x%.2X", "\nHigh Fuse: 0x%.2X"), c[1]);
  if (l->extended_byte != 0)
    s.first += Format(Pick2(lang, "\n扩展熔丝: 0x%.2X", "\nExt. Fuse: 0x%.2X"), c[2]);
  s.first += Format(Pick2(lang, "\n锁定位:   0x%.2X", "\nLock Bits: 0x%.2X"), block.lock()[0]);
  const int target = block.calib_target();
  const char* where = target == 1   ? Pick2(lang, "程序存储器", "Code Memory")
                      : target == 2 ? Pick2(lang, "数据存储器", "Data Memory")
                                    : Pick2(lang, "关闭", "Off");
  s.second = std::string(Pick2(lang, "校准字节写入: ", "Calibration byte: ")) + where;
  s.second += Format(Pick2(lang, "\n校准值: 0x%.2X", "\nCalib. value: 0x%.2X"), block.calib_value());
  s.second += Format(Pick2(lang, "\n地址: 0x%.8X", "\nAddress: 0x%.8X"), block.calib_address());
  return s;
}

const char* TickNote(std::int32_t lang) {
  return Pick2(lang, "\n(打勾表示该位为0)", "\n(A ticked box means the bit is 0)");
}

ConfigSummary Pic18(const SelectedChip& chip, const ConfigBlock& block, std::int32_t lang) {
  ConfigSummary s;
  if (chip.config_kind == config_kind::kPic18) {
    s.first = "CONFIG:(0x300000-0x30000D)\n---------------------------";
    s.first += Pic18Rows(block, 0, 7) + Pic18Rows(block, 7, 7) + TickNote(lang);
    s.second = " USERID:(0x200000-0x200007)\n----------------------------\n ";
    for (int i = 0; i < 8; ++i) s.second += Format(" %.2X", block.user_id()[i]);
  } else {
    s.first = "CONFIG:(0x300000-0x300007)\n---------------------------";
    s.first += Pic18Rows(block, 0, 8) + TickNote(lang);
    s.second =
        Pick2(lang, "此芯片只能通过ICSP接口以3.3V编程，编程器最多提供120mA电流。",
              "This chip is programmed only through the ICSP port at 3.3V; the programmer supplies at most "
              "120mA.");
  }
  return s;
}

std::string OnOff(bool on, std::int32_t lang) {
  return on ? Pick2(lang, "开", "ON") : Pick2(lang, "关", "OFF");
}

ConfigSummary Pic14(const SelectedChip& chip, const ConfigBlock& block, const ConfigState& state,
                    std::int32_t lang) {
  ConfigSummary s;
  s.first = Pick2(lang, "用户ID:", "USER ID:");
  for (int k = 0; k < 4; ++k) s.first += Format("\n   USER ID%d (200%dH): 0x%.4X", k, k, block.UserIdWord(k));
  const Pic14Layout* l = FindPic14Layout(chip.param_d);
  if (l == nullptr) return s;
  const std::string program_line = std::string(Pick2(lang, "\n校准字编程: ", "\nCalibration Programming: "));
  if (l->two_word != 0) {
    s.second = Format("     Config Word (2007H): 0x%.4X", block.ConfigWord(0));
    s.second += Format("\n     Config Word (2008H): 0x%.4X", block.ConfigWord(1));
    if (l->extra_words > 1) s.second += Format("\nCalibration Word (2009H): 0x%.4X", block.ConfigWord(2));
    if (l->extra_words == 3) s.second += Format("\nCalibration Word (200AH): 0x%.4X", block.ConfigWord(3));
    if (l->extra_words > 1) s.second += program_line + OnOff(state.ConfigWriteCount != 2, lang);
  } else {
    s.second = Format("     Config Word (2007H): 0x%.4X", block.ConfigWord(0));
    if (l->extra_words > 0) s.second += Format("\nCalibration Word (2008H): 0x%.4X", block.ConfigWord(1));
    if (l->extra_words > 1) s.second += Format("\nCalibration Word (2009H): 0x%.4X", block.ConfigWord(2));
    if (l->extra_words > 0) s.second += program_line + OnOff(state.ConfigWriteCount != 1, lang);
  }
  return s;
}

ConfigSummary Pic12(const SelectedChip& chip, const ConfigBlock& block, const ConfigState& state,
                    std::int32_t lang) {
  ConfigSummary s;
  s.first = Pick2(lang, "用户ID:", "USER ID:");
  for (int k = 0; k < 4; ++k) s.first += Format("\n   USER ID%d : 0x%.4X", k, block.UserIdWord(k));
  const Pic12Layout* l = FindPic12Layout(chip.param_d);
  if (l == nullptr) return s;
  s.second = Format(Pick2(lang, "配置字: 0x%.4X", "Config Word: 0x%.4X"), block.ConfigWord(0));
  if (l->word_count > 1) s.second += Format("\n    Reset Vector Word: 0x%.4X", block.ConfigWord(1));
  if (l->word_count > 2) {
    s.second += Format("\n   Backup OSCCAL Word: 0x%.4X", block.ConfigWord(2));
    s.second += "\n Reset Vector Programming: " + OnOff(state.ConfigWriteCount != 1, lang);
  }
  return s;
}

ConfigSummary Mcs51Options(const SelectedChip& chip, const ConfigBlock& block, const ConfigState& state,
                           std::int32_t lang) {
  ConfigSummary s;
  const Mcs51OptionLayout* l = FindMcs51OptionLayout(chip.config_index);
  s.first = "\nConfig Optoin Bytes:\n---------------------------\n";
  if (l != nullptr) {
    for (std::uint32_t i = 0; i < l->option_bytes && i < 12; ++i) {
      if (l->verify_mask[i] != 0) s.first += Format(" %.2X", block.config()[i]);
    }
  }
  const bool icp_only = (chip.flags & chip_flags::kIcspOnly) != 0;
  const char* modes = icp_only ? Pick2(lang, "只支持ICP模式", "ICP mode only")
                               : Pick2(lang, "支持编程器模式和ICP模式", "Writer Mode and ICP mode");
  if ((chip.flags & chip_flags::kReservedRange) != 0) {
    const std::uint32_t start = state.ReservedStart, end = state.ReservedEnd;
    s.second += Format("0x%.4X-0x%.4X: Chip Flash Address\n", 0u, start == 0 ? 0u : start - 1);
    s.second +=
        Format("0x%.4X-0x%.4X: Chip ISP Address\n", end, chip.code_size == 0 ? 0u : chip.code_size - 1);
    s.second += Format("0x%.4X-0x%.4X: Buff Address is reserved\n", start, end == 0 ? 0u : end - 1);
  }
  s.second += modes;
  return s;
}

ConfigSummary DataFlash(const SelectedChip& chip, const ConfigBlock& block, std::int32_t lang) {
  ConfigSummary s;
  const DataFlashLayout* l = FindDataFlashLayout(chip.config_index);
  const unsigned page = l != nullptr ? l->page_size : 0;
  const auto c = block.config();
  if (IsChinese(lang)) {
    s.first = Format(
        "扇区锁定是永久性的，不能撤销。\n2的幂次页大小只能设置一次，设置后页大小固定为%"
        "u字节。\n芯片另有64字节一次性用户区和出厂序列号。\n",
        page);
  } else {
    s.first = Format(
        "Sector lockdown is permanent.\nThe power-of-2 page size can be set only once; it fixes the page "
        "size at %u "
        "bytes.\n",
        page);
  }
  s.first += Format("Config: 0x%.2X 0x%.2X 0x%.8X 0x%.2X 0x%.8X", c[0], c[1], LoadU32(&c[2]), c[10],
                    LoadU32(&c[11]));
  return s;
}

}  // namespace

ConfigSummary BuildConfigSummary(const SelectedChip& chip, const ConfigBlock& block, const ConfigState& state,
                                 std::int32_t lang) {
  const auto c = block.config();
  const std::uint8_t lock = block.lock()[0];
  ConfigSummary s;
  switch (chip.config_kind) {
    case config_kind::kEncryptionNote:
      s.second = Pick2(
          lang,
          "1.加密表用于APP和ID。APP:0x00-0x0F "
          "ID:0x10-0x1F。\n2.编写APP可防止芯片被读写。APP编写后，读写可能出错。\n3."
          "加密表只能写入FF，之后芯片可再次读出。",
          "1.Encry.TB be used for APP and IDs. APP:0x00-0x0F ID:0x10-0x1F.\n2.The device can be protected "
          "against read/write operation by programming the APP.If APP is programmed,Read/write may be "
          "error.\n3.You can write FF to Encry.TB only.device Can be read again.");
      break;
    case config_kind::kAvrFuses:
      s = Avr(chip, block, lang);
      break;
    case config_kind::kPic18:
    case config_kind::kPic18Short:
      s = Pic18(chip, block, lang);
      break;
    case config_kind::kPic14:
      s = Pic14(chip, block, state, lang);
      break;
    case config_kind::kPic12:
      s = Pic12(chip, block, state, lang);
      break;
    case config_kind::kAvrOneFuse:
      s.first = Format(
          Pick2(lang, "熔丝位字节: 0x%.2X\n锁定位字节: 0x%.2X", "Fuse Byte: 0x%.2X\nLock Byte: 0x%.2X"), c[0],
          lock);
      break;
    case config_kind::k8051FourLocks:
    case config_kind::k8051ThreeLocks:
      s.first = Format("\n  Lock Byte: 0x%.2X", lock);
      if (chip.variant == 4 || chip.variant == 5) s.first += Format("\nConfig Byte: 0x%.2X", c[0]);
      break;
    case config_kind::k8051LockOptions:
      s.first = Format("\n  Lock Byte: 0x%.2X", lock) + Format("\nConfig Byte: 0x%.2X", c[0]);
      break;
    case config_kind::k8051SecurityRegister:
      s.first = Format("\nConfig Byte: 0x%.2X", c[0]);
      break;
    case config_kind::kStatusRegister:
      s.second = Format("Status register Byte: 0x%.2X", c[0]);
      break;
    case config_kind::k8051LockedBit:
    case config_kind::k8051LockedBitIsp:
      s.first = Format("\n  Lock Byte: 0x%.2X", lock);
      if (chip.config_kind == config_kind::k8051LockedBitIsp)
        s.first += Format("\nConfig Byte: 0x%.2X", c[0]);
      break;
    case config_kind::k8051OptionLists:
      s = Mcs51Options(chip, block, state, lang);
      break;
    case config_kind::kDataFlash:
      s = DataFlash(chip, block, lang);
      break;
    case config_kind::kStatusTwoBytes:
      s.second = Format("Status register Bytes: 0x%.2X 0x%.2X", c[0], c[1]);
      break;
    case config_kind::kStatusThreeBytes:
      s.second = Format("Status register Bytes: 0x%.2X 0x%.2X 0x%.2X", c[0], c[1], c[2]);
      break;
    default:
      break;
  }
  return s;
}

std::vector<std::string> ConfigInfoLines(const SelectedChip& chip, const ConfigBlock& block,
                                         const ConfigState& state) {
  auto hex = [](std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) out += Format(i == 0 ? "%.2X" : " %.2X", bytes[i]);
    return out;
  };
  std::vector<std::string> lines;
  lines.push_back("config: " + hex(block.config()));
  lines.push_back("user_id: " + hex(block.user_id()));
  lines.push_back("lock: " + hex(block.lock().first(3)));
  lines.push_back(Format("ConfigUnitCount: %u", state.ConfigUnitCount));
  lines.push_back(Format("ConfigWriteCount: %u", state.ConfigWriteCount));
  lines.push_back("ConfigVerifyMask: " + hex(state.ConfigVerifyMask));
  lines.push_back(Format("ReservedStart: 0x%.8X", state.ReservedStart));
  lines.push_back(Format("ReservedEnd: 0x%.8X", state.ReservedEnd));
  const ConfigSummary summary = BuildConfigSummary(chip, block, state, kLanguageEnglish);
  auto pane = [&lines](const char* label, const std::string& text) {
    lines.push_back(std::string(label));
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      lines.push_back("  " + line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  };
  pane("pane1:", summary.first);
  pane("pane2:", summary.second);
  return lines;
}

std::vector<std::string> ConfigInfoLinesAfterSelection(SelectedChip chip) {
  ConfigBlock block;
  ConfigState state;
  ApplyConfigSelection(chip, block, state);
  return ConfigInfoLines(chip, block, state);
}

}  // namespace brenvo
