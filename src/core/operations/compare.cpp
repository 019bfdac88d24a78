#include "core/operations/compare.h"

#include <algorithm>

#include "core/catalogue/config_kinds.h"
#include "core/common/text.h"

namespace brenvo {

namespace {

bool IsWordChip(const SelectedChip& chip) { return chip.DisplayUnit() == 1; }

// The extra area of an 8051 with an encryption table keeps its first 16 bytes
// out of every comparison when bit 0 of voltage_b says so.
bool SkipsFirstExtraBytes(const SelectedChip& chip) { return chip.protocol == 1 && (chip.voltage_b & 1) != 0; }

std::uint8_t At(std::span<const std::uint8_t> bytes, std::int64_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < bytes.size() ? bytes[static_cast<std::size_t>(i)] : 0;
}

// The little-endian word that holds byte `index` of a block that starts at `offset`.
unsigned WordAt(std::span<const std::uint8_t> bytes, std::size_t index, std::uint32_t offset) {
  const std::int64_t i = static_cast<std::int64_t>(index);
  if ((offset + index) % 2 == 0) return At(bytes, i) | (At(bytes, i + 1) << 8);
  return At(bytes, i - 1) | (At(bytes, i) << 8);
}

// Bytes of a word-programmed PIC whose upper bits do not exist read back as
// 0x3F (14-bit words) or 0x0F (12-bit words); those count as erased.
bool BlankWordByte(const SelectedChip& chip, std::uint32_t absolute, std::uint8_t value) {
  if (value == 0xFF) return true;
  if (absolute % 2 == 1) {
    if (chip.config_kind == config_kind::kPic14 && value == 0x3F) return true;
    if (chip.config_kind == config_kind::kPic12 && value == 0x0F) return true;
  }
  return false;
}

std::uint8_t ConfigMask(const ConfigState& config, std::uint32_t absolute) {
  return absolute < config.ConfigVerifyMask.size() ? config.ConfigVerifyMask[absolute] : 0xFF;
}

bool Differs(const CompareSetup& s, AreaKind kind, std::uint32_t absolute, std::uint8_t buffer, std::uint8_t chip) {
  switch (kind) {
    case AreaKind::kConfig: {
      const std::uint8_t mask = ConfigMask(s.config, absolute);
      return (buffer & mask) != (chip & mask);
    }
    case AreaKind::kExtra:
      if (SkipsFirstExtraBytes(s.chip) && absolute < 16) return false;
      if (absolute >= s.chip.extra_size) return false;
      return buffer != chip;
    default:
      return buffer != chip;
  }
}

}  // namespace

bool ScanBlank(const CompareSetup& s, std::span<const std::uint8_t> block, AreaKind kind, std::uint32_t offset,
               std::string& message, OperationReporter& reporter) {
  const std::int32_t lang = s.language_flag;
  // An erased block is the common case.
  if (std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xFF; })) return true;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::uint32_t absolute = offset + static_cast<std::uint32_t>(i);
    const std::uint8_t value = block[i];
    switch (kind) {
      case AreaKind::kCode: {
        if (BlankWordByte(s.chip, absolute, value)) continue;
        const bool pic_words = config_kind::IsPicNarrowWord(s.chip.config_kind);
        const bool word_chip = IsWordChip(s.chip);
        const std::uint32_t address = pic_words || word_chip ? absolute / 2 : absolute;
        const unsigned shown = !pic_words && word_chip ? WordAt(block, i, offset) : value;
        message = word_chip ? Format(IsChinese(lang) ? "不为空！程序存储器地址：0x %.6X 芯片数据：0x %.4X "
                                                     : "Not Empty!CODE MEMORY ADDR: 0x %.6X CHIP DATA: 0x %.4X ",
                                     address, shown)
                            : Format(IsChinese(lang) ? "不为空！程序存储器地址：0x %.6X 芯片数据：0x %.2X "
                                                     : "Not Empty!CODE MEMORY ADDR: 0x %.6X CHIP DATA: 0x %.2X ",
                                     address, shown);
        break;
      }
      case AreaKind::kData:
        if (value == 0xFF) continue;
        message = Format(IsChinese(lang) ? "不为空！数据存储器地址：0x %.6X 芯片数据：0x %.2X "
                                         : "Not Empty!DATA MEMORY ADDR: 0x %.6X CHIP DATA: 0x %.2X ",
                         absolute, value);
        break;
      case AreaKind::kExtra:
        if (SkipsFirstExtraBytes(s.chip) && absolute < 16) continue;
        if (absolute >= s.chip.extra_size || value == 0xFF) continue;
        message = Format(IsChinese(lang) ? "不为空！用户行地址：0x %.6X 芯片数据：0x %.2X "
                                         : "Not Empty!USER ROW ADDR: 0x %.6X CHIP DATA: 0x %.2X ",
                         absolute, value);
        break;
      case AreaKind::kUserId:
        if (BlankWordByte(s.chip, absolute, value)) continue;
        message = IsChinese(lang) ? "<用户ID>存储区不为空！" : "Not Empty in <USER ID> Storage Area!";
        break;
      case AreaKind::kConfig:
      case AreaKind::kLock:
        if (value == 0xFF) continue;
        message = IsChinese(lang) ? "未定义的错误！" : "Undefine Error!";
        break;
    }
    reporter.Beep();
    return false;
  }
  return true;
}

