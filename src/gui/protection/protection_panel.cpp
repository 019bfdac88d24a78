#include "gui/protection/protection_panel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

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

bool SectorKind(std::uint8_t kind) { return kind >= 2 && kind <= 4; }

QString Hex2(std::uint8_t value) {
  return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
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
  SetFormGeometry(lock_list_, 72, 22, 246, 52);
  lock_list_->verticalHeader()->hide();
  lock_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

QWidget* ProtectionPanel::Keep(QWidget* runtime) {
  runtime_.emplace_back(runtime);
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
  lock_list_->setColumnCount(0);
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
    for (QPushButton* b : {read_, write_, clear_}) b->show();
    read_->setEnabled(true);
    write_->setEnabled(true);
    clear_->setEnabled(true);
    if (kind == 2) {
      auto* mode = static_cast<QLabel*>(Keep(new QLabel(Text(kModeCaption, lang), group_)));
      SetFormGeometry(mode, 8, 84, 60, 20);
      auto* modes = new QButtonGroup(group_);
      mode_98401_ = WithId(new QRadioButton(QStringLiteral("98401"), group_), kMode98401Id);
      auto* mode_98403 = WithId(new QRadioButton(QStringLiteral("98403/6"), group_), kMode98403Id);
      SetFormGeometry(mode_98401_, 72, 84, 80, 20);
      SetFormGeometry(mode_98403, 160, 84, 100, 20);
      modes->addButton(mode_98401_);
      modes->addButton(mode_98403);
      mode_98403->setChecked(true);
      Keep(mode_98401_);
      Keep(mode_98403);
    } else {
      auto* click = static_cast<QLabel*>(Keep(new QLabel(Text(kClickCaption, lang), group_)));
      SetFormGeometry(click, 8, 38, 60, 20);
    }
    group_->show();
  } else if (kind == 5) {
    // ApplyConfigSelection has set the register's defaults.
    auto* address_group = WithId(new QGroupBox(Text(kAddressGroupCaption, lang), group_), kAddressGroupId);
    SetFormGeometry(address_group, 8, 20, 180, 70);
    Keep(address_group);
    auto* address = new QLabel(Text(kAddressCaption, lang), address_group);
    SetFormGeometry(address, 8, 30, 130, 22);
    edit_->setParent(address_group);
    SetFormGeometry(edit_, 140, 30, 32, 22);
    edit_->setMaxLength(2);
    edit_->setEnabled(true);
    edit_->show();
    auto* enable_group = WithId(new QGroupBox(Text(kEnableGroupCaption, lang), group_), kEnableGroupId);
    SetFormGeometry(enable_group, 194, 20, 124, 76);
    Keep(enable_group);
    auto* radios = new QButtonGroup(enable_group);
    register_disable_ =
        WithId(new QRadioButton(Text(kDisableRadioCaption, lang), enable_group), kRegisterDisableId);
    register_enable_ =
        WithId(new QRadioButton(Text(kEnableRadioCaption, lang), enable_group), kRegisterEnableId);
    SetFormGeometry(register_disable_, 8, 24, 112, 20);
    SetFormGeometry(register_enable_, 8, 48, 112, 20);
    radios->addButton(register_disable_);
    radios->addButton(register_enable_);
    connect(register_disable_, &QRadioButton::clicked, this,
            [this] { workbench_.config_block.bytes[0] = 1; });
    connect(register_enable_, &QRadioButton::clicked, this, [this] { workbench_.config_block.bytes[0] = 0; });
    ShowProtectRegister();
    for (QPushButton* b : {read_, write_}) {
      b->show();
      b->setEnabled(true);
    }
    group_->show();
  } else if (kind == 129) {
    if (AvrCalibrationByteCount(chip.param_d) > 0) {
      SetFormGeometry(read_, 8, kButtonTop, 120, kButtonHeight);
      read_->show();
      read_->setEnabled(true);
      edit_->setParent(group_);
      SetFormGeometry(edit_, 133, kButtonTop, 185, kButtonHeight);
      edit_->setMaxLength(32767);
      edit_->setText(Text(kCalibrationCaption, lang));
      edit_->setEnabled(false);  // shows what was read; nothing to type
      edit_->show();
      group_->show();
    }
  } else if (kind == 130) {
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
  if (kind != 129) SetFormGeometry(read_, 220, kButtonTop, kButtonWidth, kButtonHeight);
  Relabel();
}

void ProtectionPanel::Relabel() {
  const std::int32_t lang = workbench_.LanguageFlag;
  const std::uint8_t kind = workbench_.chip.config_kind;
  group_->setTitle(SectorKind(kind) ? Text(kSectorGroupCaption, lang) : QString());
  read_->setText(Text(kind == 129 ? kReadCalibrationCaption : kReadConfigCaption, lang));
  write_->setText(Text(kWriteCaption, lang));
  clear_->setText(Text(kClearCaption, lang));
  user_id_label_->setText(Text(kUserIdCaption, lang));
}

void ProtectionPanel::ConfigChanged() {
  if (workbench_.chip.config_kind == 130) edit_->setText(Qs(Pic18UserIdText(workbench_.config_block)));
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
  ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench_);
  const std::uint8_t kind = workbench_.chip.config_kind;
  ProtectionResult result;
  if (SectorKind(kind)) {
    result = ReadSectorProtection(workbench_, channel);
    if (result.ok) ShowSectorStates(result.bytes);
  } else if (kind == 5) {
    result = ReadProtectRegister(workbench_, channel);
    if (result.ok) ShowProtectRegister();
  } else if (kind == 129) {
    result = ReadCalibrationBytes(workbench_, channel);
    if (result.ok) edit_->setText(Qs(CalibrationBytesText(result.bytes)));
  }
  if (!result.message.empty()) notifier_.ShowMessage(result.message);
}

void ProtectionPanel::Write() {
  ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench_);
  const std::uint8_t kind = workbench_.chip.config_kind;
  ProtectionResult result;
  if (SectorKind(kind)) {
    result = WriteSectorProtection(workbench_, channel, LockMaskFromCells(LockCells()));
    if (result.ok) ShowSectorStates(result.bytes);
  } else if (kind == 5) {
    result = WriteProtectRegister(workbench_, channel);
    if (result.ok) ShowProtectRegister();
  }
  if (!result.message.empty()) notifier_.ShowMessage(result.message);
}

void ProtectionPanel::ClearProtection() {
  const std::uint8_t kind = workbench_.chip.config_kind;
  if (!SectorKind(kind)) return;
  clear_->setEnabled(false);
  ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench_);
  const ProtectionResult result = ClearSectorProtection(
      workbench_, channel, SectorClearMode(kind, mode_98401_ != nullptr && mode_98401_->isChecked()));
  if (result.ok) ShowSectorStates(result.bytes);
  if (!result.message.empty()) notifier_.ShowMessage(result.message);
  clear_->setEnabled(true);
}

void ProtectionPanel::OnEdited(const QString& text) {
  const std::string typed = text.toStdString();
  if (workbench_.chip.config_kind == 5) {
    ApplyProtectAddressText(typed, workbench_.config_block);
  } else if (workbench_.chip.config_kind == 130) {
    ApplyPic18UserIdText(typed, workbench_.config_block);
    Q_EMIT UserIdChanged();
  }
}

void ProtectionPanel::OnCellClicked(int row, int column) {
  if (row != 0 || column < 1) return;
  QTableWidgetItem* cell = lock_list_->item(0, column);
  if (cell != nullptr) cell->setText(Qs(ToggleLockCell(cell->text().toStdString())));
}

}  // namespace brenvo::gui
