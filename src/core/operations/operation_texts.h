// The numbered texts of the operation dialog and its workers (captions, status
// lines, results, the chip-ID report). The numbers are those of the text
// table; code names them through `texts::`.
#pragma once

#include <cstdint>

#include "core/common/text.h"

namespace brenvo {

enum class OperationTextId : int {
  kNameRead = 0,
  kNameProgram = 1,
  kNameErase = 2,
  kNameVerify = 3,
  kNameBlankCheck = 4,
  kNameTest = 5,
  kTitleChip = 10,
  kRangeSuffix = 11,
  kThenClick = 12,
  kToStart = 13,
  kStartAddress = 14,
  kEndAddress = 15,
  kPutChipInZif = 16,
  kConnectIcsp = 17,
  kViewIcspConnection = 18,
  kSupplyVcc = 19,
  kResult = 20,
  kDataBus = 50,
  kAddressBus = 51,
  kIncrease = 52,
  kUnit = 53,
  kErasing = 61,
  kReadingCode = 62,
  kReadingData = 63,
  kReadingConfig = 64,
  kReadingLock = 65,
  kReadingUserRow = 66,
  kReadingUserId = 67,
  kProgrammingCode = 68,
  kProgrammingData = 69,
  kProgrammingConfig = 70,
  kProgrammingLock = 71,
  kProgrammingUserRow = 72,
  kProgrammingUserId = 73,
  kVerifyingCode = 74,
  kVerifyingData = 75,
  kVerifyingConfig = 76,
  kVerifyingLock = 77,
  kVerifyingUserRow = 78,
  kVerifyingUserId = 79,
  kBlankCheckingCode = 80,
  kBlankCheckingData = 81,
  kBlankCheckingUserRow = 82,
  kBlankCheckingUserId = 83,
  kVerifyDifferences = 84,
  kTestPassed = 85,
  kTesting = 86,
  kZifPosition = 87,
  kReadOk = 90,
  kProgramOk = 91,
  kEraseOk = 92,
  kVerifyOk = 93,
  kDeviceBlank = 94,
  kExit = 100,
  kChipIdMismatch = 110,
  kCheckIdError = 111,
  kIdShouldBe = 112,
  kIdRead = 113,
  kUntickCheckId = 114,
  kCalibrationOutOfArea = 115,
  kChecksumMismatch = 116,
  kSerialNumberError = 117,
  kUseAdapter = 118,
  kViewAdapter = 119,
};

namespace texts {
using enum OperationTextId;
}  // namespace texts

// The text with that number.
const Bilingual& OperationText(OperationTextId id);
inline const char* OperationText(OperationTextId id, std::int32_t language_flag) {
  return Pick(OperationText(id), language_flag);
}

// Operation codes of the dialog and the number of each one's name (texts 0-5).
enum class OperationCode : int {
  kRead = 1,
  kProgram = 2,
  kBlankCheck = 3,
  kVerify = 4,
  kErase = 5,
  kTest = 6
};
OperationTextId OperationNameText(OperationCode code);

// Texts shared by every chip operation.
inline constexpr Bilingual kChipResetText{"芯片复位...", "Chip Reset..."};
inline constexpr Bilingual kIcspLimitedText{"ICSP  编程受限！", "ICSP  Programming is limited!"};
inline constexpr Bilingual kNoTestText{"此芯片没有测试程序。", "There is no test for this chip."};

}  // namespace brenvo
