/*
 * Leads the user through one firmware upgrade. Pressing the start button reads and checks the
 * update file, sends the reset, lets the settle time pass on the event loop and then starts a
 * worker thread. The worker touches no widget directly: its reports, and the call that ends the
 * run, come back through the queued reporter to the user-interface thread. Disabled buttons cover
 * the whole run, while the joinable thread covers only the part after the settle time. The update
 * data has to stay in place until the thread is joined.
 */
#include "gui/firmware/reflash_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/common/text.h"
#include "core/link/identity.h"
#include "gui/shell/controls.h"
#include "gui/widgets/status_tone.h"

namespace brenvo::gui {

namespace {

constexpr Bilingual kTitle{"升级固件", "Reflash Firware"};
constexpr Bilingual kClickText{"点击<升级>开始升级固件...", "Click <Reflash> to upgrade..."};
constexpr Bilingual kAppVersionLabel{"软件版本: ", "APP Version: "};
constexpr Bilingual kModelLabel{"硬件型号: ", "Hardware Type: "};
constexpr Bilingual kFirmwareLabel{"当前固件版本: ", "Current Fireware VER: "};
constexpr Bilingual kStartCaption{"升级", "Reflash"};
constexpr Bilingual kCancelCaption{"取消", "Cancel"};
constexpr Bilingual kLeaveCaption{"退出", "Cancel"};
constexpr Bilingual kAttention{
    "注意：请在稳定可靠的计算机上进行本次升级，确保计算机供电正常，并关闭其他所有应用软件。"
    "升级过程中如果计算机死机或断电重启，可能会损坏编程器。",
    "Attention: Please  carry on this upgrade operation on the computer reliably, and guaranteed that "
    "computer's "
    "power supply, and closes all other application software. In the hardware upgrade process , If the "
    "computer to "
    "halt or the system power failure restarts that possibly damages the programmer. "};
constexpr Bilingual kWarningLine{"升级过程中请勿拔下编程器，也不要关闭本窗口！", ""};
constexpr Bilingual kNoDevice{"No Device! ", "No Device! "};

}  // namespace

CReflashDlg::CReflashDlg(Workbench& workbench, Notifier& notifier, QWidget* parent)
    : QDialog(parent), workbench_(workbench), notifier_(notifier), update_file_(UpdateFilePath()) {
  WithId(this, kDialogId);
  // No close box: while the worker runs only the buttons end the dialog, and they are disabled.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  // The controls come first: ShowIdentity writes into their labels, and the reporter created below
  // is given progress_.
  BuildControls();
  ShowIdentity();

  CQueuedReporter::Hooks hooks;
  // A status report replaces the whole text and its tone, so a hint logged earlier disappears with
  // it. The log hook changes only the text and keeps the tone already painted.
  hooks.status = [this](const QString& text, bool stopped) {
    ShowStatus(text, stopped ? StatusTone::kFailure : StatusTone::kNeutral);
  };
  // The hint after a failure goes under the failure's text.
  hooks.log = [this](const QString& line) { status_->setText(status_->text() + QLatin1Char('\n') + line); };
  hooks.message = [this](const QString& text) { ShowStatus(text, StatusTone::kFailure); };
  hooks.beep = [this] { notifier_.Beep(); };
  reporter_ = new CQueuedReporter(progress_, std::move(hooks), this);
  connect(start_, &QPushButton::clicked, this, &CReflashDlg::OnStart);
  connect(cancel_, &QPushButton::clicked, this, &CReflashDlg::reject);
}

// Destroying a joinable std::thread would terminate the process. The join also comes before the
// members and child widgets go away, because the worker still uses update_ and reporter_.
CReflashDlg::~CReflashDlg() {
  if (worker_.joinable()) worker_.join();
}

void CReflashDlg::BuildControls() {
  const std::int32_t lang = workbench_.LanguageFlag;
  setWindowTitle(Text(kTitle, lang));
  auto* layout = new QVBoxLayout(this);
  // The dialog grows with a two-line status instead of squeezing the attention text.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  top->addWidget(icon, 0, Qt::AlignTop);
  attention_ = WithId(new QLabel(Text(kAttention, lang), this), kAttentionId);
  attention_->setWordWrap(true);
  attention_->setMinimumWidth(420);
  top->addWidget(attention_, 1);
  layout->addLayout(top);

  warning_line_ = WithId(new QLabel(Text(kWarningLine, lang), this), kWarningLineId);
  warning_line_->setStyleSheet(QStringLiteral("color: red;"));
  warning_line_->setVisible(IsChinese(lang));
  layout->addWidget(warning_line_);

  auto* grid = new QGridLayout;
  int row = 0;
  // Adds one caption and value pair and returns the value label. The row counter is captured by
  // reference and advances after the value is placed, so both labels share a row and the next call
  // starts below them.
  auto add = [&](const Bilingual& label, int id) {
    grid->addWidget(new QLabel(Text(label, lang), this), row, 0);
    auto* value = WithId(new QLabel(this), id);
    grid->addWidget(value, row++, 1);
    return value;
  };
  app_version_ = add(kAppVersionLabel, kAppVersionId);
  model_ = add(kModelLabel, kModelId);
  firmware_ = add(kFirmwareLabel, kFirmwareId);
  layout->addLayout(grid);

  status_ = WithId(new QLabel(Text(kClickText, lang), this), kStatusId);
  status_->setMargin(3);
  PaintStatus(status_, StatusTone::kNeutral);
  status_->setWordWrap(true);
  layout->addWidget(status_);
  progress_ = WithId(new QProgressBar(this), kProgressId);
  progress_->setRange(0, 400);
  progress_->setValue(0);
  layout->addWidget(progress_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  start_ = WithId(new QPushButton(Text(kStartCaption, lang), this), kStartId);
  cancel_ = WithId(new QPushButton(Text(kCancelCaption, lang), this), kCancelId);
  buttons->addWidget(start_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
}

void CReflashDlg::ShowIdentity() {
  const ProgrammerIdentity& id = workbench_.identity;
  // The minor number is padded to two digits: major 1 and minor 2 give "V1.02".
  app_version_->setText(Qs(Format("V%.1d.%.2d", kAppVersionMajor, kAppVersionMinor)));
  const bool present = workbench_.programmers.IsOpen(1);
  if (!present) {
    model_->setText(Text(kNoDevice, workbench_.LanguageFlag));
  } else if (const char* name = ModelName(id.model)) {
    model_->setText(Qs(name));
  } else {
    model_->setText(Text(kUnknownDeviceText, workbench_.LanguageFlag));
  }
  // The model above needs only an open programmer, but the version also needs a valid identity.
  // Hardware 5 with firmware 1.7 shows as "V05.1.07"; firmware 0.0 shows as "V00.0.00" whatever
  // the hardware version is.
  if (!present || !id.Valid()) {
    firmware_->setText(QStringLiteral("---------"));
  } else if (id.fw_major == 0 && id.fw_minor == 0) {
    firmware_->setText(Qs(Format("V00.%.1d.%.2d", 0, 0)));
  } else {
    firmware_->setText(Qs(Format("V%.2d.%.1d.%.2d", id.hw_version, id.fw_major, id.fw_minor)));
  }
}

void CReflashDlg::ShowStatus(const QString& text, StatusTone tone) {
  status_->setText(text);
  PaintStatus(status_, tone);
}

void CReflashDlg::OnStart() {
  if (Running()) return;
  // Both buttons go off before any work, since Running() stays false until the worker exists.
  // Without this a second click during the settle time would start another upgrade.
  start_->setEnabled(false);
  cancel_->setEnabled(false);
  UpdateReadResult read = PrepareFirmwareUpgrade(workbench_, update_file_);
  // A file that cannot be used ends the attempt here, before the reset is sent, and both buttons
  // come back so the user can try again.
  if (!read.update) {
    notifier_.Beep();
    ShowStatus(Qs(read.message), StatusTone::kFailure);
    start_->setEnabled(true);
    cancel_->setEnabled(true);
    return;
  }
  // Kept in a member because the worker reads it long after this method has returned.
  update_ = std::move(read.update);
  SendFirmwareReset(workbench_);
  ShowStatus(Text(kReflashingText, workbench_.LanguageFlag), StatusTone::kNeutral);
  // The worker starts once the programmer has had time to leave the bus.
  QTimer::singleShot(timings_.settle, this, &CReflashDlg::StartWorker);
}

// Runs when the settle timer fires. The timer is bound to this dialog, so it does not fire once
// the dialog is destroyed.
void CReflashDlg::StartWorker() {
  UpgradeTimings t = timings_;
  t.settle = std::chrono::milliseconds(0);  // already waited on this thread
  worker_ = std::thread([this, t] {
    const UpgradeResult r = RunFirmwareUpgradeWorker(workbench_, *update_, *reporter_, t);
    // Queued behind the run's last report.
    reporter_->Post([this, ok = r.ok] { OnWorkerEnd(ok); });
  });
}

// Runs on the user-interface thread as the worker's last posted call, so the join waits at most
// for the thread to return. Only after it may update_ be released, since the worker reads through
// it.
void CReflashDlg::OnWorkerEnd(bool ok) {
  if (worker_.joinable()) worker_.join();
  update_.reset();
  reporter_->StopTimer();
  ShowIdentity();
  // Only the tone changes here; the text of the run's last report stays readable.
  PaintStatus(status_, ok ? StatusTone::kSuccess : StatusTone::kFailure);
  cancel_->setEnabled(true);
  // A failed run can be started again and reads the file afresh, while a successful one leaves
  // only the way out.
  start_->setEnabled(!ok);
  if (ok) cancel_->setText(Text(kLeaveCaption, workbench_.LanguageFlag));
}

// The cancel button's state is tested as well as Running(), because during the settle time no
// thread exists yet but the upgrade is already under way.
void CReflashDlg::reject() {
  if (Running() || !cancel_->isEnabled()) return;  // Escape while the worker runs does nothing
  QDialog::reject();
}

}  // namespace brenvo::gui