bool CompareFirst(const CompareSetup& s, std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> chip,
                  AreaKind kind, std::uint32_t offset, std::string& message, OperationReporter& reporter) {
  const bool zh = IsChinese(s.language_flag);
  const std::size_t n = std::min(buffer.size(), chip.size());
  if (kind != AreaKind::kConfig && std::equal(buffer.begin(), buffer.begin() + n, chip.begin())) return true;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t absolute = offset + static_cast<std::uint32_t>(i);
    if (!Differs(s, kind, absolute, buffer[i], chip[i])) continue;
    switch (kind) {
      case AreaKind::kCode:
        if (IsWordChip(s.chip)) {
          message = Format(zh ? "错误！程序地址：0x%.6X   缓冲区值：0x%.4X   芯片值：0x%.4X "
                              : "ERROR! CODE Address:0x%.6X   Buf_Val:0x%.4X   IC_Val:0x%.4X ",
                           absolute / 2, WordAt(buffer, i, offset), WordAt(chip, i, offset));
        } else {
          message = Format(zh ? "错误！   程序地址：0x%.6X    缓冲区值：0x%.2X    芯片值：0x%.2X "
                              : "ERROR!   CODE Address:0x%.6X    Buf_Val:0x%.2X    IC_Val:0x%.2X ",
                           absolute, buffer[i], chip[i]);
        }
        break;
      case AreaKind::kData:
        message = Format(zh ? "错误！   数据地址：0x%.6X    缓冲区值：0x%.2X    芯片值：0x%.2X "
                            : "ERROR!   DATA Address:0x%.6X    Buf_Val:0x%.2X    IC_Val:0x%.2X ",
                         absolute, buffer[i], chip[i]);
        break;
      case AreaKind::kExtra:
        message = Format(zh ? "错误！用户行：0x%.6X    缓冲区值：0x%.2X    芯片值：0x%.2X "
                            : "ERROR! USER ROW:0x%.6X    Buf_Val:0x%.2X    IC_Val:0x%.2X ",
                         absolute, buffer[i], chip[i]);
        break;
      case AreaKind::kConfig:
        message = Format(zh ? "错误！配置：0x%.6X    缓冲区值：0x%.2X    芯片值：0x%.2X "
                            : "ERROR! CONFIG:0x%.6X    Buf_Val:0x%.2X    IC_Val:0x%.2X ",
                         absolute, buffer[i], chip[i]);
        break;
      case AreaKind::kLock:
        message = Format(zh ? "错误！加密位：0x%.6X    缓冲区值：0x%.2X    芯片值：0x%.2X "
                            : "ERROR! Lock Bits:0x%.6X    Buf_Val:0x%.2X    IC_Val:0x%.2X ",
                         absolute, buffer[i], chip[i]);
        break;
      case AreaKind::kUserId:
        message = Format(zh ? "错误！用户ID：0x%.6X    缓冲区值：0x%.2X    芯片值：0x%.2X "
                            : "ERROR! USER ID:0x%.6X    Buf_Val:0x%.2X    IC_Val:0x%.2X ",
                         absolute, buffer[i], chip[i]);
        break;
    }
    reporter.Beep();
    return false;
  }
  return true;
}

