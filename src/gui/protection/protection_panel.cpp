#include "gui/protection/protection_panel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "core/catalogue/config_kinds.h"
#include "core/config/config_defaults.h"
#include "core/config/protection_values.h"
#include "core/operations/protection_commands.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {
namespace {

constexpr Bilingual kSectorGroupCaption{"扇区保护编程", "Protected Sector Programming"};
constexpr Bilingual kReadConfigCaption{"读取配置", "Read Config"};
constexpr Bilingual kReadCalibrationCaption{"读取RC校准值", "Read RC Cal."};
constexpr Bilingual kWriteCaption{"写入", "Write"};
constexpr Bilingual kClearCaption{"清除保护", "Clear Protect"};
constexpr Bilingual kModeCaption{"模式:", "Mode:"};
constexpr Bilingual kCalibrationCaption{"RC校准字节", "RC calibration bytes"};
constexpr Bilingual kUserIdCaption{"用户ID:", "User ID:"};
constexpr Bilingual kClickCaption{"点击 ->", "Click ->"};
constexpr Bilingual kAddressGroupCaption{"保护寄存器地址", "Protect Register Address"};
constexpr Bilingual kAddressCaption{"保护寄存器地址: 0x", "Protect.Reg.Address: 0x"};
constexpr Bilingual kEnableGroupCaption{"保护寄存器使能", "Prot.Reg.Enable"};
constexpr Bilingual kDisableRadioCaption{"禁用保护寄存器", "PT.Reg.Disable"};
constexpr Bilingual kEnableRadioCaption{"启用保护寄存器", "PT.Reg.Enable"};

// Layout inside the group: the list on top, the buttons along the bottom.
constexpr int kButtonTop = 150, kButtonHeight = 26, kButtonWidth = 96;
constexpr int kListLeft = 72, kListTop = 22, kListWidth = 246, kListHeight = 52;

bool SectorKind(std::uint8_t kind) { return config_kind::IsSectorProtect(kind); }

QString Hex2(std::uint8_t value) {
  return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// Passes the link's read errors on and counts them.
class CountingNotifier final : public Notifier {
 public:
  explicit CountingNotifier(Notifier* inner) : inner_(inner) {}
  void ShowMessage(std::string_view text) override {
    ++shown;
    if (inner_ != nullptr) inner_->ShowMessage(text);
  }
  void Beep() override {
    if (inner_ != nullptr) inner_->Beep();
  }
  int shown = 0;

 private:
  Notifier* inner_;
};

// One exchange of the panel on slot 1. A failure the link has already shown
// ("Read Error Code") is not followed by a second box saying the device is
// not available.
template <class Exchange>
ProtectionResult RunOnSlotOne(Workbench& workbench, Exchange&& exchange) {
  ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench);
  CountingNotifier read_errors(channel.read_errors());
  if (channel.read_errors() != nullptr) channel.ReportReadErrorsTo(&read_errors);
  ProtectionResult result = exchange(channel);
  if (!result.ok && read_errors.shown > 0) result.message.clear();
  return result;
}

}  // namespace

ProtectionPanel::ProtectionPanel(Workbench& workbench, Notifier& notifier, QGroupBox* group, QObject* parent)
    : QObject(parent), workbench_(workbench), notifier_(notifier), group_(group) {
  WithId(group_, kGroupId);
  clear_ = WithId(new QPushButton(group_), kClearId);
  write_ = WithId(new QPushButton(group_), kWriteId);
  read_ = WithId(new QPushButton(group_), kReadId);
  SetFormGeometry(clear_, 8, kButtonTop, kButtonWidth, kButtonHeight);
  SetFormGeometry(write_, 114, kButtonTop, kButtonWidth, kButtonHeight);
  SetFormGeometry(read_, 220, kButtonTop, kButtonWidth, kButtonHeight);
  connect(read_, &QPushButton::clicked, this, &ProtectionPanel::Read);
  connect(write_, &QPushButton::clicked, this, &ProtectionPanel::Write);
  connect(clear_, &QPushButton::clicked, this, &ProtectionPanel::ClearProtection);

  lock_list_ = WithId(new QTableWidget(1, 0, group_), kLockListId);
  SetFormGeometry(lock_list_, kListLeft, kListTop, kListWidth, kListHeight);
  lock_list_->verticalHeader()->hide();
  lock_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  lock_list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lock_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lock_list_->setSelectionMode(QAbstractItemView::NoSelection);
  lock_list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  connect(lock_list_, &QTableWidget::cellClicked, this, &ProtectionPanel::OnCellClicked);

  user_id_label_ = WithId(new QLabel(group_), kUserIdLabelId);
  edit_ = WithId(new QLineEdit(group_), kEditId);
  // The digits are read as hexadecimal; anything else would turn into a
  // meaningless value, so it is not accepted at all.
  edit_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), edit_));
  connect(edit_, &QLineEdit::textEdited, this, &ProtectionPanel::OnEdited);
  Hide();
}

