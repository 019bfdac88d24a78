/*
 * Runs up to four programming jobs side by side from one modal window. A button or key reaches
 * StartSlot, which takes a snapshot of the ticked areas and hands it to that slot's runner; the
 * worker's reports return through the slot's reporter, and a last posted call brings OnSlotEnd
 * back to the user-interface thread. A disabled start button is the sign that a slot is busy, and
 * closing is refused while one is. The slots share the program count, the serial library and
 * SerialLock, and the destructor joins the runners before it drops the library.
 */
#include "gui/multiprog/multiprog_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/catalogue/chip_selection.h"
#include "core/projects/project_commands.h"
#include "core/projects/protected_project.h"
#include "gui/operations/area_captions.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr Bilingual kTitle{"多机量产烧录", "Multi-programming"};
constexpr Bilingual kHubText{"请使用带独立电源的USB集线器连接多台编程器",
                             "Use a USB hub with its own power supply for several programmers"};
constexpr Bilingual kOptionGroup{"编程选项", "Programming Option"};
// The letters in these captions have to follow the order of kKeys, which decides the slot a key
// starts.
constexpr Bilingual kStartTexts[kSlotCount] = {{"编程 [ Z ]", "Program [ Z ]"},
                                               {"编程 [ X ]", "Program [ X ]"},
                                               {"编程 [ C ]", "Program [ C ]"},
                                               {"编程 [ V ]", "Program [ V ]"}};
constexpr Bilingual kDeviceLabels[kSlotCount] = {
    {"设备 1", "Device 1"}, {"设备 2", "Device 2"}, {"设备 3", "Device 3"}, {"设备 4", "Device 4"}};
// A format string: %s takes the chip's name in either language.
constexpr Bilingual kInfoChip{"芯片：%s", "IC: %s"};
constexpr Bilingual kInfoIcsp{"接口：ICSP", "Interface: ICSP"};
constexpr Bilingual kInfoAdapter{"适配器：", "Adapter: "};
constexpr Bilingual kInfoNoAdapter{"适配器：无", "Adapter: None"};
constexpr Bilingual kCannotStop{"正在编程，不能停止！", "Now is Programming,can not be stopped!"};

// Geometry: the option group and counter on top, then one column per slot.
constexpr int kWidth = 640;
constexpr int kHeight = 520;
constexpr int kColumn = 155;

// Keeps what the project save wanted to tell the user until SerialLock is let go.
class HeldMessages final : public Notifier {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void Beep() override { beep = true; }
  std::vector<std::string> messages;
  bool beep = false;
};

}  // namespace

// ---------------------------------------------------------------- CMultiProgDlg

CMultiProgDlg::CMultiProgDlg(Workbench& workbench, MultiProgramShared& shared, Notifier& notifier,
                             const OperationOptions& options, QWidget* parent)
    : QDialog(parent), workbench_(workbench), shared_(shared), notifier_(notifier), options_(options) {
  setProperty(kControlIdProperty, kDialogId);
  SetFormFixedSize(this, kWidth, kHeight);
  // Controls and reporters are built before the texts and area rules, which write into them.
  BuildControls();
  // Every slot programs its own copy of the buffers as they are now; the
  // dialog is modal, so the buffers cannot change while it is open.
  for (int k = 1; k <= kSlotCount; ++k) {
    // Slots are numbered from 1 but stored from 0, so slot 1 is slots_[0].
    auto slot = std::make_unique<ProgramSlot>(workbench_, shared_, k);
    slot->TakeCopies();
    slots_[static_cast<std::size_t>(k - 1)] = std::move(slot);
  }
  // A user library is loaded afresh by the first slot that numbers a chip.
  workbench_.serials.library.reset();
  ApplyTexts();
  ApplyAreaRules();
  ShowCount();
  focus_sink_->setFocus();
}

// The stop flag is raised before the first join, so all running slots can wind down together
// instead of one after another. The library is reset only after the joins, when no worker of this
// dialog can still be using it.
CMultiProgDlg::~CMultiProgDlg() {
  stop_requested_ = true;
  for (OperationRunner& runner : runners_) runner.Join();
  std::lock_guard lock(shared_.SerialLock);
  workbench_.serials.library.reset();
}

