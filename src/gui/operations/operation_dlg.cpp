#include "gui/operations/operation_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "core/buffers/buffers.h"
#include "core/catalogue/chip_selection.h"
#include "core/link/protocol.h"
#include "core/projects/protected_project.h"
#include "core/testers/sram/sram_test.h"
#include "gui/operations/area_captions.h"
#include "gui/operations/mismatch_dlg.h"
#include "gui/operations/zif_position_view.h"
#include "gui/shell/controls.h"
#include "gui/widgets/status_tone.h"

namespace brenvo::gui {

namespace {
constexpr Bilingual kElapsedText{"已用 %1", "elapsed %1"};
constexpr Bilingual kRemainingText{"剩余 %1", "remaining %1"};
constexpr Bilingual kNoSramTestChosen{"请至少勾选一项测试！", "Tick at least one of the four tests first!"};
}  // namespace

namespace {

// The label of the Erase dialog that stands before the chip's name.
constexpr Bilingual kModelLabel{"型号：", "Model:"};

// The dialog's first size, and the width it gives up without the socket box.
constexpr int kWidth = 560;
constexpr int kHeight = 425;
constexpr int kZifColumn = 130;

bool IsSram(const SelectedChip& chip) { return IsTestOnlyProtocol(chip.protocol); }

QString ChipTitle(const SelectedChip& chip) {
  std::string name(chip.Name());
  const std::size_t at = name.find('@');
  if (at != std::string::npos && at >= 2) name.resize(at);
  return Qs(name);
}

}  // namespace

void ProgramAreaChoices::Reset(const SelectedChip& current) {
  areas = OfferedAreas(current);
  areas.code = true;
  chip = EncodeSelectedChip(current);
}

void ProgramAreaChoices::FollowChip(const SelectedChip& current) {
  if (!chip || *chip != EncodeSelectedChip(current)) Reset(current);
}

COperationDlg::COperationDlg(Workbench& workbench, Notifier& notifier, ProgramAreaChoices& program_choices,
                             OperationCode code, const OperationOptions& options, QWidget* parent)
    : QDialog(parent),
      workbench_(workbench),
      notifier_(notifier),
      program_choices_(program_choices),
      code_(code),
      options_(options) {
  WithId(this, kDialogId);
  // No close box: the dialog ends only through Cancel, never while a worker runs.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
  setModal(true);
  program_choices_.FollowChip(workbench_.chip);
  BuildControls();
  ApplyCaptions();
  ApplyAreaRules();

  // Every report of the worker reaches the widgets on this thread, in order.
  CQueuedReporter::Hooks hooks;
  hooks.status = [this](const QString& text, bool stopped) { ShowStatus(text, stopped); };
  hooks.log = [this](const QString& line) { AppendLog(line); };
  hooks.clear_log = [this] { log_->clear(); };
  hooks.beep = [this] { notifier_.Beep(); };
  hooks.message = [this](const QString& text) { notifier_.ShowMessage(text.toStdString()); };
  hooks.refresh_buffer_view = [this] {
    view_requests_.emplace_back([this] {
      // A read replaced the buffers: the stored sum must follow, or the view
      // shows a stale checksum and the next Program refuses with "Checksum
      // has mistake".
      if (code_ == OperationCode::kRead) ShowBufferSum(workbench_.buffers, workbench_.chip);
      Q_EMIT RefreshBufferViewRequested();
    });
  };
  hooks.config_changed = [this] { view_requests_.emplace_back([this] { Q_EMIT ConfigChangedRequested(); }); };
  hooks.show_buffer_position = [this](int area, std::uint32_t address) {
    view_requests_.emplace_back([this, area, address] { Q_EMIT ShowBufferPositionRequested(area, address); });
  };
  hooks.save_project_serial = [this] {
    view_requests_.emplace_back([this] { Q_EMIT SaveProjectSerialRequested(); });
  };
  hooks.ask_mismatch = [this](std::string_view prompt) { return AskMismatch(prompt); };
  reporter_ = new CQueuedReporter(progress_, std::move(hooks), this);

  connect(ok_, &QPushButton::clicked, this, &COperationDlg::StartOperationRun);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (!Running()) QDialog::done(QDialog::Rejected);
  });
  connect(connection_, &QPushButton::clicked, this, &COperationDlg::ConnectionDiagramRequested);

  if (QScreen* screen = QApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  focus_sink_->setFocus();
}

