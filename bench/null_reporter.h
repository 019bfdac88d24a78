// An OperationReporter that shows nothing, for the benchmarks of operations.
#pragma once

#include "core/operations/operation_reporter.h"

namespace brenvo::bench {

class NullReporter final : public OperationReporter {
 public:
  void SetStatus(std::string_view, bool stopped) override { stopped_ = stopped; }
  void Log(std::string_view) override {}
  void ClearLog() override {}
  void SetProgressRange(std::uint32_t, std::uint32_t) override {}
  void SetProgressStep(std::uint32_t) override {}
  void StepProgress() override {}
  void SetProgressPosition(std::uint32_t) override {}
  void StartTimedStepping(std::chrono::milliseconds) override {}
  void StopTimedStepping() override {}
  void Beep() override {}
  void ShowMessage(std::string_view) override {}
  MismatchChoice AskMismatch(std::string_view) override { return MismatchChoice::kMarkAll; }
  void RefreshBufferView() override {}
  void ConfigChanged() override {}
  void ShowBufferPosition(int, std::uint32_t) override {}
  void SaveProjectSerial() override {}
  bool stopped_ = false;
};

}  // namespace brenvo::bench