void CMultiProgDlg::BuildControls() {
  option_group_ = WithId(new QGroupBox(this), kOptionGroupId);
  SetFormGeometry(option_group_, 10, 10, 400, 110);
  for (std::size_t i = 0; i < kAreaBoxIds.size(); ++i) {
    area_boxes_[i] = WithId(new QCheckBox(option_group_), kAreaBoxIds[i]);
  }
  info_ = WithId(new QLabel(this), kInfoId);
  SetFormGeometry(info_, 10, 125, 620, 20);
  counter_ = WithId(new QLabel(this), kCounterId);
  SetFormGeometry(counter_, 420, 15, 210, 60);
  counter_->setAlignment(Qt::AlignCenter);
  counter_->setAutoFillBackground(true);
  QFont font("Arial");
  font.setPointSize(24);
  font.setBold(true);
  counter_->setFont(font);
  QPalette palette = counter_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgb(kCounterText));
  palette.setColor(QPalette::Window, QColor::fromRgb(kCounterBackground));
  counter_->setPalette(palette);
  hub_text_ = WithId(new QLabel(this), kHubTextId);
  SetFormGeometry(hub_text_, 420, 80, 210, 40);
  hub_text_->setWordWrap(true);
  focus_sink_ = WithId(new QRadioButton(this), kFocusSinkId);
  SetFormGeometry(focus_sink_, 0, 0, 1, 1);
  focus_sink_->hide();
  focus_sink_->setFocusPolicy(Qt::StrongFocus);

  for (int k = 0; k < kSlotCount; ++k) {
    // Columns start at 10, 165, 320 and 475. Each control is 145 wide, so the last column ends at
    // 620 inside the 640 of the form.
    const int x = 10 + k * kColumn;
    labels_[k] = WithId(new QLabel(this), kLabelIds[k]);
    SetFormGeometry(labels_[k], x, 150, kColumn - 10, 20);
    buttons_[k] = WithId(new QPushButton(this), kStartIds[k]);
    SetFormGeometry(buttons_[k], x, 172, kColumn - 10, 28);
    // A button that took the focus on a click could be pressed again with the space bar. Without
    // focus it leaves the keys to the dialog's own handler.
    buttons_[k]->setFocusPolicy(Qt::NoFocus);
    progress_[k] = WithId(new QProgressBar(this), kProgressIds[k]);
    SetFormGeometry(progress_[k], x, 205, kColumn - 10, 16);
    progress_[k]->setTextVisible(false);
    progress_[k]->setValue(0);
    lists_[k] = WithId(new QListWidget(this), kListIds[k]);
    SetFormGeometry(lists_[k], x, 226, kColumn - 10, kHeight - 236);
    // A focused list would use letter keys to search its items, and the start keys would not reach
    // the dialog.
    lists_[k]->setFocusPolicy(Qt::NoFocus);
    // The column is narrow: long lines wrap instead of hiding their end.
    lists_[k]->setWordWrap(true);
    lists_[k]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hooks run long after this loop pass, so they capture the list pointer by value.
    QListWidget* list = lists_[k];
    CQueuedReporter::Hooks hooks;
    hooks.log = [list](const QString& line) {
      list->addItem(line);
      list->scrollToBottom();
    };
    // Status lines join the log, and the stopped flag is not used. The log hook is copied here,
    // before the whole set is moved into the reporter.
    hooks.status = [log = hooks.log](const QString& text, bool) { log(text); };
    hooks.clear_log = [list] { list->clear(); };
    hooks.message = [this](const QString& text) { notifier_.ShowMessage(text.toStdString()); };
    hooks.beep = [this] { notifier_.Beep(); };
    hooks.refresh_buffer_view = [this] { Q_EMIT RefreshBufferViewRequested(); };
    hooks.save_project_serial = [this] { SaveProjectSerialLocked(); };
    // Long waits keep the bar moving round and round.
    reporters_[k] =
        new CQueuedReporter(progress_[k], std::move(hooks), this, CQueuedReporter::TimedStep::kCycle);
    // k is captured by value, so each button keeps its own slot number after the loop has moved
    // on.
    connect(buttons_[k], &QPushButton::clicked, this, [this, k] { StartSlot(k + 1); });
  }
}

