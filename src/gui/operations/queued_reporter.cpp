#include "gui/operations/queued_reporter.h"

#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

int Clamp(qint64 value) { return static_cast<int>(std::clamp<qint64>(value, 0, INT32_MAX)); }

}  // namespace

CQueuedReporter::CQueuedReporter(QProgressBar* progress, Hooks hooks, QObject* parent, TimedStep timed_step)
    : QObject(parent),
      progress_(progress),
      timer_(new QTimer(this)),
      hooks_(std::move(hooks)),
      timed_step_(timed_step) {
  connect(timer_, &QTimer::timeout, this, [this] { Step(timed_step_ == TimedStep::kCycle); });
}

void CQueuedReporter::Post(std::function<void()> call) {
  bool invoke = false;
  {
    const std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(call));
    invoke = !std::exchange(run_pending_, true);
  }
  // By name: the queued call is then made entirely inside Qt. A functor
  // would be allocated here on the worker and read on the window's thread,
  // handed over under Qt's event-queue lock, which ThreadSanitizer cannot see.
  if (invoke) QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void CQueuedReporter::RunPosted() {
  {
    const std::lock_guard lock(posted_mutex_);
    run_pending_ = false;
  }
  // One call at a time: a call that opens a modal box lets a later RunPosted
  // run inside it, and that one must go on with the next call, not jump it.
  for (;;) {
    std::function<void()> call;
    {
      const std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      call = std::move(posted_.front());
      posted_.pop_front();
    }
    call();
  }
}

void CQueuedReporter::Step(bool cycle) {
  const int value = progress_->value();
  if (cycle && value >= progress_->maximum()) {
    progress_->setValue(progress_->minimum());
  } else {
    progress_->setValue(std::min(progress_->maximum(), Clamp(value + step_)));
  }
}

void CQueuedReporter::StopTimer() { timer_->stop(); }

// ------------------------------------------------ OperationReporter (worker thread)

void CQueuedReporter::SetStatus(std::string_view text, bool stopped) {
  if (hooks_.status) Post([this, text = Qs(text), stopped] { hooks_.status(text, stopped); });
}

void CQueuedReporter::Log(std::string_view line) {
  if (hooks_.log) Post([this, line = Qs(line)] { hooks_.log(line); });
}

void CQueuedReporter::ClearLog() {
  if (hooks_.clear_log) Post([this] { hooks_.clear_log(); });
}

void CQueuedReporter::SetProgressRange(std::uint32_t low, std::uint32_t high) {
  Post([this, low, high] { progress_->setRange(Clamp(low), std::max(Clamp(low), Clamp(high))); });
}

void CQueuedReporter::SetProgressStep(std::uint32_t step) {
  Post([this, step] { step_ = step; });
}

void CQueuedReporter::StepProgress() {
  Post([this] { Step(false); });
}

void CQueuedReporter::SetProgressPosition(std::uint32_t position) {
  Post([this, position] { progress_->setValue(std::min(progress_->maximum(), Clamp(position))); });
}

void CQueuedReporter::StartTimedStepping(std::chrono::milliseconds period) {
  // A period of 0 would step at every turn of the event loop.
  const int ms = static_cast<int>(std::clamp<std::int64_t>(period.count(), 1, INT32_MAX));
  Post([this, ms] { timer_->start(ms); });
}

void CQueuedReporter::StopTimedStepping() {
  Post([this] { timer_->stop(); });
}

void CQueuedReporter::Beep() {
  if (hooks_.beep) Post([this] { hooks_.beep(); });
}

void CQueuedReporter::ShowMessage(std::string_view text) {
  if (hooks_.message) Post([this, text = Qs(text)] { hooks_.message(text); });
}

MismatchChoice CQueuedReporter::AskMismatch(std::string_view prompt) {
  return hooks_.ask_mismatch ? hooks_.ask_mismatch(prompt) : MismatchChoice::kStop;
}

void CQueuedReporter::RefreshBufferView() {
  if (hooks_.refresh_buffer_view) Post([this] { hooks_.refresh_buffer_view(); });
}

void CQueuedReporter::ConfigChanged() {
  if (hooks_.config_changed) Post([this] { hooks_.config_changed(); });
}

void CQueuedReporter::ShowBufferPosition(int area, std::uint32_t address) {
  if (hooks_.show_buffer_position)
    Post([this, area, address] { hooks_.show_buffer_position(area, address); });
}

void CQueuedReporter::SaveProjectSerial() {
  if (hooks_.save_project_serial) Post([this] { hooks_.save_project_serial(); });
}

}  // namespace brenvo::gui
