// The queued reporter every worker dialog shares: a worker's calls reach the
// hooks on the user-interface thread and in the order they were made, even
// when a hook opens a modal loop while later calls arrive; the progress bar
// never leaves its range, whatever the worker asks; timed stepping stops at
// the end or cycles, as chosen, and stops when told.
#include "gui/operations/queued_reporter.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <thread>

using namespace brenvo;
using namespace brenvo::gui;
using namespace std::chrono_literals;

namespace {

void WaitFor(const std::atomic<bool>& flag) {
  while (!flag) std::this_thread::sleep_for(1ms);
}

}  // namespace

class QueuedReporterTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A message hook that spins an event loop (a modal box) while the worker
  // goes on: the call queued before the box was opened still comes before
  // the one made while it is open, and every hook runs on this thread.
  void CallsKeepTheirOrderAcrossAModalHook() {
    QProgressBar bar;
    QStringList seen;
    bool off_thread = false;
    std::atomic<bool> both_posted{false}, box_open{false};
    CQueuedReporter::Hooks hooks;
    hooks.log = [&](const QString& line) {
      off_thread |= QThread::currentThread() != qApp->thread();
      seen << line;
    };
    hooks.message = [&](const QString& text) {
      off_thread |= QThread::currentThread() != qApp->thread();
      seen << text;
      box_open = true;
      QTRY_VERIFY_WITH_TIMEOUT(seen.contains("while open"), 5000);
    };
    CQueuedReporter reporter(&bar, std::move(hooks), nullptr);

    std::thread worker([&] {
      reporter.ShowMessage("box");
      reporter.Log("before");
      both_posted = true;
      WaitFor(box_open);
      reporter.Log("while open");
      for (int i = 0; i < 200; ++i) reporter.Log(QString::number(i).toStdString());
    });
    WaitFor(both_posted);  // "box" and "before" wait in the queue together
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 203, 5000);
    worker.join();
    QVERIFY(!off_thread);
    QCOMPARE(seen.mid(0, 3), (QStringList{"box", "before", "while open"}));
    for (int i = 0; i < 200; ++i) QCOMPARE(seen[3 + i], QString::number(i));
  }

  // Whatever the worker asks, the bar stays inside its range.
  void TheBarStaysInsideItsRange() {
    struct Case {
      const char* name;
      std::function<void(OperationReporter&)> calls;
      int minimum, maximum, value;
    };
    const Case cases[] = {
        {"high below low",
         [](OperationReporter& r) {
           r.SetProgressRange(50, 10);
           r.SetProgressPosition(80);
         },
         50, 50, 50},
        {"position past the end",
         [](OperationReporter& r) {
           r.SetProgressRange(0, 100);
           r.SetProgressPosition(250);
         },
         0, 100, 100},
        {"steps stop at the end",
         [](OperationReporter& r) {
           r.SetProgressRange(0, 400);
           r.SetProgressStep(300);
           r.StepProgress();
           r.StepProgress();
         },
         0, 400, 400},
        {"range beyond int",
         [](OperationReporter& r) {
           r.SetProgressRange(0, 0xFFFFFFFFu);
           r.SetProgressStep(0x90000000u);
           r.StepProgress();
         },
         0, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
      QProgressBar bar;
      bar.setRange(0, 10);
      bar.setValue(0);
      CQueuedReporter reporter(&bar, {}, nullptr);
      c.calls(reporter);
      QCoreApplication::processEvents();
      QVERIFY2(bar.minimum() == c.minimum && bar.maximum() == c.maximum && bar.value() == c.value, c.name);
    }
  }

  // Timed stepping stops at the end, or starts over after it for a
  // cycling bar; after StopTimedStepping the bar stands still.
  void TimedSteppingEndsOrCyclesAndStops() {
    for (const auto mode : {CQueuedReporter::TimedStep::kUpToEnd, CQueuedReporter::TimedStep::kCycle}) {
      QProgressBar bar;
      CQueuedReporter reporter(&bar, {}, nullptr, mode);
      bool went_back = false;
      int last = 0;
      connect(&bar, &QProgressBar::valueChanged, [&](int value) {
        went_back |= value < last;
        last = value;
      });
      reporter.SetProgressRange(0, 3);
      reporter.SetProgressStep(1);
      reporter.SetProgressPosition(0);
      reporter.StartTimedStepping(0ms);  // taken as the shortest period, never a busy loop
      QTRY_VERIFY_WITH_TIMEOUT(mode == CQueuedReporter::TimedStep::kCycle ? went_back : bar.value() == 3,
                               5000);
      QTest::qWait(20);
      if (mode == CQueuedReporter::TimedStep::kUpToEnd) QCOMPARE(bar.value(), 3);
      QVERIFY(!went_back || mode == CQueuedReporter::TimedStep::kCycle);
      reporter.StopTimedStepping();
      QCoreApplication::processEvents();
      const int stopped_at = bar.value();
      QTest::qWait(20);
      QCOMPARE(bar.value(), stopped_at);
    }
  }

  // Calls without a hook are dropped; the mismatch question without one is
  // answered Stop, and with one is asked on the caller's thread.
  void MissingHooksAndTheMismatchQuestion() {
    QProgressBar bar;
    CQueuedReporter bare(&bar, {}, nullptr);
    bare.SetStatus("x", true);
    bare.Log("x");
    bare.Beep();
    bare.RefreshBufferView();
    QCoreApplication::processEvents();
    QCOMPARE(bare.AskMismatch("?"), MismatchChoice::kStop);

    CQueuedReporter::Hooks hooks;
    std::thread::id asked_on;
    hooks.ask_mismatch = [&](std::string_view) {
      asked_on = std::this_thread::get_id();
      return MismatchChoice::kMarkAll;
    };
    CQueuedReporter asking(&bar, std::move(hooks), nullptr);
    MismatchChoice answer = MismatchChoice::kNone;
    std::thread worker([&] { answer = asking.AskMismatch("?"); });
    const std::thread::id worker_id = worker.get_id();
    worker.join();
    QCOMPARE(answer, MismatchChoice::kMarkAll);
    QVERIFY(asked_on == worker_id);
  }
};

QTEST_MAIN(QueuedReporterTest)
#include "queued_reporter_test.moc"