void CMultiProgDlg::ApplyTexts() {
  const std::int32_t lang = workbench_.LanguageFlag;
  setWindowTitle(Text(kTitle, lang));
  hub_text_->setText(Text(kHubText, lang));
  option_group_->setTitle(Text(kOptionGroup, lang));
  for (int k = 0; k < kSlotCount; ++k) {
    buttons_[k]->setText(Text(kStartTexts[k], lang));
    labels_[k]->setText(Text(kDeviceLabels[k], lang));
  }
  const SelectedChip& chip = workbench_.chip;
  // The name is copied into a std::string because %s needs a terminated string.
  std::string info = Format(Pick(kInfoChip, lang), std::string(chip.Name()).c_str()) + "       ";
  // The top bit of InterfaceByte decides first, so 0x80 shows ICSP even when the chip has a
  // package value. Otherwise the low byte of the package tells whether an adapter is named: 0x1200
  // has a zero low byte and gives "None".
  if ((workbench_.InterfaceByte & 0x80) != 0) {
    info += Pick(kInfoIcsp, lang);
  } else if ((chip.package & 0xFF) != 0) {
    info += std::string(Pick(kInfoAdapter, lang)) + std::string(AdapterNames(chip.package));
  } else {
    info += Pick(kInfoNoAdapter, lang);
  }
  info_->setText(Qs(info));
}

void CMultiProgDlg::ApplyAreaRules() {
  const SelectedChip& chip = workbench_.chip;
  // The same choices decide which boxes appear and which start ticked. The order of shown[] has to
  // match kAreaBoxIds, because both are read with one index.
  const AreaChoices offered = DefaultAreas(OperationCode::kProgram, chip);
  const bool shown[] = {offered.code,    offered.data, offered.extra,      offered.config,
                        offered.user_id, offered.lock, offered.calibration};
  // With a protected project open the boxes can be seen but not changed; their ticks still count
  // in Request().
  const bool locked = ProtectedProjectOpen(workbench_);
  // Offered boxes in up to two columns; the calibration box has the long
  // caption and takes the whole last row.
  int index = 0;
  for (std::size_t i = 0; i < area_boxes_.size(); ++i) {
    QCheckBox* box = area_boxes_[i];
    box->setText(AreaBoxCaption(kAreaBoxIds[i], chip, workbench_.LanguageFlag));
    box->setVisible(shown[i]);
    box->setChecked(shown[i]);
    box->setEnabled(!locked);
    box->setFocusPolicy(Qt::NoFocus);
    if (!shown[i]) continue;
    if (kAreaBoxIds[i] == area_box::kCalibration) {
      SetFormGeometry(box, 12, 22 + 3 * 20, 380, 20);
    } else {
      // Three rows to a column: index 4 falls in column 1, row 1, at x 202 and y 42. Hidden boxes
      // do not advance the index, so no gaps are left.
      SetFormGeometry(box, 12 + (index / 3) * 190, 22 + (index % 3) * 20, 185, 20);
      ++index;
    }
  }
}

// Builds the request by value on the user-interface thread, so a box ticked later affects only
// slots started afterwards. The stop flag is the exception: it is passed as a pointer to the
// member that all slots share.
OperationRequest CMultiProgDlg::Request() const {
  OperationRequest request;
  request.code = OperationCode::kProgram;
  request.options = options_;
  const auto ticked = [this](std::size_t i) {
    // isHidden() tells whether the box itself was hidden. isVisible() would also be false for an
    // offered box while the dialog is not on screen.
    return !area_boxes_[i]->isHidden() && area_boxes_[i]->isChecked();
  };
  // These indexes follow the order of kAreaBoxIds, so a change there has to be repeated here.
  request.areas.code = ticked(0);
  request.areas.data = ticked(1);
  request.areas.extra = ticked(2);
  request.areas.config = ticked(3);
  request.areas.user_id = ticked(4);
  request.areas.lock = ticked(5);
  request.areas.calibration = ticked(6);
  request.stop_requested = &stop_requested_;
  return request;
}