QWidget* ProtectionPanel::Keep(QWidget* runtime, const Bilingual* caption) {
  runtime_.emplace_back(runtime);
  if (caption != nullptr) captions_.push_back({runtime, *caption});
  runtime->show();
  return runtime;
}

void ProtectionPanel::Hide() {
  for (QWidget* w :
       std::initializer_list<QWidget*>{read_, write_, clear_, user_id_label_, edit_, lock_list_}) {
    w->hide();
  }
  // The field may sit in a group box of the previous chip: take it back first.
  if (edit_->parentWidget() != group_) edit_->setParent(group_);
  for (const QPointer<QWidget>& w : runtime_) delete w.data();
  runtime_.clear();
  captions_.clear();
  lock_list_->setColumnCount(0);
  SetFormGeometry(lock_list_, kListLeft, kListTop, kListWidth, kListHeight);
  lock_list_->setStyleSheet(QStringLiteral("color: black;"));
  group_->hide();
}

void ProtectionPanel::Rebuild() {
  Hide();
  const SelectedChip& chip = workbench_.chip;
  const std::uint8_t kind = chip.config_kind;
  const std::int32_t lang = workbench_.LanguageFlag;
  if (SectorKind(kind)) {
    const SectorLayout* layout = FindSectorLayout(chip.param_d);
    const int n = layout != nullptr ? layout->count : 0;
    lock_list_->setColumnCount(n + 1);
    QStringList titles;
    for (int i = 0; i <= n && layout != nullptr; ++i)
      titles << Qs(layout->titles->titles[static_cast<std::size_t>(i)]);
    lock_list_->setHorizontalHeaderLabels(titles);
    lock_list_->setColumnHidden(0, true);  // holds "X" after a read, never shown
    for (int i = 0; i <= n; ++i) {
      auto* cell = new QTableWidgetItem(Qs(kSectorUnlocked));
      cell->setTextAlignment(Qt::AlignCenter);
      lock_list_->setItem(0, i, cell);
    }
    lock_list_->show();
    lock_list_->setEnabled(true);
    FitLockColumns();
    for (QPushButton* b : {read_, write_, clear_}) b->show();
    read_->setEnabled(true);
    write_->setEnabled(true);
    clear_->setEnabled(true);
    if (kind == config_kind::kSectorProtect98401) {
      // The mode row goes under the list, which may have grown a scroll bar.
      const double scale = FormScale(group_->font());
      auto below_list = [&](QWidget* w, int x, int width) {
        QRect r = FormRect(QRect(x, 84, width, 20), scale);
        r.moveTop(std::max(r.top(), lock_list_->geometry().bottom() + 8));
        w->setGeometry(r);
      };
      auto* mode = static_cast<QLabel*>(Keep(new QLabel(Text(kModeCaption, lang), group_), &kModeCaption));
      below_list(mode, 8, 60);
      auto* modes = new QButtonGroup(group_);
      mode_98401_ = WithId(new QRadioButton(QStringLiteral("98401"), group_), kMode98401Id);
      auto* mode_98403 = WithId(new QRadioButton(QStringLiteral("98403/6"), group_), kMode98403Id);
      below_list(mode_98401_, 72, 80);
      below_list(mode_98403, 160, 100);
      modes->addButton(mode_98401_);
      modes->addButton(mode_98403);
      mode_98403->setChecked(true);
      Keep(mode_98401_);
      Keep(mode_98403);
    } else {
      auto* click = static_cast<QLabel*>(Keep(new QLabel(Text(kClickCaption, lang), group_), &kClickCaption));
      SetFormGeometry(click, 8, 38, 60, 20);
    }
    group_->show();
  } else if (kind == config_kind::kProtectRegister) {
    // ApplyConfigSelection has set the register's defaults.
    auto* address_group = WithId(new QGroupBox(Text(kAddressGroupCaption, lang), group_), kAddressGroupId);
    SetFormGeometry(address_group, 8, 20, 180, 70);
    Keep(address_group, &kAddressGroupCaption);
    auto* address = new QLabel(Text(kAddressCaption, lang), address_group);
    Keep(address, &kAddressCaption);
    SetFormGeometry(address, 8, 30, 130, 22);
    edit_->setParent(address_group);
    SetFormGeometry(edit_, 140, 30, 32, 22);
    edit_->setMaxLength(2);
    edit_->setEnabled(true);
    edit_->show();
    auto* enable_group = WithId(new QGroupBox(Text(kEnableGroupCaption, lang), group_), kEnableGroupId);
    SetFormGeometry(enable_group, 194, 20, 124, 76);
    Keep(enable_group, &kEnableGroupCaption);
    auto* radios = new QButtonGroup(enable_group);
    register_disable_ =
        WithId(new QRadioButton(Text(kDisableRadioCaption, lang), enable_group), kRegisterDisableId);
    register_enable_ =
        WithId(new QRadioButton(Text(kEnableRadioCaption, lang), enable_group), kRegisterEnableId);
    SetFormGeometry(register_disable_, 8, 24, 112, 20);
    SetFormGeometry(register_enable_, 8, 48, 112, 20);
    radios->addButton(register_disable_);
    radios->addButton(register_enable_);
    Keep(register_disable_, &kDisableRadioCaption);
    Keep(register_enable_, &kEnableRadioCaption);
    connect(register_disable_, &QRadioButton::clicked, this,
            [this] { SetRegisterEnable(1, kRegisterDisableId); });
    connect(register_enable_, &QRadioButton::clicked, this,
            [this] { SetRegisterEnable(0, kRegisterEnableId); });
    ShowProtectRegister();
    for (QPushButton* b : {read_, write_}) {
      b->show();
      b->setEnabled(true);
    }
    group_->show();
  } else if (kind == config_kind::kAvrFuses) {
    if (AvrCalibrationByteCount(chip.param_d) > 0) {
      SetFormGeometry(read_, 8, kButtonTop, 120, kButtonHeight);
      read_->show();
      read_->setEnabled(true);
      edit_->setParent(group_);
      SetFormGeometry(edit_, 133, kButtonTop, 185, kButtonHeight);
      edit_->setMaxLength(32767);
      edit_->setText(Text(kCalibrationCaption, lang));
      calibration_read_ = false;
      edit_->setEnabled(false);  // shows what was read; nothing to type
      edit_->show();
      group_->show();
    }
  } else if (kind == config_kind::kPic18) {
    SetFormGeometry(user_id_label_, 8, kButtonTop, 70, kButtonHeight);
    user_id_label_->show();
    edit_->setParent(group_);
    SetFormGeometry(edit_, 80, kButtonTop, 160, kButtonHeight);
    edit_->setMaxLength(16);
    edit_->setEnabled(true);
    edit_->setText(Qs(Pic18UserIdText(workbench_.config_block)));
    edit_->show();
    group_->show();
  }
  if (kind != config_kind::kAvrFuses) SetFormGeometry(read_, 220, kButtonTop, kButtonWidth, kButtonHeight);
  Relabel();
}

