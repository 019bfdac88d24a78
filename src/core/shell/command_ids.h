// Command ids of the main window's menus, toolbars and view commands. They are
// part of the system's vocabulary (caption tables, tests and the recent-chip
// commands refer to them by number), so they are kept as they are.
#pragma once

namespace brenvo::cmd {

inline constexpr int kOpenFile = 57601;
inline constexpr int kSaveFile = 1007;
inline constexpr int kCopy = 57634;
inline constexpr int kPaste = 57637;
inline constexpr int kSaveBlockText = 32825;
inline constexpr int kDefineBlock = 32818;
inline constexpr int kFillBlock = 32782;
inline constexpr int kEditorFillBlock = 32819;
inline constexpr int kClearCurrentBuffer = 32800;
inline constexpr int kEditorClearCurrentBuffer = 32820;  // the hex editor's context menu
inline constexpr int kClearAllBuffers = 32821;
inline constexpr int kFind = 32822;
inline constexpr int kFindNext = 32823;
inline constexpr int kGoTo = 32824;
inline constexpr int kExit = 57665;
inline constexpr int kSelectChip = 1030;
inline constexpr int kFlashAutoDetect = 32843;
inline constexpr int kProjectOpen = 32826;
inline constexpr int kProjectSave = 32827;
inline constexpr int kProjectSaveAs = 32828;
inline constexpr int kProjectClose = 32829;
inline constexpr int kProjectAttributes = 32830;
inline constexpr int kProjectPassword = 32831;
inline constexpr int kRead = 1002;
inline constexpr int kReadId = 32798;
inline constexpr int kVerify = 1005;
inline constexpr int kProgram = 1003;
inline constexpr int kErase = 32796;
inline constexpr int kBlankCheck = 32801;
inline constexpr int kSerialSettings = 32807;
inline constexpr int kTest = 32810;
inline constexpr int kMultiProgramming = 32847;
inline constexpr int kCalculator = 32772;
inline constexpr int kSelfTest = 32808;
inline constexpr int kReflashFirmware = 32771;
inline constexpr int kHelp = 32832;
inline constexpr int kAbout = 57664;
inline constexpr int kOnlineUpdate = 32833;
inline constexpr int kChineseCommand = 32834;
inline constexpr int kEnglishCommand = 32835;
inline constexpr int kToolbarSpacer = 32802;
inline constexpr int kRecentFirst = 2524;  // 2524 + entry, ten entries
inline constexpr int kRecentLast = 2533;
inline constexpr int kRecentTitle = 8185;
inline constexpr int kAddressPane = 59139;

}  // namespace brenvo::cmd
