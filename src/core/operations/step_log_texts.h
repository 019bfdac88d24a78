// The leads of the operation log's timing lines, in both languages:
// "Read Code...Time: 12ms" (LogTime) and "Read USER ID ......" followed by
// "......Elapsed time: 3ms" (LogElapsed).
#pragma once

#include "core/common/text.h"

namespace brenvo::steplog {

inline constexpr Bilingual kCheckCodeEmpty{"程序存储器查空......", "Check CODE MEMORY empty......"};
inline constexpr Bilingual kCheckDataEmpty{"数据存储器查空......", "Check Data MEMORY empty......"};
inline constexpr Bilingual kCheckMemoryEmpty{"存储器查空......", "Check memory empty......"};
inline constexpr Bilingual kCheckUserIdEmpty{"用户ID查空......", "Check USER ID empty......"};
inline constexpr Bilingual kCheckUserRowEmpty{"用户行查空......", "Check User Row empty......"};
inline constexpr Bilingual kEraseChip{"擦除芯片......", "Erase chip ......"};
inline constexpr Bilingual kEraseChipTime{"擦除芯片..用时：", "Erase chip..Time: "};
inline constexpr Bilingual kProgramCfgTime{"编程配置字节..用时：", "Programme Cfg..Time: "};
inline constexpr Bilingual kProgramCodeTime{"编程程序存储器..用时：", "Programme Code..Time: "};
inline constexpr Bilingual kProgramDataTime{"编程数据存储器..用时：", "Programme Data..Time: "};
inline constexpr Bilingual kProgramLockBit{"编程加密位......", "Programming Lock bit ......"};
inline constexpr Bilingual kProgramLockBits{"编程加密位......", "Programming Lock bits......"};
inline constexpr Bilingual kProgramMemory{"编程存储器......", "Programing memory ......"};
inline constexpr Bilingual kProgramUserId{"编程用户ID......", "Programming User ID......"};
inline constexpr Bilingual kProgramUserRow{"编程用户行......", "Programming User row......"};
inline constexpr Bilingual kReadCfgTime{"读取配置字节...用时：", "Read Cfg...Time: "};
inline constexpr Bilingual kReadCodeTime{"读取程序存储器...用时：", "Read Code...Time: "};
inline constexpr Bilingual kReadDataTime{"读取数据存储器...用时：", "Read Data...Time: "};
inline constexpr Bilingual kReadFuseBits{"读取熔丝位......", "Read Fuse bits ......"};
inline constexpr Bilingual kReadLockBits{"读取加密位......", "Read Lock bits ......"};
inline constexpr Bilingual kReadUserId{"读取用户ID......", "Read USER ID ......"};
inline constexpr Bilingual kReadUserRow{"读取用户行......", "Read User row ......"};
inline constexpr Bilingual kVerifyCfgTime{"校验配置字节...用时：", "Verify Cfg...Time: "};
inline constexpr Bilingual kVerifyCodeTime{"校验程序存储器...用时：", "Verify Code...Time: "};
inline constexpr Bilingual kVerifyDataTime{"校验数据存储器...用时：", "Verify Data...Time: "};
inline constexpr Bilingual kVerifyLockBits{"校验加密位......", "Verify Lock bits ......"};
inline constexpr Bilingual kVerifyLockBitsAfterProgram{"校验加密位...", "Verify Lock bits..."};
inline constexpr Bilingual kVerifyMemory{"校验存储器......", "Verify memory ......"};
inline constexpr Bilingual kVerifyUserId{"校验用户ID......", "Verify USER ID ......"};
inline constexpr Bilingual kVerifyUserRow{"校验用户行......", "Verify User row ......"};

// What LogElapsed puts after its lead.
inline constexpr Bilingual kElapsedTail{"......用时：", "......Elapsed time: "};

}  // namespace brenvo::steplog