COperationDlg::~COperationDlg() {
  // The dialog goes away only when the application quits during a run: the
  // worker stops at its next block and closes the transaction.
  stop_requested_ = true;
  {
    // A worker waiting for a mismatch answer is told to stop, so the join
    // below cannot wait forever.
    std::lock_guard lock(answer_mutex_);
    closing_ = true;
  }
  answer_ready_.notify_all();
  runner_.Join();
}

const char* COperationDlg::T(OperationTextId id) const { return OperationText(id, workbench_.LanguageFlag); }

QCheckBox* COperationDlg::Box(int id) const { return qobject_cast<QCheckBox*>(FindControl(this, id)); }

void COperationDlg::BuildControls() {
  QFont big("Arial");
  big.setPixelSize(18);
  big.setBold(true);

  chip_title_ = WithId(new QLabel(this), kChipTitleId);
  chip_title_->setFont(big);
  chip_title_->setMinimumHeight(32);
  QPalette title_palette = chip_title_->palette();
  title_palette.setColor(QPalette::WindowText, QColor(0, 80, 80));
  chip_title_->setPalette(title_palette);

  area_group_ = WithId(new QGroupBox(this), kAreaGroupId);
  for (int id :
       {kCodeBoxId, kDataBoxId, kExtraBoxId, kConfigBoxId, kUserIdBoxId, kLockBoxId, kCalibrationBoxId}) {
    auto* box = WithId(new QCheckBox(area_group_), id);
    box->hide();
    connect(box, &QCheckBox::clicked, this, &COperationDlg::OnAreaClicked);
  }

  start_label_ = WithId(new QLabel(this), kStartLabelId);
  start_edit_ = WithId(new QLineEdit(this), kStartEditId);
  start_edit_->setReadOnly(true);
  end_label_ = WithId(new QLabel(this), kEndLabelId);
  end_edit_ = WithId(new QLineEdit(this), kEndEditId);
  end_edit_->setReadOnly(true);
  for (QLineEdit* edit : {start_edit_, end_edit_}) {
    // Room for the eight hex digits of an address.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDD")) + 12);
  }

  icsp_vcc_ = WithId(new QCheckBox(this), kIcspVccId);
  adapter_label_ = WithId(new QLabel(this), kAdapterLabelId);
  adapter_label_->setFont(big);
  QPalette adapter_palette = adapter_label_->palette();
  adapter_palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  adapter_label_->setPalette(adapter_palette);
  adapter_label_->hide();
  connection_ = WithId(new QPushButton(this), kConnectionButtonId);
  connection_->setAutoDefault(false);

  status_ = WithId(new QLabel(this), kStatusId);
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  status_->setAutoFillBackground(true);

  log_ = WithId(new QListWidget(this), kLogId);
  log_->setSortingEnabled(false);
  log_->setMinimumHeight(log_->fontMetrics().height() * 4 + 8);  // four lines at least

  progress_ = WithId(new QProgressBar(this), kProgressBarId);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(true);
  progress_->setFormat(QStringLiteral("%p%"));
  connect(progress_, &QProgressBar::valueChanged, this, [this] { progress_->setFormat(ProgressText()); });

  zif_group_ = WithId(new QGroupBox(this), kZifGroupId);
  zif_view_ = new CZifPositionView(zif_group_);
  zif_view_->setMinimumSize(kSocketWidth + 20, kSocketHeight + 20);
  zif_view_->SetPackage(workbench_.chip.package);
  auto* zif_layout = new QVBoxLayout(zif_group_);
  zif_layout->addWidget(zif_view_);
  zif_layout->addStretch(1);

  ok_ = WithId(new QPushButton(this), kOkId);
  cancel_ = WithId(new QPushButton(this), kCancelId);
  for (QPushButton* button : {ok_, cancel_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  // The left column stacks the chip, its areas, the range, the connection
  // line, the status and the log, which takes whatever height the dialog
  // has to spare; the socket box stands on the right.
  auto* range = new QHBoxLayout;
  if (code_ != OperationCode::kErase) range->addWidget(start_label_);
  range->addWidget(start_edit_, 1);
  range->addSpacing(10);
  range->addWidget(end_label_);
  range->addWidget(end_edit_, 1);
  auto* connection_row = new QHBoxLayout;
  connection_row->addWidget(icsp_vcc_, 1);
  connection_row->addWidget(adapter_label_, 1);
  connection_row->addWidget(connection_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addSpacing(30);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  for (QPushButton* button : {ok_, cancel_}) button->setMinimumWidth(100);

  area_layout_ = new QGridLayout(area_group_);
  auto* left = new QVBoxLayout;
  if (code_ == OperationCode::kErase) {
    // Erase has no areas to choose: its box names the chip instead.
    area_layout_->addWidget(start_label_, 0, 0);
    area_layout_->addWidget(chip_title_, 0, 1);
    area_layout_->setColumnStretch(1, 1);
  } else {
    left->addWidget(chip_title_);
  }
  left->addWidget(area_group_);
  left->addLayout(range);
  left->addLayout(connection_row);
  left->addWidget(status_);
  left->addWidget(log_, 1);
  left->addWidget(progress_);
  left->addLayout(buttons);
  auto* whole = new QHBoxLayout(this);
  whole->addLayout(left, 1);
  whole->addWidget(zif_group_);

  // Takes the focus so Enter and Space reach the dialog, not a check box.
  focus_sink_ = WithId(new QWidget(this), kFocusSinkId);
  focus_sink_->setGeometry(0, 0, 0, 0);
  focus_sink_->setFocusPolicy(Qt::StrongFocus);

  // Every key belongs to the dialog (Enter and Space start, the rest is
  // swallowed): a box or button clicked with the mouse must not take the
  // focus, or Space would toggle or press it instead.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child != focus_sink_) child->setFocusPolicy(Qt::NoFocus);
  }

  ShowStatus(QString(), false);
}

void COperationDlg::ApplyCaptions() {
  const QString name = Qs(T(OperationNameText(code_)));
  setWindowTitle(Qs(T(texts::kTitleChip)) + name);
  area_group_->setTitle(name + Qs(T(texts::kRangeSuffix)));
  ok_->setText(name);
  cancel_->setText(Qs(T(texts::kExit)));
  start_label_->setText(Qs(T(texts::kStartAddress)));
  end_label_->setText(Qs(T(texts::kEndAddress)));
  zif_group_->setTitle(Qs(T(texts::kZifPosition)));
  const bool icsp = (workbench_.InterfaceByte & kInterfaceIcspBit) != 0;
  if (icsp) {
    icsp_vcc_->setText(Qs(T(texts::kSupplyVcc)));
    connection_->setText(Qs(T(texts::kViewIcspConnection)));
  }
  ShowStatus(Qs(T(icsp ? texts::kConnectIcsp : texts::kPutChipInZif)) + Qs(T(texts::kThenClick)) + name +
                 Qs(T(texts::kToStart)),
             false);

  const SelectedChip& chip = workbench_.chip;
  const std::int32_t lang = workbench_.LanguageFlag;
  for (int id :
       {kCodeBoxId, kDataBoxId, kExtraBoxId, kConfigBoxId, kUserIdBoxId, kLockBoxId, kCalibrationBoxId}) {
    if (const QString caption = AreaBoxCaption(id, chip, lang); !caption.isEmpty()) Box(id)->setText(caption);
  }
  chip_title_->setText(ChipTitle(chip));
  if (code_ == OperationCode::kProgram) {
    start_edit_->setText(QString::asprintf("%.8X", options_.range_start));
    end_edit_->setText(QString::asprintf("%.8X", options_.range_end));
  } else {
    start_edit_->setText("--------");
    end_edit_->setText("--------");
  }
}

void COperationDlg::ApplyAreaRules() {
  const SelectedChip& chip = workbench_.chip;
  const std::uint8_t interface_byte = workbench_.InterfaceByte;
  const bool icsp = (interface_byte & kInterfaceIcspBit) != 0;
  bool zif_shown = true;
  const auto set = [this](int id, bool shown, bool ticked, bool enabled = true) {
    QCheckBox* box = Box(id);
    box->setVisible(shown);
    box->setChecked(shown && ticked);
    box->setEnabled(enabled);
  };

  if (IsSram(chip)) {
    Box(kDataBoxId)->setText(Qs(T(texts::kDataBus)));
    Box(kConfigBoxId)->setText(Qs(T(texts::kAddressBus)));
    Box(kUserIdBoxId)->setText(Qs(T(texts::kIncrease)));
    Box(kLockBoxId)->setText(Qs(T(texts::kUnit)));
    set(kCodeBoxId, true, true, false);
    set(kDataBoxId, true, true);
    set(kConfigBoxId, true, true);
    set(kLockBoxId, true, true);
    set(kUserIdBoxId, true, false);
    set(kExtraBoxId, false, false, false);
    set(kCalibrationBoxId, false, false, false);
    icsp_vcc_->hide();
    connection_->hide();
  } else if (chip.protocol == 0) {
    for (int id :
         {kCodeBoxId, kDataBoxId, kExtraBoxId, kConfigBoxId, kUserIdBoxId, kLockBoxId, kCalibrationBoxId}) {
      set(id, false, false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{icsp_vcc_, connection_, start_edit_, end_edit_,
                                                      start_label_, end_label_}) {
      w->hide();
    }
  } else {
    const AreaChoices offered = OfferedAreas(chip);
    set(kCodeBoxId, true, true);
    set(kDataBoxId, offered.data, true);
    set(kExtraBoxId, offered.extra, true);
    set(kConfigBoxId, offered.config, true);
    set(kUserIdBoxId, offered.user_id, true);
    set(kLockBoxId, offered.lock, true);
    set(kCalibrationBoxId, offered.calibration, true);
    if (icsp) {
      icsp_vcc_->show();
      icsp_vcc_->setEnabled(false);
      icsp_vcc_->setChecked((interface_byte & 0x01) != 0);
      zif_shown = false;
    } else {
      icsp_vcc_->hide();
      if ((chip.package & 0xFF) != 0) {
        connection_->setText(Qs(T(texts::kViewAdapter)));
        adapter_label_->setText(Qs(T(texts::kUseAdapter)) + Qs(AdapterNames(chip.package)));
        adapter_label_->show();
        zif_shown = false;
      } else {
        connection_->hide();
      }
    }
  }
  if (!zif_shown) zif_group_->hide();

  const auto untick_disable = [&](int id) {
    Box(id)->setChecked(false);
    Box(id)->setEnabled(false);
  };
  const auto remove = [&](int id) {
    untick_disable(id);
    Box(id)->hide();
  };
  switch (code_) {
    case OperationCode::kRead:
    case OperationCode::kVerify:
    case OperationCode::kBlankCheck: {
      // Which areas a read-back leaves out is the core's rule; only device
      // chips get here, so a box is shown exactly when its area is offered.
      const AreaChoices defaults = DefaultAreas(code_, chip);
      remove(kCalibrationBoxId);
      if (!defaults.extra) untick_disable(kExtraBoxId);
      if (!defaults.config) untick_disable(kConfigBoxId);
      if (!defaults.lock) untick_disable(kLockBoxId);
      break;
    }
    case OperationCode::kErase:
      remove(kCalibrationBoxId);
      for (int id : {kCodeBoxId, kDataBoxId, kExtraBoxId, kConfigBoxId, kUserIdBoxId, kLockBoxId})
        Box(id)->hide();
      start_edit_->hide();
      end_edit_->hide();
      end_label_->hide();
      start_label_->setText(Text(kModelLabel, workbench_.LanguageFlag));
      break;
    case OperationCode::kProgram:
      if (!workbench_.ProjectOpen && chip.protocol != 0 && !IsSram(chip)) {
        const AreaChoices& c = program_choices_.areas;
        const std::pair<int, bool> remembered[] = {{kCodeBoxId, c.code},
                                                   {kDataBoxId, c.data},
                                                   {kExtraBoxId, c.extra},
                                                   {kConfigBoxId, c.config},
                                                   {kUserIdBoxId, c.user_id},
                                                   {kLockBoxId, c.lock},
                                                   {kCalibrationBoxId, c.calibration}};
        for (const auto& [id, ticked] : remembered) {
          if (!Box(id)->isHidden()) Box(id)->setChecked(ticked);
        }
      } else if (ProtectedProjectOpen(workbench_)) {
        for (int id : {kCodeBoxId, kDataBoxId, kExtraBoxId, kConfigBoxId, kUserIdBoxId, kLockBoxId}) {
          Box(id)->setEnabled(false);
        }
      }
      break;
    case OperationCode::kTest:
      break;
  }
  LayoutAreaBoxes();
}

void COperationDlg::LayoutAreaBoxes() {
  if (code_ != OperationCode::kErase) {
    // Offered boxes stack top-down; a further column starts after the
    // third. The calibration box has the long caption and spans the bottom row.
    int index = 0;
    for (int id : {kCodeBoxId, kDataBoxId, kExtraBoxId, kConfigBoxId, kUserIdBoxId, kLockBoxId}) {
      QCheckBox* box = Box(id);
      if (box->isHidden()) continue;
      area_layout_->addWidget(box, index % 3, index / 3);
      ++index;
    }
    area_layout_->addWidget(Box(kCalibrationBoxId), 3, 0, 1, 2);
    area_layout_->setColumnStretch(0, 1);
    area_layout_->setColumnStretch(1, 1);
    area_layout_->setRowStretch(4, 1);
  }
  // The first size is the one the dialog always had, or more where the
  // captions need it; the user may make it larger, and the log grows.
  layout()->activate();
  const int width = zif_group_->isHidden() ? kWidth - kZifColumn : kWidth;
  const QSize least = minimumSizeHint();
  resize(std::max(width, least.width()), std::max(kHeight, least.height()));
}

QString COperationDlg::ProgressText() const {
  // "%p%" is the bar's own percentage; the times follow once a run has
  // gone far enough to tell how long the rest will take.
  const qint64 span = std::max<qint64>(1, qint64{progress_->maximum()} - progress_->minimum());
  const double done =
      static_cast<double>(progress_->value() - progress_->minimum()) / static_cast<double>(span);
  if (!run_clock_.isValid() || done <= 0.0) return QStringLiteral("%p%");
  const qint64 elapsed = run_clock_.elapsed() / 1000;
  const auto clock = [](qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  };
  QString text = QStringLiteral("%p%   ") + Text(kElapsedText, workbench_.LanguageFlag).arg(clock(elapsed));
  if (done >= 0.02 && done < 1.0) {
    const auto remaining = static_cast<qint64>(static_cast<double>(elapsed) * (1.0 - done) / done + 0.5);
    text += QStringLiteral("   ") + Text(kRemainingText, workbench_.LanguageFlag).arg(clock(remaining));
  }
  return text;
}

OperationRequest COperationDlg::Request() const {
  OperationRequest request;
  request.code = code_;
  request.options = options_;
  const auto ticked = [this](int id) {
    const QCheckBox* box = Box(id);
    return !box->isHidden() && box->isChecked();
  };
  request.areas.code = ticked(kCodeBoxId);
  request.areas.data = ticked(kDataBoxId);
  request.areas.extra = ticked(kExtraBoxId);
  request.areas.config = ticked(kConfigBoxId);
  request.areas.user_id = ticked(kUserIdBoxId);
  request.areas.lock = ticked(kLockBoxId);
  request.areas.calibration = ticked(kCalibrationBoxId);
  request.stop_requested = &stop_requested_;
  return request;
}

void COperationDlg::OnAreaClicked() {
  if (code_ != OperationCode::kProgram || workbench_.ProjectOpen) return;
  const OperationRequest now = Request();
  program_choices_.areas = now.areas;
}

void COperationDlg::StartOperationRun() {
  if (Running() || !ok_->isEnabled() || ok_->isHidden()) return;
  if (code_ == OperationCode::kTest && workbench_.chip.chip_type == 4) {
    // An SRAM test with none of its four tests ticked would pass having
    // tested nothing.
    const SramTestChoice tests = SramChoiceFromAreas(Request().areas);
    if (!tests.data_bus && !tests.address_bus && !tests.increase && !tests.unit) {
      notifier_.ShowMessage(Pick(kNoSramTestChosen, workbench_.LanguageFlag));
      return;
    }
  }
  busy_ = true;
  focus_sink_->setFocus();
  SetButtonsEnabled(false);
  log_->clear();
  progress_->setValue(0);
  {
    std::lock_guard lock(answer_mutex_);
    answer_.reset();
  }
  stop_requested_ = false;
  run_clock_.start();
  const OperationRequest request = Request();
  Q_EMIT WorkerRunning(true);
  const bool started = runner_.Start([this, request] {
    ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench_);
    if (StartOperation(workbench_, channel, request, *reporter_, state_)) {
      RunOperationWorker(workbench_, channel, request, *reporter_, state_);
    }
    // Queued behind the run's last report.
    reporter_->Post([this] { OnWorkerEnd(); });
  });
  if (!started) {
    busy_ = false;
    Q_EMIT WorkerRunning(false);
    SetButtonsEnabled(true);
  }
}

void COperationDlg::OnWorkerEnd() {
  runner_.Join();
  Q_EMIT WorkerRunning(false);
  std::vector<std::function<void()>> requests;
  requests.swap(view_requests_);
  for (const auto& request : requests) request();
  busy_ = false;
  reporter_->StopTimer();
  progress_->setValue(0);
  // The outcome: a stop (or a failure the run posted) in the failure colours,
  // anything else in the success colours.
  const bool failed = state_.StopFlag || ToneOf(status_) == StatusTone::kFailure;
  PaintStatus(status_, failed ? StatusTone::kFailure : StatusTone::kSuccess);
  SetButtonsEnabled(true);
  focus_sink_->setFocus();
  Q_EMIT OperationFinished(state_.StopFlag);
}

void COperationDlg::SetButtonsEnabled(bool enabled) {
  ok_->setEnabled(enabled);
  cancel_->setEnabled(enabled);
}

void COperationDlg::ShowStatus(const QString& text, bool stopped) {
  status_->setText(text);
  PaintStatus(status_, stopped ? StatusTone::kFailure : StatusTone::kNeutral);
}

void COperationDlg::AppendLog(const QString& line) {
  log_->addItem(line);
  log_->scrollToBottom();
}

void COperationDlg::AnswerMismatch(const QString& prompt) {
  MismatchChoice choice = MismatchChoice::kStop;
  if (prompt_) {
    choice = prompt_(prompt);
  } else {
    CMismatchDlg dialog(prompt.toStdString(), workbench_.LanguageFlag, this);
    choice = dialog.Ask();
  }
  {
    std::lock_guard lock(answer_mutex_);
    answer_ = choice;
  }
  answer_ready_.notify_all();
}

void COperationDlg::keyPressEvent(QKeyEvent* event) {
  // Enter and Space start the operation when OK is enabled; every other key
  // is swallowed, so Escape does not close the dialog.
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    if (ok_->isEnabled() && !ok_->isHidden()) StartOperationRun();
  }
  event->accept();
}

void COperationDlg::closeEvent(QCloseEvent* event) {
  // Only Cancel ends the dialog.
  event->ignore();
}

void COperationDlg::reject() {}

// ------------------------------------------------ worker thread

MismatchChoice COperationDlg::AskMismatch(std::string_view prompt) {
  std::unique_lock lock(answer_mutex_);
  if (closing_) return MismatchChoice::kStop;
  answer_.reset();
  reporter_->Post([this, text = Qs(prompt)] { AnswerMismatch(text); });
  answer_ready_.wait(lock, [this] { return answer_.has_value() || closing_; });
  return answer_ ? *answer_ : MismatchChoice::kStop;
}

}  // namespace brenvo::gui