void ProtectionPanel::FitLockColumns() {
  // Every sector column is at least as wide as its title and as "LOCK", the
  // widest state a cell shows; they share what room is left. When that is
  // more than the list's width the list scrolls sideways instead of eliding,
  // and grows by the scroll bar's height so the row stays visible.
  QHeaderView* header = lock_list_->horizontalHeader();
  const QFontMetrics cell_metrics(lock_list_->font());
  const int cell_margin =
      2 * (lock_list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lock_list_) + 1);
  const int grid = lock_list_->showGrid() ? 1 : 0;
  int widest = 0;
  for (int i = 1; i < lock_list_->columnCount(); ++i) {
    const int cells = std::max(cell_metrics.horizontalAdvance(Qs(kSectorLocked)),
                               cell_metrics.horizontalAdvance(Qs(kSectorUnlocked)));
    widest = std::max({widest, header->sectionSizeHint(i), cells + cell_margin + grid});
  }
  header->setMinimumSectionSize(std::max(widest, 1));
  const int columns = lock_list_->columnCount() - 1;
  QRect list = FormRect(QRect(kListLeft, kListTop, kListWidth, kListHeight), FormScale(lock_list_->font()));
  const int room = list.width() - 2 * lock_list_->frameWidth();
  if (columns > 0 && columns * widest > room)
    list.setHeight(list.height() +
                   lock_list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lock_list_));
  lock_list_->setGeometry(list);
}

