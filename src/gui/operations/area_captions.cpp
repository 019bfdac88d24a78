/*
 * Chooses the caption of an area check box from its control id and the selected chip, then returns
 * it in the requested language. Some ids have one fixed caption, while others depend on the chip's
 * protocol or flags.
 */
#include "gui/operations/area_captions.h"

#include "core/common/text.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {
constexpr Bilingual kCodeCaption{"程序存储器", "CODE Memory"};
constexpr Bilingual kDataCaption{"数据存储器", "DATA Memory"};
constexpr Bilingual kEncryptionCaption{"加密表", "Encryption.TB"};
constexpr Bilingual kUserRowCaption{"用户行", "User.Row"};
constexpr Bilingual kFuseCaption{"配置熔丝位", "Con.FUSE Bit"};
constexpr Bilingual kStatusRegCaption{"状态寄存器", "STATUS REG."};
constexpr Bilingual kUserIdCaption{"用户ID", "User ID"};
constexpr Bilingual kLockCaption{"加密位", "LOCK Bit"};
constexpr Bilingual kUniqueValueCaption{"为用户DLL读取64字节唯一值", "Read 64Bytes unique value for DLL"};
constexpr Bilingual kRcCalibrationCaption{"先为用户DLL读取RC校准值",
                                          "First Read RC Calibration for User's DLL"};
}  // namespace

QString AreaBoxCaption(int box_id, const SelectedChip& chip, std::int32_t language_flag) {
  const Bilingual* caption = nullptr;
  switch (box_id) {
    case area_box::kCode:
      caption = &kCodeCaption;
      break;
    case area_box::kData:
      caption = &kDataCaption;
      break;
    case area_box::kExtra:
      // The third box serves two kinds of area: chips without an encryption table get the user row
      // caption.
      caption = HasEncryptionTable(chip.protocol) ? &kEncryptionCaption : &kUserRowCaption;
      break;
    case area_box::kConfig:
      // Protocol 3 names this box after the status register, all other protocols after the fuse
      // bits.
      caption = chip.protocol == 3 ? &kStatusRegCaption : &kFuseCaption;
      break;
    case area_box::kUserId:
      caption = &kUserIdCaption;
      break;
    case area_box::kLock:
      caption = &kLockCaption;
      break;
    case area_box::kCalibration:
      // Without this flag the caption stays null. With it, protocol 4 gets the unique value text
      // and the rest the RC calibration text.
      if ((chip.flags & chip_flags::kCalibrationForLibrary) != 0) {
        caption = chip.protocol == 4 ? &kUniqueValueCaption : &kRcCalibrationCaption;
      }
      break;
    default:
      break;
  }
  // Unknown ids also arrive here with a null caption and give an empty string.
  return caption != nullptr ? Text(*caption, language_flag) : QString();
}

}  // namespace brenvo::gui
