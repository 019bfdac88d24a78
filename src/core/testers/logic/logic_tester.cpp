#include "core/testers/logic/logic_tester.h"

#include <algorithm>

#include "core/link/device_link.h"
#include "core/operations/operation_texts.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

constexpr std::uint32_t kDefaultProgressRange = 256;
constexpr std::size_t kOvercurrentByte = 9;

}  // namespace

LogicTester::LogicTester() {
  // Slots 8 and 9 have no preset text; a branch that shows them names them.
  texts.fill({{"", ""}, {"", ""}});
  for (int i = 0; i < 8; ++i) texts[static_cast<std::size_t>(i)] = logic_text::kUnit[i];
}

LogicBench::LogicBench(ProgrammerChannel& channel, OperationReporter& reporter, LogicTester& tester,
                       int pin_count)
    : ch_(channel), reporter_(reporter), tester_(tester), pin_count_(pin_count) {}

void LogicBench::Set(int position, int level) {
  if (position < 1 || position > kLogicPositions) return;
  levels_[static_cast<std::size_t>(position)] = level != 0 ? 1 : 0;
  if (std::find(touched_.begin(), touched_.end(), position) == touched_.end()) touched_.push_back(position);
}

void LogicBench::SetBits(std::span<const int> positions, std::uint32_t value) {
  for (std::size_t i = 0; i < positions.size(); ++i) Set(positions[i], static_cast<int>((value >> i) & 1));
}

void LogicBench::Drive() {
  auto lock = ch_.Lock();
  ch_.Send(EncodeLogicDrive(ch_.command(), levels_));
}

void LogicBench::Pulse(int position, int active) {
  DriveWith(position, active);
  DriveWith(position, active != 0 ? 0 : 1);
}

bool LogicBench::Sample() {
  int got = -1;
  {
    auto lock = ch_.Lock();
    if (ch_.Send(EncodeLogicSample(ch_.command())))
      got = ch_.Read(kLogicSampleReplySize, kLogicSampleTimeoutMs);
  }
  // A reply that stops before position 24 cannot be compared; it fails like no reply.
  if (got < static_cast<int>(kLogicSampleMinimum)) {
    tester_.pass = false;
    return false;
  }
  for (int k = 1; k <= kLogicPositions; ++k) {
    sampled_[static_cast<std::size_t>(k)] =
        ch_.reply()[kLogicLevelOffset + static_cast<std::size_t>(k)] != 0 ? 1 : 0;
  }
  reporter_.StepProgress();
  return true;
}

std::uint32_t LogicBench::Bits(std::span<const int> positions) const {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < positions.size(); ++i)
    v |= static_cast<std::uint32_t>(Level(positions[i])) << i;
  return v;
}

void LogicBench::Fail(int slot) {
  tester_.pass = false;
  if (slot >= 0 && slot < LogicTester::kSlotCount) tester_.failed[static_cast<std::size_t>(slot)] = true;
}

bool LogicBench::Expect(int slot, int position, int level) {
  if (Level(position) == (level != 0 ? 1 : 0)) return true;
  Fail(slot);
  return false;
}

bool LogicBench::ExpectBits(int slot, std::span<const int> positions, std::uint32_t value) {
  bool ok = true;
  for (std::size_t i = 0; i < positions.size(); ++i)
    ok = Expect(slot, positions[i], static_cast<int>((value >> i) & 1)) && ok;
  return ok;
}

const LogicBranch* FindLogicBranch(std::uint32_t part) {
  for (const LogicBranch& b : LogicBranches()) {
    if (b.part == part) return &b;
  }
  return nullptr;
}

void RunLogicTest(Workbench& wb, ProgrammerChannel& ch, OperationReporter& reporter, OperationState& state) {
  const std::int32_t lang = wb.LanguageFlag;
  const std::uint32_t part = LogicPartNumber(wb.chip);
  reporter.ClearLog();
  LogicTester tester;
  state.status = OperationText(texts::kTesting, lang);
  reporter.SetStatus(state.status, false);
  reporter.SetProgressRange(0, kDefaultProgressRange);
  reporter.SetProgressStep(1);
  reporter.SetProgressPosition(0);

  {
    auto lock = ch.Lock();
    ch.Send(EncodeLogicSetup(ch.command(), DrivenPositions(part)));
    ch.Send(EncodeLogicStart(ch.command()));
  }
  const LogicBranch* branch = FindLogicBranch(part);
  if (branch == nullptr) {
    // Nothing was tested, so nothing may be called normal.
    tester.pass = false;
  } else {
    for (std::size_t i = 0; i < branch->texts.size() && i < tester.texts.size(); ++i)
      tester.texts[i] = branch->texts[i];
    tester.unit_count = std::clamp(branch->unit_count, 0, LogicTester::kSlotCount);
    reporter.SetProgressRange(0, branch->steps);
    LogicBench bench(ch, reporter, tester, branch->pin_count);
    branch->run(bench);
  }

  // The programmer's overcurrent protection has the last word: a chip in
  // backwards or shorted fails whatever the samples said.
  int got = -1;
  {
    auto lock = ch.Lock();
    if (ch.Send(EncodeQueryStatus(ch.command()))) got = ch.Read(kStatusReplySize, kReplyTimeoutMs);
  }
  for (int slot = 0; slot < tester.unit_count; ++slot) reporter.Log(Pick(tester.Line(slot), lang));
  bool failed = true;
  if (got <= static_cast<int>(kOvercurrentByte)) {
    // Without the status the run cannot be called normal.
    state.status = Pick(kDeviceNotAvailableText, lang);
  } else if (ch.reply()[kOvercurrentByte] != 0) {
    state.status = Pick(kOvercurrentText, lang);
  } else if (tester.pass) {
    state.status = Pick(logic_text::kVerdictNormal, lang);
    failed = false;
  } else if (branch == nullptr) {
    state.status = Pick(kNoTestText, lang);
  } else {
    state.status = Pick(logic_text::kVerdictFailed, lang);
  }
  state.StopFlag = failed;
  reporter.SetStatus(state.status, failed);
  if (failed) reporter.Beep();
  CloseTransaction(ch);
  reporter.SetProgressPosition(0);
}

}  // namespace brenvo
