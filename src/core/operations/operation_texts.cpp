#include "core/operations/operation_texts.h"

#include <array>
#include <utility>

namespace brenvo {

namespace {

constexpr std::pair<int, Bilingual> kTexts[] = {
    {0, {"读取", "Read"}},
    {1, {"编程", "Program"}},
    {2, {"擦除", "Erase"}},
    {3, {"校验", "Verify"}},
    {4, {"查空", "Blank Check"}},
    {5, {"测试", "Test"}},
    {10, {"芯片", "Chip "}},
    {11, {"范围", " Range"}},
    {12, {"然后点击<", "then click <"}},
    {13, {">按钮开始。", "> to start."}},
    {14, {"起始地址：", "Start Address:"}},
    {15, {"结束地址：", "End Address:"}},
    {16, {"请按图示把芯片放入40脚锁紧座，", "Put the chip into the 40-pin ZIF socket as shown, "}},
    {17, {"请把ICSP线连接到目标板，", "Connect the ICSP cable to the target board, "}},
    {18, {"查看ICSP连接图", "View ICSP Connection"}},
    {19, {"由编程器供电(最大120mA)", "Supply Vcc Power (MAX 120mA)"}},
    {20, {"结果", "Result"}},
    {50, {"数据总线", "Data Bus"}},
    {51, {"地址总线", "Address Bus"}},
    {52, {"递增", "Increase"}},
    {53, {"单元", "Unit"}},
    {61, {"正在擦除芯片...", "Erasing the chip..."}},
    {62, {"正在读取程序存储器...", "Reading Code Memory..."}},
    {63, {"正在读取数据存储器...", "Reading Data Memory..."}},
    {64, {"正在读取配置字节...", "Reading Config Bytes..."}},
    {65, {"正在读取加密位...", "Reading Lock Byte..."}},
    {66, {"正在读取用户行...", "Reading USER ROW..."}},
    {67, {"正在读取用户ID...", "Reading User ID..."}},
    {68, {"正在编程程序存储器...", "Programming Code Memory..."}},
    {69, {"正在编程数据存储器...", "Programming Data Memory..."}},
    {70, {"正在编程配置字节...", "Programming Config Bytes..."}},
    {71, {"正在编程加密位...", "Programming Lock Byte..."}},
    {72, {"正在编程用户行...", "Programming USER ROW..."}},
    {73, {"正在编程用户ID...", "Programming User ID..."}},
    {74, {"正在校验程序存储器...", "Verifying Code Memory..."}},
    {75, {"正在校验数据存储器...", "Verifying Data Memory..."}},
    {76, {"正在校验配置字节...", "Verifying Config Bytes..."}},
    {77, {"正在校验加密位...", "Verifying Lock Byte..."}},
    {78, {"正在校验用户行...", "Verifying USER ROW..."}},
    {79, {"正在校验用户ID...", "Verifying User ID..."}},
    {80, {"程序存储器--正在查空...", "Code Memnory--Blank Checking..."}},
    {81, {"数据存储器--正在查空...", "Data Memnory--Blank Checking..."}},
    {82, {"用户行--正在查空...", "User Row--Blank Checking..."}},
    {83, {"用户ID--正在查空...", "User ID--Blank Checking..."}},
    {84, {"校验结果(差异数量)：    ", "Verify Result(differencequantity):    "}},
    {85, {"芯片测试通过！", "Chip test passed!"}},
    {86, {"正在测试...", "Testing..."}},
    {87, {"芯片在40脚锁紧座中的位置", "Position in the ZIF-40 socket"}},
    {90, {"读取成功！", "Read finished successfully!"}},
    {91, {"编程成功！", "Programming finished successfully!"}},
    {92, {"擦除成功！", "Erase finished successfully!"}},
    {93, {"校验结果：成功！", "Verify Result: Successful! "}},
    {94, {"芯片为空！", "Device is Blank!"}},
    {100, {"退出", "Exit"}},
    {110, {"芯片ID不符！请检查芯片型号和引脚接触。", "The chip's ID does not match! Check the chip type and the pin contact."}},
    {111, {"ID检查错误！", "Check ID Error!"}},
    {112, {"芯片的ID应为：", "The Chip's ID should be:"}},
    {113, {"读到的ID为：", "Checked ID is:"}},
    {114, {"如果确认芯片无误，请取消“编程前检查ID”选项。",
           "If you are sure the chip is right, untick the check-ID option before programming."}},
    {115, {"校准值地址超出范围！请重新设置！", "Calibration set out of area!Please ReConfig!"}},
    {116, {"校验和错误！终止编程！", "Checksum has mistake!Termination programming!"}},
    {117, {"分配自动序列号时出错！", "An error occurred while assigning the automatic serial number!"}},
    {118, {"使用适配器=>", "Use Adapter=>"}},
    {119, {"查看适配器", "View Adpter"}},
};

constexpr Bilingual kEmpty{"", ""};

}  // namespace

const Bilingual& OperationText(OperationTextId id) {
  for (const auto& [n, text] : kTexts) {
    if (n == static_cast<int>(id)) return text;
  }
  return kEmpty;
}

OperationTextId OperationNameText(OperationCode code) {
  switch (code) {
    case OperationCode::kRead: return texts::kNameRead;
    case OperationCode::kProgram: return texts::kNameProgram;
    case OperationCode::kErase: return texts::kNameErase;
    case OperationCode::kVerify: return texts::kNameVerify;
    case OperationCode::kBlankCheck: return texts::kNameBlankCheck;
    case OperationCode::kTest: return texts::kNameTest;
  }
  return texts::kNameRead;
}

}  // namespace brenvo
