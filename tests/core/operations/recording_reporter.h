// An OperationReporter that keeps everything for assertions, and answers the
// mismatch prompt from a script.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "core/operations/operation_reporter.h"

namespace brenvo::testing {

class RecordingReporter : public OperationReporter {
 public:
  void SetStatus(std::string_view text, bool stopped) override {
    status = text;
    status_stopped = stopped;
  }
  void Log(std::string_view line) override { log.emplace_back(line); }
  void ClearLog() override { log.clear(); }
  void SetProgressRange(std::uint32_t low, std::uint32_t high) override {
    range_low = low;
    range_high = high;
  }
  void SetProgressStep(std::uint32_t s) override { step = s; }
  // Like a progress bar, the position never passes the end of the range.
  void StepProgress() override {
    position = std::min(position + step, range_high);
    positions.push_back(position);
  }
  void SetProgressPosition(std::uint32_t p) override { position = p; positions.push_back(p); }
  void StartTimedStepping(std::chrono::milliseconds) override { ++timed_starts; }
  void StopTimedStepping() override { ++timed_stops; }
  void Beep() override { ++beeps; }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  MismatchChoice AskMismatch(std::string_view text) override {
    prompts.emplace_back(text);
    if (answers.empty()) return MismatchChoice::kStop;
    const MismatchChoice a = answers.front();
    answers.pop_front();
    return a;
  }
  void RefreshBufferView() override { ++refreshes; }
  void ConfigChanged() override { ++config_changes; }
  void ShowBufferPosition(int, std::uint32_t) override { ++positions_shown; }
  void SaveProjectSerial() override { ++serial_saves; }

  std::string status;
  bool status_stopped = false;
  std::vector<std::string> log, messages, prompts;
  std::deque<MismatchChoice> answers;
  std::uint32_t range_low = 0, range_high = 0, step = 0, position = 0;
  std::vector<std::uint32_t> positions;
  int timed_starts = 0, timed_stops = 0, beeps = 0, refreshes = 0, config_changes = 0, positions_shown = 0,
      serial_saves = 0;
};

}  // namespace brenvo::testing