// Counts a slot as busy from StartSlot until OnSlotEnd has run, which includes the time when the
// worker is done but its last call is still queued.
bool CMultiProgDlg::Busy() const {
  return std::any_of(buttons_.begin(), buttons_.end(), [](const QPushButton* b) { return !b->isEnabled(); });
}

void CMultiProgDlg::StartSlot(int slot) {
  if (slot < 1 || slot > kSlotCount) return;
  const auto i = static_cast<std::size_t>(slot - 1);
  // Keys arrive here without passing through the button, so the disabled state has to be tested
  // explicitly.
  if (!buttons_[i]->isEnabled() || runners_[i].Running()) return;
  SetFailedLook(slot, false);
  buttons_[i]->setEnabled(false);
  lists_[i]->clear();
  progress_[i]->setValue(0);
  focus_sink_->setFocus();
  const OperationRequest request = Request();
  ProgramSlot* program = slots_[i].get();
  CQueuedReporter* reporter = reporters_[i];
  // The end call is posted after the run returns, behind the reports the run has queued. The
  // request is copied into the closure because the local one is gone when this method returns.
  const bool started = runners_[i].Start([this, program, reporter, request, slot] {
    program->StartAndRun(request, *reporter);
    reporter->Post([this, slot] { OnSlotEnd(slot); });
  });
  // If no worker started, no end call will come, so the button has to be given back here.
  if (!started) buttons_[i]->setEnabled(true);
}

void CMultiProgDlg::OnSlotEnd(int slot) {
  const auto i = static_cast<std::size_t>(slot - 1);
  // Joined first, so the result is read only after the worker has finished.
  runners_[i].Join();
  reporters_[i]->StopTimer();
  progress_[i]->setValue(0);
  const bool failed = slots_[i]->failed();
  SetFailedLook(slot, failed);
  ShowCount();
  // The button comes back before the signal, so a receiver of SlotFinished may start the slot
  // again at once.
  buttons_[i]->setEnabled(true);
  Q_EMIT SlotFinished(slot, failed);
}

// Collects messages while the lock is held and shows them after the inner block has released it. A
// notifier that waits for the user would otherwise hold up any worker that needs SerialLock.
void CMultiProgDlg::SaveProjectSerialLocked() {
  HeldMessages held;
  {
    std::lock_guard lock(shared_.SerialLock);
    RewriteProjectSerialSettings(workbench_, held);
  }
  if (held.beep) notifier_.Beep();
  for (const std::string& message : held.messages) notifier_.ShowMessage(message);
}

// The count lives in the shared state, not in the dialog, so a newly opened window continues from
// the earlier total.
void CMultiProgDlg::ShowCount() { counter_->setText(QString::number(shared_.ProgramCount.load())); }

// The colour applies to the whole list, not to single lines. Clearing the look restores the
// application's own text colour for lists.
void CMultiProgDlg::SetFailedLook(int slot, bool failed) {
  QListWidget* list = lists_[static_cast<std::size_t>(slot - 1)];
  QPalette palette = list->palette();
  palette.setColor(QPalette::Text,
                   failed ? QColor::fromRgb(kFailedText) : QApplication::palette(list).color(QPalette::Text));
  list->setPalette(palette);
}

void CMultiProgDlg::keyPressEvent(QKeyEvent* event) {
  // Upper-casing lets "z" and "Z" both start slot 1. Keys without text, such as the arrows, match
  // no slot.
  const QString text = event->text().toUpper();
  for (int k = 0; k < kSlotCount; ++k) {
    if (text == QChar(kKeys[k])) {
      StartSlot(k + 1);
      break;
    }
  }
  // Every other key is swallowed: Escape and Enter do not close the dialog.
  event->accept();
}

// Returns true when closing must not go on, after telling the user why.
bool CMultiProgDlg::RefuseClose() {
  if (!Busy()) return false;
  notifier_.ShowMessage(Pick(kCannotStop, workbench_.LanguageFlag));
  return true;
}

void CMultiProgDlg::reject() {
  if (RefuseClose()) return;
  QDialog::reject();
}

}  // namespace brenvo::gui
