#include "gui/testers/self_test_dlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <utility>

#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr CaptionRow kCaptions[] = {
    {CSelfTestDlg::kDialogId, "编程器自检", "Programmer Self-test"},
    {CSelfTestDlg::kResultHeadingId, "测试结果：", "Test result:"},
    {CSelfTestDlg::kTestId, "测试", "Test"},
    {CSelfTestDlg::kCancelId, "退出", "Exit"},
};

}  // namespace

CSelfTestDlg::CSelfTestDlg(Workbench& workbench, Notifier& notifier, QWidget* parent)
    : QDialog(parent), workbench_(workbench), notifier_(notifier) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setFixedSize(520, 430);

  auto* heading = WithId(new QLabel(this), kResultHeadingId);
  heading->setGeometry(12, 8, 496, 20);
  report_ = WithId(new QListWidget(this), kReportId);
  report_->setGeometry(12, 30, 496, 320);
  QFont fixed(QStringLiteral("Monospace"));
  fixed.setStyleHint(QFont::TypeWriter);
  report_->setFont(fixed);
  progress_ = WithId(new QProgressBar(this), kProgressId);
  progress_->setGeometry(12, 358, 496, 16);
  progress_->setTextVisible(false);
  progress_->setRange(0, static_cast<int>(kSelfTestSteps));
  progress_->setValue(0);
  test_ = WithId(new QPushButton(this), kTestId);
  test_->setGeometry(140, 388, 100, 28);
  cancel_ = WithId(new QPushButton(this), kCancelId);
  cancel_->setGeometry(280, 388, 100, 28);
  for (int id : {kSpareButton1Id, kSpareButton2Id}) WithId(new QPushButton(this), id)->hide();
  for (QPushButton* button : {test_, cancel_}) button->setAutoDefault(false);
  ApplyCaptionTable(this, kCaptions, workbench_.LanguageFlag);

  CQueuedReporter::Hooks hooks;
  hooks.status = [this](const QString& text, bool) { AddLine(text); };
  hooks.log = [this](const QString& line) { AddLine(line); };
  hooks.message = hooks.log;
  hooks.clear_log = [this] { report_->clear(); };
  hooks.beep = [this] { notifier_.Beep(); };
  reporter_ = new CQueuedReporter(progress_, std::move(hooks), this);
  connect(test_, &QPushButton::clicked, this, &CSelfTestDlg::StartTest);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (!Running()) QDialog::done(QDialog::Rejected);
  });

  for (const std::string& line : SelfTestOpeningLines(workbench_.LanguageFlag)) report_->addItem(Qs(line));
  report_->scrollToBottom();
}

CSelfTestDlg::~CSelfTestDlg() { runner_.Join(); }

void CSelfTestDlg::StartTest() {
  if (Running()) return;
  busy_ = true;
  SetButtonsEnabled(false);
  report_->clear();
  progress_->setValue(0);
  // The check of slot 1 and the first line happen here, on the window's
  // thread; their reports still go through the queue, in order.
  if (!BeginSelfTest(workbench_, *reporter_)) {
    busy_ = false;
    SetButtonsEnabled(true);
    return;
  }
  const bool started = runner_.Start([this] {
    ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench_);
    const SelfTestOutcome outcome = RunSelfTest(channel, *reporter_);
    // Queued behind the run's last report.
    reporter_->Post([this, outcome] { OnWorkerEnd(outcome); });
  });
  if (!started) {
    busy_ = false;
    SetButtonsEnabled(true);
  }
}

void CSelfTestDlg::OnWorkerEnd(SelfTestOutcome outcome) {
  runner_.Join();
  busy_ = false;
  outcome_ = outcome;
  SetButtonsEnabled(true);
  report_->scrollToBottom();
  Q_EMIT TestFinished();
}

void CSelfTestDlg::SetButtonsEnabled(bool enabled) {
  test_->setEnabled(enabled);
  cancel_->setEnabled(enabled);
}

void CSelfTestDlg::AddLine(const QString& line) {
  report_->addItem(line);
  report_->scrollToBottom();
}

void CSelfTestDlg::closeEvent(QCloseEvent* event) {
  if (Running()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CSelfTestDlg::reject() {
  if (!Running()) QDialog::reject();
}

}  // namespace brenvo::gui
