#include "gui/shell/frame_texts.h"

#include <array>

#include "core/shell/command_ids.h"

namespace brenvo::gui {

namespace {

using namespace brenvo::cmd;

constexpr std::array<MenuRelabelRow, 43> kRelabel{{
    {0, 0, 0, 0, "文件(&F)", "File(&F)"},
    {1, 0, 0, kOpenFile, "打开文件(&O)...\tCtrl+O", "Open File(&O)...\tCtrl+O"},
    {1, 0, 1, kSaveFile, "保存文件(&S)...\tCtrl+S", "Save File(&S)...\tCtrl+S"},
    {1, 0, 3, kCopy, "复制(&C)\tCtrl+C", "Copy(&C)\tCtrl+C"},
    {1, 0, 4, kPaste, "粘贴(&V)\tCtrl+V", "Paste(&V)\tCtrl+V"},
    {1, 0, 5, kSaveBlockText, "块另存为文本(&T)...", "Save Block as Text(&T)..."},
    {1, 0, 6, kDefineBlock, "定义块 \tCtrl+B", "Define Block \tCtrl+B"},
    {1, 0, 7, kFillBlock, "填充块(&F)", "Fill Block(&F)"},
    {1, 0, 9, kClearCurrentBuffer, "清除当前缓冲区(&C)", "Clear current buffer(&C)"},
    {1, 0, 10, kClearAllBuffers, "清除全部缓冲区(&A)", "Clear all buffers(&A)"},
    {1, 0, 12, kFind, "查找(&D)...\tCtrl+F", "Find(&D)...\tCtrl+F"},
    {1, 0, 13, kFindNext, "查找下一个(&N)\tF3", "Find Next(&N)\tF3"},
    {1, 0, 14, kGoTo, "转到地址(&G)...\tCtrl+G", "Go to Address(&G)...\tCtrl+G"},
    {1, 0, 16, kExit, "退出(&X)", "Exit(&X)"},
    {0, 1, 0, 0, "芯片选择(&S)", "Chip Select(&S)"},
    {1, 1, 0, kSelectChip, "查找并选择芯片(&S)...", "Find and Select Chip(&S)..."},
    {1, 1, 1, kFlashAutoDetect, "25系列SPI闪存自动识别(&A)...", "Auto-detect 25-series SPI Flash(&A)..."},
    {0, 2, 0, 0, "工程(&P)", "Project(&P)"},
    {1, 2, 0, kProjectOpen, "打开工程(&O)...", "Open Project(&O)..."},
    {1, 2, 1, kProjectSave, "保存工程(&S)", "Save Project(&S)"},
    {1, 2, 2, kProjectSaveAs, "工程另存为(&A)...", "Save Project As(&A)..."},
    {1, 2, 3, kProjectClose, "关闭工程(&C)", "Close Project(&C)"},
    {1, 2, 5, kProjectAttributes, "工程属性(&T)...", "Project Attributes(&T)..."},
    {1, 2, 6, kProjectPassword, "修改密码(&P)...", "Change Password(&P)..."},
    {0, 3, 0, 0, "器件操作(&D)", "Device(&D)"},
    {1, 3, 0, kRead, "读取(&R)", "Read(&R)"},
    {1, 3, 1, kReadId, "读取芯片ID(&I)", "Read ID(&I)"},
    {1, 3, 2, kVerify, "校验(&V)", "Verify(&V)"},
    {1, 3, 3, kProgram, "编程(&P)", "Program(&P)"},
    {1, 3, 4, kErase, "擦除(&E)", "Erase(&E)"},
    {1, 3, 5, kBlankCheck, "查空(&B)", "Blank Check(&B)"},
    {1, 3, 7, kSerialSettings, "自动序列号设置(&N)...", "Serial Number Settings(&N)..."},
    {1, 3, 9, kTest, "逻辑/SRAM 测试(&T)", "Logic/SRAM Test(&T)"},
    {1, 3, 10, kMultiProgramming, "多机量产烧录(&M)...", "Multi-programming(&M)..."},
    {0, 4, 0, 0, "工具(&T)", "Tools(&T)"},
    {1, 4, 0, kCalculator, "计算器(&C)", "Calculator(&C)"},
    {1, 4, 1, kSelfTest, "编程器自检(&S)...", "Programmer Self-test(&S)..."},
    {1, 4, 3, kReflashFirmware, "重刷固件(&F)...", "Reflash Firmware(&F)..."},
    {0, 5, 0, 0, "帮助(&H)", "Help(&H)"},
    {1, 5, 0, kHelp, "帮助主题(&H)", "Help Topics(&H)"},
    {1, 5, 1, kAbout, "关于 Brenvo(&A)...", "About Brenvo(&A)..."},
    {1, 5, 3, kOnlineUpdate, "在线更新(&U)...", "Online Update(&U)..."},
    {1, 6, 0, kChineseCommand, "简体中文", "Chinese"},
}};

constexpr std::array<int, 25> kToolbar{
    kOpenFile, kSaveFile, 0, kProjectOpen, kProjectSave, 0, kCalculator, 0,
    kReadId, kBlankCheck, kFlashAutoDetect, kVerify, kFillBlock, kRead, 0, kAbout, 0,
    kToolbarSpacer, kToolbarSpacer, 0, kProgram, kErase, 0, kTest, kMultiProgramming};

struct IdText {
  int id;
  Bilingual text;
};

constexpr IdText kToolTips[] = {
    {kRead, {"读取芯片", "Read the chip"}},
    {kProgram, {"编程芯片", "Program the chip"}},
    {kVerify, {"校验芯片", "Verify the chip"}},
    {kSaveFile, {"保存文件", "Save file"}},
    {kCalculator, {"计算器", "Calculator"}},
    {kFillBlock, {"填充块", "Fill block"}},
    {kErase, {"擦除芯片", "Erase the chip"}},
    {kReadId, {"读取芯片ID", "Read chip ID"}},
    {kBlankCheck, {"查空", "Blank check"}},
    {kTest, {"逻辑/SRAM 测试", "Logic/SRAM test"}},
    {kProjectOpen, {"打开工程", "Open project"}},
    {kProjectSave, {"保存工程", "Save project"}},
    {kFlashAutoDetect, {"25系列SPI闪存自动识别", "Auto-detect 25-series SPI flash"}},
    {kMultiProgramming, {"多机量产烧录", "Multi-programming"}},
    {kOpenFile, {"打开文件", "Open file"}},
    {kAbout, {"关于", "About"}},
};

constexpr IdText kStatusTips[] = {
    {kOpenFile, {"打开文件并装入缓冲区", "Open a file and load it into the buffer"}},
    {kSaveFile, {"把缓冲区保存到文件", "Save the buffer to a file"}},
    {kCopy, {"复制选中的块", "Copy the selected block"}},
    {kPaste, {"在当前地址粘贴", "Paste at the current address"}},
    {kSaveBlockText, {"把选中的块保存为文本", "Save the selected block as text"}},
    {kDefineBlock, {"按地址定义块", "Define a block by its addresses"}},
    {kFillBlock, {"用一个值填充块", "Fill a block with a value"}},
    {kClearCurrentBuffer, {"清除当前缓冲区", "Clear the buffer shown"}},
    {kClearAllBuffers, {"清除全部缓冲区", "Clear every buffer"}},
    {kFind, {"在缓冲区中查找", "Find in the buffer"}},
    {kFindNext, {"查找下一个", "Find the next match"}},
    {kGoTo, {"转到指定地址", "Go to an address"}},
    {kExit, {"退出程序", "Quit the application"}},
    {kSelectChip, {"从芯片库中查找并选择芯片", "Find and select a chip in the catalogue"}},
    {kFlashAutoDetect, {"按ID自动识别25系列SPI闪存", "Identify a 25-series SPI flash by its ID"}},
    {kProjectOpen, {"打开工程文件", "Open a project file"}},
    {kProjectSave, {"保存工程文件", "Save the project file"}},
    {kProjectSaveAs, {"把工程另存为新文件", "Save the project under a new name"}},
    {kProjectClose, {"关闭工程", "Close the project"}},
    {kProjectAttributes, {"查看或修改工程属性", "Show or change the project's attributes"}},
    {kProjectPassword, {"修改工程密码", "Change the project's password"}},
    {kRead, {"读取芯片内容到缓冲区", "Read the chip into the buffer"}},
    {kReadId, {"读取芯片ID", "Read the chip's ID"}},
    {kVerify, {"比较芯片与缓冲区", "Compare the chip with the buffer"}},
    {kProgram, {"把缓冲区写入芯片", "Write the buffer into the chip"}},
    {kErase, {"擦除芯片", "Erase the chip"}},
    {kBlankCheck, {"检查芯片是否为空", "Check that the chip is blank"}},
    {kSerialSettings, {"设置自动序列号", "Set up automatic serial numbers"}},
    {kTest, {"测试逻辑IC或SRAM", "Test a logic IC or an SRAM"}},
    {kMultiProgramming, {"多台编程器同时烧录", "Program with several programmers at once"}},
    {kCalculator, {"打开计算器", "Open the calculator"}},
    {kSelfTest, {"编程器自检", "Test the programmer itself"}},
    {kReflashFirmware, {"更新编程器固件", "Update the programmer's firmware"}},
    {kHelp, {"打开帮助", "Open the help"}},
    {kAbout, {"显示程序与编程器的版本", "Show the versions of the application and the programmer"}},
    {kOnlineUpdate, {"在浏览器中打开更新页面", "Open the update page in the browser"}},
    {kChineseCommand, {"界面使用中文", "Show the interface in Chinese"}},
    {kEnglishCommand, {"界面使用英文", "Show the interface in English"}},
};

template <std::size_t N>
Bilingual Lookup(const IdText (&table)[N], int id) {
  for (const IdText& row : table) {
    if (row.id == id) return row.text;
  }
  return {"", ""};
}

}  // namespace

std::span<const MenuRelabelRow> MenuRelabelTable() { return kRelabel; }
std::span<const int> ToolbarLayout() { return kToolbar; }
Bilingual ToolTipText(int id) { return Lookup(kToolTips, id); }
Bilingual StatusTipText(int id) { return Lookup(kStatusTips, id); }

}  // namespace brenvo::gui
