// The programmer self-test dialog (171): the report list, the progress bar,
// Test and Cancel. Test runs the self-test on a worker thread; the worker
// reports through a CQueuedReporter, whose calls reach the widgets only on
// the user-interface thread. Both buttons stay disabled while the worker runs, so the
// dialog cannot close under it.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "core/common/notifier.h"
#include "core/operations/operation_reporter.h"
#include "core/operations/operation_runner.h"
#include "core/testers/selftest/self_test.h"
#include "core/workbench.h"
#include "gui/operations/queued_reporter.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace brenvo::gui {

class CSelfTestDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 171;
  static constexpr int kReportId = 1147;
  static constexpr int kProgressId = 1146;
  static constexpr int kResultHeadingId = 1160;
  static constexpr int kTestId = 1;
  static constexpr int kCancelId = 2;
  // In the dialog's layout, hidden and without a function.
  static constexpr int kSpareButton1Id = 1148;
  static constexpr int kSpareButton2Id = 1149;

  CSelfTestDlg(Workbench& workbench, Notifier& notifier, QWidget* parent = nullptr);
  ~CSelfTestDlg() override;

  // The Test button.
  void StartTest();
  bool Running() const { return runner_.Running() || busy_; }
  // The outcome of the last run that reached its end.
  std::optional<SelfTestOutcome> LastOutcome() const { return outcome_; }

 Q_SIGNALS:
  // A run has ended and the buttons are back.
  void TestFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void AddLine(const QString& line);
  void SetButtonsEnabled(bool enabled);
  void OnWorkerEnd(SelfTestOutcome outcome);

  Workbench& workbench_;
  Notifier& notifier_;
  bool busy_ = false;
  std::optional<SelfTestOutcome> outcome_;

  QListWidget* report_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* cancel_ = nullptr;
  // The worker's reports: the report list is the log.
  CQueuedReporter* reporter_ = nullptr;

  // Declared last: joined first, before any member the worker uses goes away.
  OperationRunner runner_;
};

}  // namespace brenvo::gui