MismatchChoice CompareAll(const CompareSetup& s, std::span<const std::uint8_t> buffer,
                          std::span<const std::uint8_t> chip, AreaKind kind, std::uint32_t offset,
                          std::span<std::uint8_t> marks, std::uint32_t& counter, MismatchChoice& choice,
                          OperationReporter& reporter) {
  const bool zh = IsChinese(s.language_flag);
  const std::size_t n = std::min(buffer.size(), chip.size());
  // Equal blocks are the common case; comparing them whole is far cheaper.
  if (kind != AreaKind::kConfig && std::equal(buffer.begin(), buffer.begin() + n, chip.begin())) return choice;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t absolute = offset + static_cast<std::uint32_t>(i);
    if (!Differs(s, kind, absolute, buffer[i], chip[i])) continue;
    const bool marked_kind = kind == AreaKind::kCode || kind == AreaKind::kData || kind == AreaKind::kExtra;
    if (marked_kind && absolute < marks.size()) marks[absolute] = 1;
    ++counter;
    if (choice == MismatchChoice::kMarkAll) continue;

    std::string prompt;
    const auto byte_prompt = [&](const char* area_en, const char* area_zh) {
      prompt = Format(zh ? "存储区：%s\n地址：0x %.4X %.4X\n缓冲区值：0x %.2X\n芯片值：0x %.2X "
                         : "Memory Area: %s\nAddress: 0x %.4X %.4X\nBuffer Value: 0x %.2X\nChip Value: 0x %.2X ",
                      zh ? area_zh : area_en, absolute >> 16, absolute & 0xFFFF, buffer[i], chip[i]);
    };
    switch (kind) {
      case AreaKind::kCode:
        if (IsWordChip(s.chip)) {
          const std::uint32_t word = absolute / 2;
          prompt = Format(zh ? "存储区：程序存储器\n地址：0x %.4X %.4X\n缓冲区值：0x %.4X\n芯片值：0x %.4X "
                             : "Memory Area: CODE MEMORY\nAddress: 0x %.4X %.4X\nBuffer Value: 0x %.4X\nChip Value: 0x %.4X ",
                          word >> 16, word & 0xFFFF, WordAt(buffer, i, offset), WordAt(chip, i, offset));
        } else {
          byte_prompt("CODE MEMORY", "程序存储器");
        }
        break;
      case AreaKind::kData: byte_prompt("DATA MEMORY", "数据存储器"); break;
      case AreaKind::kExtra: byte_prompt("USER ROW", "用户行"); break;
      case AreaKind::kConfig: byte_prompt("CONFIG", "配置"); break;
      case AreaKind::kLock: byte_prompt("Lock bits", "加密位"); break;
      case AreaKind::kUserId: byte_prompt("USER ID", "用户ID"); break;
    }
    reporter.Beep();
    choice = reporter.AskMismatch(prompt);
    if (choice == MismatchChoice::kStop) return choice;
  }
  return choice;
}

std::string FuseNotBlankMessage(std::uint32_t fuse, std::int32_t language_flag) {
  return Format(IsChinese(language_flag) ? "不为空！   地址：%.5d " : "Not Empty!   Address:%.5d ", static_cast<int>(fuse));
}

std::string FuseVerifyMessage(std::uint32_t fuse, int buffer_value, int chip_value, std::int32_t language_flag) {
  return Format(IsChinese(language_flag) ? "校验错误！    地址：%.6d     缓冲区值：%.1d     芯片值：%.1d"
                                         : "Verify Error!    Addr:%.6d     Buff_val: %.1d     IC_val: %.1d",
                static_cast<int>(fuse), buffer_value, chip_value);
}

}  // namespace brenvo
