// The texts of the load-options and save dialogs and of the file filters, as
// (Chinese, English) pairs; the load and clear mode lists are in combo order.
#pragma once

#include <array>

#include "core/common/text.h"

namespace brenvo::texts {

inline constexpr Bilingual kLoadOptionsTitle{"文件载入选项", "File load Options"};
inline constexpr Bilingual kGroupFileFormat{"文件格式", "File Format"};
inline constexpr Bilingual kGroupToRegion{"载入到", "To Region"};
inline constexpr Bilingual kGroupLoadMode{"载入方式", "Load mode"};
inline constexpr Bilingual kGroupClearBuffer{"载入文件时清除缓冲区", "Clear Buffer when loading the file"};
inline constexpr Bilingual kFileStartLabel{"文件起始地址(十六进制):", "From File Start Addr(Hex):"};
inline constexpr Bilingual kBufferStartLabel{"缓冲区起始地址(十六进制):", "TO Buffer Strat Addr(HEX):"};
inline constexpr Bilingual kFormatBinary{"二进制", "BINARY"};
inline constexpr Bilingual kFormatIntelHex{"INTEL HEX", "INTEL HEX"};
inline constexpr Bilingual kRegionCode{"程序存储器", "Code Memory"};
inline constexpr Bilingual kRegionData{"数据存储器", "Data Memory"};
inline constexpr Bilingual kRegionConfig{"配置字", "CONFIG"};
inline constexpr Bilingual kRegionUserRow{"用户行", "User.Row"};
inline constexpr Bilingual kRegionEncryptionTable{"加密表", "Encry.TB"};
inline constexpr Bilingual kRegionAll{"全部存储器", "All  Memory"};

inline constexpr std::array<Bilingual, 9> kLoadModes{{
    {"正常", "Normal"},
    {"载入字(2字节)的低字节", "Load a low  byte of a WORD(2 bytes)"},
    {"载入字(2字节)的高字节", "Load a high byte of a WORD(2 bytes)"},
    {"载入双字(4字节)的低字", "Load a low  word of a DWORD(4 bytes)"},
    {"载入双字(4字节)的高字", "Load a high word of a DWORD(4 bytes)"},
    {"载入双字(4字节)的第1字节", "Load a 1st  byte of a DWORD(4 bytes)"},
    {"载入双字(4字节)的第2字节", "Load a 2nd  byte of a DWORD(4 bytes)"},
    {"载入双字(4字节)的第3字节", "Load a 3rd  byte of a DWORD(4 bytes)"},
    {"载入双字(4字节)的第4字节", "Load a 4th  byte of a DWORD(4 bytes)"},
}};

inline constexpr std::array<Bilingual, 4> kClearModes{{
    {"不清除", "Disable"},
    {"用默认值清除缓冲区", "Clear buffer with default"},
    {"用0x00清除缓冲区", "Clear buffer with 0x00"},
    {"用0xFF清除缓冲区", "Clear buffer with 0xFF"},
}};

// Save dialog titles by ActiveArea, and the suffix of the PIC families.
inline constexpr std::array<Bilingual, 4> kSaveTitles{{
    {"程序存储器另存为: ", "CODE_Memory save as: "},
    {"数据存储器另存为: ", "DATA Memory save as: "},
    {"配置字另存为: ", "CONFIG save as: "},
    {"用户行另存为: ", "USERROW Save as: "},
}};
inline constexpr Bilingual kSaveAllSuffix{"(HEX保存全部区域，供Microchip IDE使用)",
                                          "(Hex save all to file for Microchip IDE)"};

// File-dialog filters (not translated).
inline constexpr const char* kOpenFilter =
    "All_Files(*.*)|*.*|BIN Files(*.BIN)|*.BIN|INTEL_HEX_Files(*.HEX)|*.HEX||";
inline constexpr const char* kSaveFilter = "BIN Files(*.BIN)|*.BIN|INTEL_HEX_Files(*.HEX)|*.HEX||";
inline constexpr const char* kJedecFilter = "JED Files(*.JED)|*.JED||";
inline constexpr const char* kTextFilter = "Text Files(*.txt)|*.txt||";

}  // namespace brenvo::texts