void ProtectionPanel::Relabel() {
  const std::int32_t lang = workbench_.LanguageFlag;
  const std::uint8_t kind = workbench_.chip.config_kind;
  group_->setTitle(SectorKind(kind) ? Text(kSectorGroupCaption, lang) : QString());
  read_->setText(Text(kind == config_kind::kAvrFuses ? kReadCalibrationCaption : kReadConfigCaption, lang));
  write_->setText(Text(kWriteCaption, lang));
  clear_->setText(Text(kClearCaption, lang));
  user_id_label_->setText(Text(kUserIdCaption, lang));
  // The controls made for this chip were captioned in the language of the
  // chip change; they follow a switch like the fixed ones.
  for (const auto& [widget, caption] : captions_) {
    if (widget != nullptr) SetCaption(widget, Text(caption, lang));
  }
  // The calibration field shows its caption until a read fills it.
  if (kind == config_kind::kAvrFuses && !calibration_read_) edit_->setText(Text(kCalibrationCaption, lang));
}

void ProtectionPanel::ConfigChanged() {
  if (workbench_.chip.config_kind == config_kind::kPic18)
    edit_->setText(Qs(Pic18UserIdText(workbench_.config_block)));
  if (workbench_.chip.config_kind == config_kind::kProtectRegister) ShowProtectRegister();
}

std::vector<std::string> ProtectionPanel::LockCells() const {
  std::vector<std::string> cells;
  for (int i = 0; i < lock_list_->columnCount(); ++i) {
    const QTableWidgetItem* cell = lock_list_->item(0, i);
    cells.push_back(cell != nullptr ? cell->text().toStdString() : std::string());
  }
  return cells;
}

void ProtectionPanel::ShowSectorStates(const std::vector<std::uint8_t>& states) {
  for (int i = 0; i < lock_list_->columnCount(); ++i) {
    QTableWidgetItem* cell = lock_list_->item(0, i);
    if (cell == nullptr) continue;
    if (i == 0) {
      cell->setText(QStringLiteral("X"));
    } else {
      const auto at = static_cast<std::size_t>(i - 1);
      cell->setText(Qs(at < states.size() && states[at] != 0 ? kSectorLocked : kSectorUnlocked));
    }
  }
}

void ProtectionPanel::ShowProtectRegister() {
  const std::uint8_t enable = workbench_.config_block.bytes[0];
  if (register_disable_ != nullptr) register_disable_->setChecked(enable == 1);
  if (register_enable_ != nullptr) register_enable_->setChecked(enable != 1);
  edit_->setText(Hex2(workbench_.config_block.bytes[1]));
}

