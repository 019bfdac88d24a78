// How brenvo-cli runs a chip operation: the reporter that prints what the
// operation reports (text, or one JSON object per event), the language
// choice, and the programmer channel of a slot with its identity and firmware
// gate. Shared by the operation verbs and `test`.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/common/notifier.h"
#include "core/link/protocol.h"
#include "core/operations/operation_reporter.h"
#include "core/workbench.h"

namespace brenvo::cli {

// A JSON string literal of `text`.
std::string JsonString(std::string_view text);

// Prints what the operation reports. Progress goes to a bar on standard error
// when that is a terminal; long waits are stepped by a small timer thread.
class CliReporter final : public OperationReporter {
 public:
  CliReporter(bool json, MismatchChoice fixed_answer, bool interactive);
  ~CliReporter() override;

  void SetStatus(std::string_view text, bool stopped) override;
  void Log(std::string_view line) override;
  void ClearLog() override;
  void SetProgressRange(std::uint32_t low, std::uint32_t high) override;
  void SetProgressStep(std::uint32_t step) override;
  void StepProgress() override;
  void SetProgressPosition(std::uint32_t position) override;
  void StartTimedStepping(std::chrono::milliseconds period) override;
  void StopTimedStepping() override;
  void Beep() override;
  void ShowMessage(std::string_view text) override;
  MismatchChoice AskMismatch(std::string_view prompt) override;
  void RefreshBufferView() override;
  void ConfigChanged() override;
  void ShowBufferPosition(int, std::uint32_t) override;
  // After an automatically numbered chip, the open project keeps its serial state.
  void SaveProjectSerial() override;
  void SetWorkbench(Workbench* wb) { workbench_ = wb; }

  // What an interrupted run had done: its log and status went out as it ran;
  // this adds how far the last step came.
  void Interrupted(const char* signal_name, std::int32_t language_flag);

  void Result(bool ok, const std::string& status, std::uint32_t differences);

 private:
  void Draw();
  void EndBar();
  unsigned Percent() const;

  bool json_;
  MismatchChoice answer_;
  bool interactive_;
  bool bar_;
  bool drawn_ = false;
  std::mutex mutex_;
  std::uint32_t low_ = 0, high_ = 0, step_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t reached_ = 0;  // the furthest position of the current range
  unsigned last_percent_ = 1000;
  std::mutex timer_mutex_;
  std::condition_variable timer_cv_;
  bool stepping_ = false;
  std::thread timer_;
  Workbench* workbench_ = nullptr;
};

// The language flag for --lang en|zh, or the saved language when empty.
std::int32_t ChooseLanguage(const std::string& lang);

// The slot's programmer, identified, behind the firmware gate.
struct OperationChannel {
  std::array<std::uint8_t, kBlockSize> command{};
  std::array<std::uint8_t, kBlockSize> reply{};
  std::optional<ProgrammerChannel> channel;
};
// Opens the device directory and the channel of `slot` (1-4), or of the
// programmer with that serial when one is named. False after reporting why
// the operation cannot start.
bool OpenOperationChannel(Workbench& wb, int slot, Notifier& notifier, CliReporter& reporter,
                          OperationChannel& out, const std::string& programmer_serial = {});

}  // namespace brenvo::cli
