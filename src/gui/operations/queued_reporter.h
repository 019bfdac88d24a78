// The window's side of OperationReporter, shared by every dialog that runs a
// worker (operations, multi-programming slots, firmware upgrade, self-test).
// The worker calls the OperationReporter functions; each call is queued and
// runs later on the user-interface thread, in the order it was made, so the
// worker never touches a widget. The progress calls drive one QProgressBar
// (range, step size, one step, position, stepping by a timer through long
// waits); status, log, beep, messages and the requests to the main view go to
// the owner's hooks. The mismatch question is the one hook the worker calls
// itself: it may block the worker, never the window.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <mutex>

#include "core/operations/operation_reporter.h"

class QProgressBar;
class QTimer;

namespace brenvo::gui {

class CQueuedReporter final : public QObject, public OperationReporter {
  Q_OBJECT

 public:
  // What the timer does to the bar while a long wait is stepped.
  enum class TimedStep {
    kUpToEnd,  // one step each tick, stopping at the end
    kCycle,    // one step each tick, starting over after the end
  };

  // Every hook but `ask_mismatch` runs on the user-interface thread; an unset
  // hook ignores its call.
  struct Hooks {
    std::function<void(const QString& text, bool stopped)> status;
    std::function<void(const QString& line)> log;
    std::function<void()> clear_log;
    std::function<void()> beep;
    std::function<void(const QString& text)> message;
    std::function<void()> refresh_buffer_view;
    std::function<void()> config_changed;
    std::function<void(int area, std::uint32_t address)> show_buffer_position;
    std::function<void()> save_project_serial;
    // Runs on the worker thread and may block it until the user answers;
    // without it the answer is Stop.
    std::function<MismatchChoice(std::string_view prompt)> ask_mismatch;
  };

  CQueuedReporter(QProgressBar* progress, Hooks hooks, QObject* parent,
                  TimedStep timed_step = TimedStep::kUpToEnd);

  // Runs `call` on the user-interface thread after every call queued before
  // it. The calls wait in a queue of our own under a mutex, so what one
  // thread hands to another is ordered by a lock every checker sees (Qt's own
  // event-queue lock is invisible to ThreadSanitizer). Callable from any thread.
  void Post(std::function<void()> call);

  // User-interface thread: the timer stops (a run has ended).
  void StopTimer();

  // OperationReporter, called on the worker thread.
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
  void ShowBufferPosition(int area, std::uint32_t address) override;
  void SaveProjectSerial() override;

 private Q_SLOTS:
  void RunPosted();

 private:
  void Step(bool cycle);

  QProgressBar* progress_;
  QTimer* timer_;
  const Hooks hooks_;
  const TimedStep timed_step_;
  qint64 step_ = 1;  // user-interface thread only

  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  bool run_pending_ = false;  // a RunPosted is queued and has not begun
};

}  // namespace brenvo::gui