void ProtectionPanel::Read() {
  const std::uint8_t kind = workbench_.chip.config_kind;
  ProtectionResult result;
  if (SectorKind(kind)) {
    result = RunOnSlotOne(workbench_,
                          [this](ProgrammerChannel& ch) { return ReadSectorProtection(workbench_, ch); });
    if (result.ok) ShowSectorStates(result.bytes);
  } else if (kind == config_kind::kProtectRegister) {
    result = RunOnSlotOne(workbench_,
                          [this](ProgrammerChannel& ch) { return ReadProtectRegister(workbench_, ch); });
    if (result.ok) ShowProtectRegister();
  } else if (kind == config_kind::kAvrFuses) {
    result = RunOnSlotOne(workbench_,
                          [this](ProgrammerChannel& ch) { return ReadCalibrationBytes(workbench_, ch); });
    if (result.ok) {
      edit_->setText(Qs(CalibrationBytesText(result.bytes)));
      calibration_read_ = true;
    }
  }
  if (!result.message.empty()) notifier_.ShowMessage(result.message);
}

void ProtectionPanel::Write() {
  const std::uint8_t kind = workbench_.chip.config_kind;
  ProtectionResult result;
  if (SectorKind(kind)) {
    const std::uint8_t mask = LockMaskFromCells(LockCells());
    result = RunOnSlotOne(workbench_, [this, mask](ProgrammerChannel& ch) {
      return WriteSectorProtection(workbench_, ch, mask);
    });
    if (result.ok) ShowSectorStates(result.bytes);
  } else if (kind == config_kind::kProtectRegister) {
    result = RunOnSlotOne(workbench_,
                          [this](ProgrammerChannel& ch) { return WriteProtectRegister(workbench_, ch); });
    if (result.ok) ShowProtectRegister();
  }
  if (!result.message.empty()) notifier_.ShowMessage(result.message);
}

void ProtectionPanel::ClearProtection() {
  const std::uint8_t kind = workbench_.chip.config_kind;
  if (!SectorKind(kind)) return;
  clear_->setEnabled(false);
  const std::uint8_t mode = SectorClearMode(kind, mode_98401_ != nullptr && mode_98401_->isChecked());
  const ProtectionResult result = RunOnSlotOne(workbench_, [this, mode](ProgrammerChannel& ch) {
    return ClearSectorProtection(workbench_, ch, mode);
  });
  if (result.ok) ShowSectorStates(result.bytes);
  if (!result.message.empty()) notifier_.ShowMessage(result.message);
  clear_->setEnabled(true);
}

void ProtectionPanel::SetRegisterEnable(std::uint8_t value, int control_id) {
  workbench_.edits.RecordConfig(workbench_.config_block, workbench_.config, control_id);
  workbench_.config_block.bytes[0] = value;
  workbench_.edits.DropIfUnchanged(workbench_);
  Q_EMIT ConfigEdited();
}

void ProtectionPanel::OnEdited(const QString& text) {
  const std::string typed = text.toStdString();
  const std::uint8_t kind = workbench_.chip.config_kind;
  if (kind != config_kind::kProtectRegister && kind != config_kind::kPic18) return;
  // What is typed into the field is one undo step.
  workbench_.edits.RecordConfig(workbench_.config_block, workbench_.config, kEditId, /*merge=*/true);
  if (kind == config_kind::kProtectRegister) {
    ApplyProtectAddressText(typed, workbench_.config_block);
  } else {
    ApplyPic18UserIdText(typed, workbench_.config_block);
  }
  workbench_.edits.DropIfUnchanged(workbench_);
  if (kind == config_kind::kPic18) Q_EMIT UserIdChanged();
  Q_EMIT ConfigEdited();
}

void ProtectionPanel::OnCellClicked(int row, int column) {
  if (row != 0 || column < 1) return;
  QTableWidgetItem* cell = lock_list_->item(0, column);
  if (cell != nullptr) cell->setText(Qs(ToggleLockCell(cell->text().toStdString())));
}

}  // namespace brenvo::gui
