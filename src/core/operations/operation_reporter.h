// How a running operation talks to whoever started it. The worker thread calls
// these; the Qt dialog implements them with queued signals, brenvo-cli prints
// them, tests record them. Nothing here may touch a widget directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace brenvo {

// The answer to the mismatch prompt of Verify; the values are the prompt's results.
enum class MismatchChoice : int { kNone = 0, kContinue = 1, kStop = 2, kMarkAll = 15 };

class OperationReporter {
 public:
  virtual ~OperationReporter() = default;

  // Status line; `stopped` shows it as a stop (red) instead of normal progress.
  virtual void SetStatus(std::string_view text, bool stopped) = 0;
  virtual void Log(std::string_view line) = 0;
  virtual void ClearLog() = 0;

  // The progress bar: range, step size, one step, absolute position.
  virtual void SetProgressRange(std::uint32_t low, std::uint32_t high) = 0;
  virtual void SetProgressStep(std::uint32_t step) = 0;
  virtual void StepProgress() = 0;
  virtual void SetProgressPosition(std::uint32_t position) = 0;
  // Long waits without progress of their own (erase, SRAM test): the owner
  // steps the bar every `period` until told to stop.
  virtual void StartTimedStepping(std::chrono::milliseconds period) = 0;
  virtual void StopTimedStepping() = 0;

  virtual void Beep() = 0;
  // A message box (texts 115, 116, 117 of the start sequence).
  virtual void ShowMessage(std::string_view text) = 0;
  // Blocks the worker until the user answers.
  virtual MismatchChoice AskMismatch(std::string_view prompt) = 0;

  // Requests to the main view.
  virtual void RefreshBufferView() = 0;
  virtual void ConfigChanged() = 0;
  virtual void ShowBufferPosition(int area, std::uint32_t address) = 0;
  virtual void SaveProjectSerial() = 0;
};

}  // namespace brenvo
