#include "core/testers/sram/sram_test.h"

#include <algorithm>
#include <array>

#include "core/common/little_endian.h"
#include "core/common/text.h"
#include "core/operations/operation_texts.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Bilingual kDataBusError{"数据总线测试错误！", "Data Bus Test Error!"};
constexpr Bilingual kAddressOpenError{"%.2d# 地址总线开路测试错误！",
                                      "%.2d# Addr.Bus Open Circuit Test Error!"};
constexpr Bilingual kAddressShortError{"%.2d# 地址总线短路测试错误！",
                                       "%.2d# Addr.Bus Short Circuit Test Error!"};
constexpr Bilingual kUnitError{"地址：%.4X  单元测试错误！", "Address: %.4X  Unit Test Error!"};
constexpr Bilingual kIncreaseError{"地址：%.4X  递增测试错误！", "Address: %.4X  Increase Test Error!"};
// A failure of a kind the programmer did not name: the test did fail, and the
// status line must not go on saying that it is running.
constexpr Bilingual kUnknownError{"SRAM测试错误！(错误类型 %d)", "SRAM Test Error! (failure kind %d)"};
// The programmer kept answering "still running" past any sensible test time.
constexpr Bilingual kNoVerdict{"SRAM测试没有在规定时间内结束！", "The SRAM test did not finish in time!"};

constexpr std::size_t kFailureKind = 1;
constexpr std::size_t kFailurePlace = 6;

}  // namespace

SramTestChoice SramChoiceFromAreas(const AreaChoices& areas) {
  return {areas.data, areas.config, areas.user_id, areas.lock};
}

AreaChoices SramAreasFromChoice(const SramTestChoice& choice) {
  AreaChoices areas;
  areas.code = true;
  areas.data = choice.data_bus;
  areas.config = choice.address_bus;
  areas.user_id = choice.increase;
  areas.lock = choice.unit;
  return areas;
}

std::size_t EncodeSramTestStart(std::span<std::uint8_t> block, const SramTestChoice& choice) {
  std::array<std::uint8_t, kSramStartSize - 1> fields{};  // from byte 1
  StoreU16(&fields[kCmdLength - 1], 4);
  fields[kCmdPayload - 1] = choice.data_bus ? 1 : 0;
  fields[kCmdPayload] = choice.address_bus ? 1 : 0;
  fields[kCmdPayload + 1] = choice.increase ? 1 : 0;
  fields[kCmdPayload + 2] = choice.unit ? 1 : 0;
  return EncodeRawCommand(block, op::kWriteCode, kSramStartSize, fields);
}

std::chrono::milliseconds SramTimerPeriod(std::uint32_t code_size) {
  return std::chrono::milliseconds(static_cast<std::uint64_t>(code_size) * 20 / 65536);
}

std::chrono::milliseconds SramVerdictLimit(std::uint32_t code_size) {
  // The bar takes 100 timer periods to fill.
  const auto fill = SramTimerPeriod(code_size) * 100;
  return std::max<std::chrono::milliseconds>(fill * 10, std::chrono::minutes(1));
}

std::string SramFailureText(std::span<const std::uint8_t> reply, std::int32_t lang) {
  const auto at = [&](std::size_t i) -> unsigned { return i < reply.size() ? reply[i] : 0; };
  const unsigned address = at(kFailurePlace) | (at(kFailurePlace + 1) << 8);
  switch (static_cast<SramFailure>(at(kFailureKind))) {
    case SramFailure::kDataBus:
      return Pick(kDataBusError, lang);
    case SramFailure::kAddressOpen:
      return Format(Pick(kAddressOpenError, lang), static_cast<int>(at(kFailurePlace)));
    case SramFailure::kAddressShort:
      return Format(Pick(kAddressShortError, lang), static_cast<int>(at(kFailurePlace)));
    case SramFailure::kUnit:
      return Format(Pick(kUnitError, lang), address);
    case SramFailure::kIncrease:
      return Format(Pick(kIncreaseError, lang), address);
  }
  return Format(Pick(kUnknownError, lang), static_cast<int>(at(kFailureKind)));
}

void RunSramTest(Workbench& wb, ProgrammerChannel& ch, const OperationRequest& request,
                 OperationReporter& reporter, OperationState& state) {
  const std::int32_t lang = wb.LanguageFlag;
  const std::uint32_t size = wb.chip.code_size;
  reporter.SetProgressRange(0, 100);
  reporter.SetProgressStep(1);
  reporter.SetProgressPosition(0);
  reporter.StartTimedStepping(SramTimerPeriod(size));
  state.status = OperationText(texts::kTesting, lang);
  reporter.SetStatus(state.status, false);

  // A link that fails ends the worker at once: nothing more can reach the
  // programmer, so the transaction is not closed.
  const auto link_failed = [&] {
    reporter.StopTimedStepping();
    state.StopFlag = true;
    state.status = Pick(kDeviceNotAvailableText, lang);
    reporter.SetStatus(state.status, true);
    reporter.Beep();
  };

  {
    auto lock = ch.Lock();
    if (!ch.Send(EncodeSramTestStart(ch.command(), SramChoiceFromAreas(request.areas)))) return link_failed();
  }
  const Clock::time_point deadline = Clock::now() + SramVerdictLimit(size);
  for (;;) {
    int got = -1;
    {
      auto lock = ch.Lock();
      got = ch.Read(kSramReplySize, kReplyTimeoutMs);
    }
    if (got < 1) return link_failed();
    const std::span<const std::uint8_t> reply(ch.reply().data(), static_cast<std::size_t>(got));
    if (reply[0] == kSramPassed) {
      reporter.StopTimedStepping();
      state.status = OperationText(texts::kTestPassed, lang);
      reporter.SetProgressPosition(100);
      break;
    }
    if (reply[0] == kSramFailed) {
      // The report needs bytes 1 and 6-7; a reply cut before them is a broken link.
      if (reply.size() < kFailurePlace + 2) return link_failed();
      reporter.StopTimedStepping();
      state.StopFlag = true;
      state.status = SramFailureText(reply, lang);
      reporter.Beep();
      break;
    }
    if (Clock::now() >= deadline) {
      reporter.StopTimedStepping();
      state.StopFlag = true;
      state.status = Pick(kNoVerdict, lang);
      reporter.Beep();
      break;
    }
  }
  CloseTransaction(ch);
  reporter.SetStatus(state.status, state.StopFlag);
}

}  // namespace brenvo
