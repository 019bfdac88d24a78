#include "gui/shell/tavolo_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "core/buffers/buffer_texts.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/chip_selection.h"
#include "core/config/config_model.h"
#include "core/link/identity.h"
#include "core/link/protocol.h"
#include "core/operations/chip_id.h"
#include "core/operations/chip_operations.h"
#include "core/projects/project_commands.h"
#include "core/projects/protected_project.h"
#include "core/serials/serial_settings.h"
#include "core/shell/command_ids.h"
#include "core/shell/view_rules.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/catalogue/chip_select_dlg.h"
#include "gui/config/config_editor.h"
#include "gui/config/summary_pane.h"
#include "gui/editing/buffer_edit_commands.h"
#include "gui/files/file_commands.h"
#include "gui/projects/project_commands.h"
#include "gui/protection/protection_panel.h"
#include "gui/protection/voltage_options_box.h"
#include "gui/serials/serial_number_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/document_guard.h"
#include "gui/shell/view_ids.h"

namespace brenvo::gui {

using namespace view_ids;

namespace {

constexpr CaptionRow kCaptions[] = {
    {kChipGroup, "芯片选择", "Chip Select"},
    {kInfoGroup, "芯片信息", "Chip Information"},
    {kTypeLabel, "类型:", "Type:"},
    {kCapacityLabel, "容量:", "Capacity:"},
    {kChecksumLabel, "校验和:", "Checksum:"},
    {kTimeLabel, "工程时间:", "Project time:"},
    {kChipIdLabel, "芯片ID:", "Chip ID:"},
    {kInterfaceGroup, "编程接口", "Programming Interface"},
    {kZif, "40脚ZIF锁紧座", "40-pin ZIF socket"},
    {kIcsp, "ICSP在线编程口", "ICSP port"},
    {kIcspVcc, "ICSP向目标板供电(VCC)", "ICSP supplies VCC to target"},
    {kAreaGroup, "缓冲区", "Buffer"},
    {kCodeRadio, "代码区", "Code"},
    {kDataRadio, "数据区", "Data"},
    {kConfigRadio, "配置区", "Config"},
    {kConfigFrame, "配置编辑", "Configuration"},
    {kOptionsGroup, "编程选项", "Programming Options"},
    {kErase, "编程前擦除", "Erase before programming"},
    {kVerify, "编程后校验", "Verify after programming"},
    {kSkipFF, "跳过 0xFF", "Skip 0xFF"},
    {kBlankCheck, "编程前查空", "Blank check before programming"},
    {kCheckId, "编程前检查芯片ID", "Check chip ID first"},
    {kSerial, "序列号自动递增", "Auto serial number"},
    {kRangeLabel, "编程范围:", "Range:"},
    {kRangeAll, "全部", "All"},
    {kRangePart, "部分", "Part"},
    {kConfigPanel, "芯片配置", "Chip Configuration"},
    {kUnprotectFirst, "编程前解除写保护", "Remove write protection first"},
    {kProtectAfter, "编程后加写保护", "Write-protect after programming"},
    {kProtectedNotice, "受保护的工程：部分功能已禁用", "Protected project: some functions are disabled"},
};

constexpr Bilingual kIcspNotice{
    "请使用 ICSP 接口连接目标板；\n编程器经 ICSP 最多供电 120 mA；\n请取下 ZIF "
    "锁紧座上的芯片；\n并检查接线是否正确。",
    "Use the ICSP connector to reach the target board.\nThe programmer supplies at most 120 mA through "
    "ICSP.\nRemove any chip from the ZIF socket.\nCheck the wiring before you go on."};
constexpr Bilingual kSetSerialFirst{
    "请先设置序列号：<主菜单>--<器件操作>--<自动序列号设置>",
    "Set up the serial numbers for this chip first: <main menu>--<Device>--<Serial Number Settings>"};
constexpr Bilingual kRecentTitle{" \t--最近 10 个--", " \t--Recent 10 --"};

// The range edits keep hexadecimal digits only, raised to upper case, both
// when typed and when pasted.
class HexRangeValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    QString kept;
    for (QChar c : input) {
      const auto filtered = FilterHexKey(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\0');
      if (!filtered) return Invalid;
      kept += QChar(*filtered);
    }
    input = kept;
    return Acceptable;
  }
};

template <class W>
W* Place(W* widget, int id, int x, int y, int w, int h) {
  WithId(widget, id);
  SetFormGeometry(widget, x, y, w, h);
  return widget;
}

}  // namespace

CTavoloView::CTavoloView(Workbench& workbench, const Catalogue* catalogue, Notifier& notifier,
                         std::filesystem::path app_dir, QWidget* parent)
    : QWidget(parent),
      workbench_(workbench),
      catalogue_(catalogue),
      notifier_(notifier),
      app_dir_(std::move(app_dir)) {
  EnsureResources();
  WithId(static_cast<QWidget*>(this), kFormId);
  file_commands_ = new CFileCommands(workbench_, notifier_, this);
  BuildControls();
  edit_commands_ = new CBufferEditCommands(workbench_, notifier_, this);
  connect(edit_commands_, &CBufferEditCommands::CurrentAddressChanged, this,
          &CTavoloView::CurrentAddressChanged);
  connect(edit_commands_, &CBufferEditCommands::BlockSelectionChanged, this,
          &CTavoloView::CommandStateChanged);
  project_commands_ = new CProjectCommands(workbench_, notifier_, this);
  ConnectDocument();
  Relabel();
}

void CTavoloView::BuildControls() {
  // The form's size is the smallest; a larger window gives the list more
  // rows. A larger font makes the whole form larger with it.
  form_scale_ = FormScale(font());
  setMinimumSize(FormSize());
  resize(FormSize());

  // Chip panel.
  auto* chip_group = Place(new QGroupBox(this), kChipGroup, 8, 4, 284, 62);
  chip_button_ = Place(new QPushButton(chip_group), kChipButton, 8, 22, 226, 32);
  recent_button_ = Place(new QPushButton(chip_group), kRecentButton, 240, 22, 36, 32);
  recent_button_->setIcon(QIcon(QStringLiteral(":/icons/recent_arrow.svg")));
  connect(chip_button_, &QPushButton::clicked, this, &CTavoloView::SelectChipFromDialog);
  connect(recent_button_, &QPushButton::clicked, this, [this] {
    QMenu* menu = BuildRecentMenu();
    // Right-aligned at the main window's left edge + 220, 125 below its top.
    const QRect frame = window()->geometry();
    const QPoint at(frame.left() + 220 - menu->sizeHint().width(), frame.top() + 125);
    menu->popup(at);
  });

  auto* info = Place(new QGroupBox(this), kInfoGroup, 8, 70, 284, 150);
  const int label_w = 90;
  int y = 22;
  auto info_row = [&](int label_id, int text_id) {
    Place(new QLabel(info), label_id, 8, y, label_w, 20);
    auto* text = Place(new QLabel(info), text_id, 8 + label_w, y, 284 - label_w - 16, 20);
    y += 24;
    return text;
  };
  type_text_ = info_row(kTypeLabel, kTypeText);
  capacity_text_ = info_row(kCapacityLabel, kCapacityText);
  checksum_text_ = info_row(kChecksumLabel, kChecksumText);
  info_row(kTimeLabel, kTimeText);
  chip_id_text_ = info_row(kChipIdLabel, kChipIdText);
  chip_id_label_ = qobject_cast<QLabel*>(FindControl(info, kChipIdLabel));
  chip_id_text_->hide();

  auto* picture = Place(new QLabel(this), kPicture, 8, 224, 284, 64);
  picture->setAlignment(Qt::AlignCenter);
  picture->setPixmap(QIcon(QStringLiteral(":/icons/chip_picture.svg")).pixmap(56, 56));
  picture->setCursor(Qt::WhatsThisCursor);
  picture->installEventFilter(this);
  picture_ = picture;

  // Programming interface.
  auto* iface = Place(new QGroupBox(this), kInterfaceGroup, 8, 292, 284, 76);
  zif_ = Place(new QRadioButton(iface), kZif, 8, 22, 130, 22);
  icsp_ = Place(new QRadioButton(iface), kIcsp, 144, 22, 134, 22);
  icsp_vcc_ = Place(new QCheckBox(iface), kIcspVcc, 8, 48, 270, 22);
  connect(zif_, &QRadioButton::clicked, this, [this] { OnInterfaceChosen(0); });
  connect(icsp_, &QRadioButton::clicked, this, [this] { OnInterfaceChosen(1); });
  connect(icsp_vcc_, &QCheckBox::clicked, this, [this] { OnInterfaceChosen(2); });

  // Options.
  auto* options = Place(new QGroupBox(this), kOptionsGroup, 8, 372, 284, 150);
  erase_ = Place(new QCheckBox(options), kErase, 8, 22, 270, 20);
  verify_ = Place(new QCheckBox(options), kVerify, 8, 42, 270, 20);
  skip_ff_ = Place(new QCheckBox(options), kSkipFF, 8, 62, 270, 20);
  blank_check_ = Place(new QCheckBox(options), kBlankCheck, 8, 82, 270, 20);
  check_id_ = Place(new QCheckBox(options), kCheckId, 8, 102, 270, 20);
  serial_ = Place(new QCheckBox(options), kSerial, 8, 122, 270, 20);
  connect(serial_, &QCheckBox::clicked, this, [this](bool ticked) {
    if (ticked && !SerialSettingsMatch(workbench_.settings.serial, workbench_.settings.selected_mfc,
                                       workbench_.settings.selected_chip)) {
      serial_->setChecked(false);
      notifier_.ShowMessage(Pick(kSetSerialFirst, Language()));
    }
  });

  // Range.
  Place(new QLabel(this), kRangeLabel, 8, 530, 70, 22);
  range_all_ = Place(new QRadioButton(this), kRangeAll, 80, 530, 70, 22);
  range_part_ = Place(new QRadioButton(this), kRangePart, 160, 530, 70, 22);
  range_start_ = Place(new QLineEdit(this), kRangeStart, 8, 558, 138, 24);
  range_end_ = Place(new QLineEdit(this), kRangeEnd, 154, 558, 138, 24);
  range_start_->setMaxLength(9);
  range_end_->setMaxLength(8);
  range_start_->setValidator(new HexRangeValidator(range_start_));
  range_end_->setValidator(new HexRangeValidator(range_end_));
  auto* range_group = new QButtonGroup(this);
  range_group->addButton(range_all_);
  range_group->addButton(range_part_);
  connect(range_all_, &QRadioButton::clicked, this, [this] { OnRangeAll(true); });
  connect(range_part_, &QRadioButton::clicked, this, [this] { OnRangeAll(false); });
  connect(range_start_, &QLineEdit::textEdited, this, &CTavoloView::OnStartEdited);
  connect(range_end_, &QLineEdit::textEdited, this, &CTavoloView::OnEndEdited);
  connect(range_end_, &QLineEdit::editingFinished, this, &CTavoloView::OnEndFinished);

  // Buffer select and list.
  area_group_ = Place(new QGroupBox(this), kAreaGroup, 300, 4, 740, 48);
  auto* area_buttons = new QButtonGroup(this);
  const int area_ids[4] = {kCodeRadio, kDataRadio, kConfigRadio, kExtraRadio};
  for (int area = 0; area < 4; ++area) {
    area_radio_[area] = Place(new QRadioButton(area_group_), area_ids[area], 0, 20, 90, 22);
    area_buttons->addButton(area_radio_[area], area);
  }
  connect(area_buttons, &QButtonGroup::idClicked, this, &CTavoloView::SwitchArea);

  list_ = Place(new CHexListCtrl(this), kList, 300, 58, 715, 303);
  scroll_ = Place(new QScrollBar(Qt::Vertical, this), kScroll, 1016, 58, 18, 303);
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    if (static_cast<std::uint32_t>(value) != top_row_) SetTopRow(static_cast<std::uint32_t>(value));
  });
  connect(list_, &CHexListCtrl::WheelRows, this, &CTavoloView::ScrollBufferRows);
  // The hex editor's side: its row scrolls, the cursor's address, the sum of
  // each typed cell, the refresh after a paste and its menu's commands.
  list_->Attach(workbench_, notifier_);
  connect(list_, &CHexListCtrl::ScrollRows, this, &CTavoloView::ScrollBufferRows);
  connect(list_, &CHexListCtrl::CurrentAddressChanged, this, &CTavoloView::CurrentAddressChanged);
  connect(list_, &CHexListCtrl::BufferSumChanged, this, [this] {
    checksum_text_->setText(Qs(ChecksumText(workbench_.buffers.BufferSum)));
    if (document_ != nullptr) document_->Touched();
  });
  connect(list_, &CHexListCtrl::BufferCommandRequested, this, &CTavoloView::BufferCommand);
  connect(list_, &CHexListCtrl::CommandTriggered, this, &CTavoloView::OnCommand);
  connect(list_, &CHexListCtrl::BlockSelectionChanged, this, &CTavoloView::CommandStateChanged);
  config_frame_ = Place(new QGroupBox(this), kConfigFrame, 300, 58, 734, 303);
  config_frame_->hide();

  // Configuration panel: the family editors fill it.
  auto* config = Place(new QGroupBox(this), kConfigPanel, 300, 368, 400, 186);
  unprotect_first_ = Place(new QCheckBox(config), kUnprotectFirst, 8, 22, 250, 20);
  protect_after_ = Place(new QCheckBox(config), kProtectAfter, 8, 44, 250, 20);
  summary_panes_ = new CSummaryPanes(config);
  summary_panes_->setGeometry(FormRect(QRect(8, 70, 384, 110)));
  voltage_options_ = new CVoltageOptions(workbench_, config, this);
  connect(voltage_options_, &CVoltageOptions::FocusToView, this, qOverload<>(&QWidget::setFocus));

  // Protection panel: sector locks, protect register, calibration, user ID.
  auto* protection = Place(new QGroupBox(this), kProtectionGroup, 708, 368, 326, 186);
  protection_panel_ = new ProtectionPanel(workbench_, notifier_, protection, this);
  connect(protection_panel_, &ProtectionPanel::UserIdChanged, this, &CTavoloView::UserIdChanged);
  connect(protection_panel_, &ProtectionPanel::ConfigEdited, this, [this] {
    if (document_ != nullptr) document_->Touched();
  });

  protected_notice_ = Place(new QLabel(this), kProtectedNotice, 300, 562, 734, 24);
  protected_notice_->setAlignment(Qt::AlignCenter);
  protected_notice_->setStyleSheet(QStringLiteral("background: rgb(250,250,250); color: black;"));
  protected_notice_->hide();
}

bool CTavoloView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Q_EMIT ConnectionDiagramRequested();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CTavoloView::Relabel() {
  ApplyCaptionTable(this, kCaptions, Language());
  area_radio_[kAreaExtra]->setText(Text(ExtraAreaCaption(workbench_.chip), Language()));
  voltage_options_->Relabel();
  protection_panel_->Relabel();
  UpdateInformationTexts();
  ConfigChanged();
}

void CTavoloView::InitialUpdate() {
  active_area_ = kAreaCode;
  saved_code_row_ = saved_data_row_ = 0;
  LoadConfig(app_dir_, workbench_.settings);
  workbench_.serials.settings_dir = app_dir_;  // serial numbers are saved there after each chip
  workbench_.ProjectOpen = false;
  ApplyChipChange(false);
  chip_button_->setFocus();
}

void CTavoloView::ApplyChipChange(bool from_user_choice) {
  // 1. The record, then the recent list (unless a project brought the chip).
  // Indexes the catalogue does not have (an old config.dat over a newer
  // catalogue) or a chip the buffers cannot hold are reported and keep the
  // chip in use, with everything shown for it (no chip at start-up); they
  // never reach the recent list.
  const bool applied = ApplySelectedChip(workbench_, catalogue_, applied_chip_, notifier_);
  if (!applied && applied_chip_) return;
  if (from_user_choice) EndProject(workbench_);
  if (applied) {
    applied_chip_ = ChipLocation{workbench_.settings.selected_mfc, workbench_.settings.selected_chip};
    document_->StartHistory();  // the old chip's edits mean nothing in the new buffers
    if (!workbench_.ProjectOpen) SaveConfig(app_dir_, workbench_.settings, Language(), notifier_);
  }
  const SelectedChip& chip = workbench_.chip;
  // A new chip means a new configuration form, built when the area is shown.
  delete config_editor_;
  config_editor_ = nullptr;

  // 2-4. Voltage options, chip name, configuration panel.
  voltage_options_->Rebuild();
  chip_button_->setText(Qs(chip.Name()));
  file_commands_->ResetFilterIndexes();

  // 5. Information texts.
  UpdateInformationTexts();
  chip_id_text_->hide();

  // 6. Range.
  range_end_->setText(Qs(RangeEndText(chip)));
  range_start_->setText(QString::fromLatin1(kRangeStartText));
  range_start_->setEnabled(false);
  range_end_->setEnabled(false);
  range_all_->setChecked(true);

  // 7. Interface.
  serial_->setChecked(false);
  const InterfaceChoice iface = ChooseInterface(chip);
  zif_->setChecked(iface.zif_checked);
  zif_->setEnabled(iface.zif_enabled);
  icsp_->setChecked(iface.icsp_checked);
  icsp_->setEnabled(iface.icsp_enabled);
  icsp_vcc_->setChecked(iface.vcc_checked);
  icsp_vcc_->setEnabled(iface.vcc_enabled);
  workbench_.InterfaceByte = iface.interface_byte;

  // 8-9. Areas.
  for (QRadioButton* radio : area_radio_) radio->setChecked(false);
  area_radio_[kAreaCode]->setChecked(true);
  active_area_ = kAreaCode;
  saved_code_row_ = saved_data_row_ = 0;
  area_radio_[kAreaExtra]->setText(Text(ExtraAreaCaption(chip), Language()));
  LayoutAreaRadios();

  // 10. Options.
  const OptionState options = ChooseOptions(chip);
  skip_ff_->setChecked(false);
  skip_ff_->setEnabled(options.skip_ff_enabled);
  verify_->setChecked(true);
  erase_->setChecked(options.erase_checked);
  erase_->setEnabled(options.erase_enabled);
  check_id_->setChecked(options.check_id_checked);
  check_id_->setEnabled(options.check_id_checked);
  unprotect_first_->setVisible(options.unprotect_shown);
  unprotect_first_->setChecked(options.unprotect_shown);
  protect_after_->setVisible(options.protect_options_shown);
  protect_after_->setChecked(options.protect_options_shown);
  serial_->setEnabled(options.serial_enabled);
  protection_panel_->Rebuild();

  // 11-12. The list from the first row, blank buffers.
  list_->SetDisplayUnit(chip.DisplayUnit());
  list_->SetProvider(BufferCellProvider(workbench_, kAreaCode));
  list_->SetArea(kAreaCode);
  workbench_.hex_editor.BlockSelected = false;
  ShowList(true);
  top_row_ = 0;
  SetScrollRange();
  ClearAllBuffers(workbench_.buffers, workbench_.chip, workbench_.config_block);
  FillRows();
  ConfigChanged();
  protected_notice_->raise();
  Q_EMIT CommandStateChanged();

  // 13. SRAMs and logic ICs go straight to their tester.
  if (from_user_choice && OpensTestAtOnce(chip)) {
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(cmd::kTest); }, Qt::QueuedConnection);
  }
}

void CTavoloView::LayoutAreaRadios() {
  for (QRadioButton* radio : area_radio_) radio->hide();
  const std::vector<int> shown = VisibleAreas(workbench_.chip);
  const QRect design = FormRect(QRect(8, 20, 100, 22));
  const int kWidth = design.width();
  int right = area_group_->width() - design.left();
  for (int area : shown) {
    QRadioButton* radio = area_radio_[area];
    radio->setGeometry(right - kWidth, design.top(), kWidth, design.height());
    radio->setEnabled(true);
    radio->show();
    right -= kWidth;
  }
}

void CTavoloView::UpdateInformationTexts() {
  const SelectedChip& chip = workbench_.chip;
  type_text_->setText(Text(ChipTypeText(chip.chip_type), Language()));
  capacity_text_->setText(
      Qs(ChipCapacityText(chip, workbench_.config.ReservedStart, workbench_.config.ReservedEnd, Language())));
  checksum_text_->setText(Qs(ChecksumText(workbench_.buffers.BufferSum)));
  if (project_commands_ != nullptr) project_commands_->ShowProjectTexts();
}

void CTavoloView::ShowList(bool shown) {
  list_->setVisible(shown);
  scroll_->setVisible(shown);
  config_frame_->setVisible(!shown);
}

std::uint32_t CTavoloView::AreaRowCount() const { return AreaRows(workbench_.chip, active_area_); }

void CTavoloView::SetScrollRange() {
  const std::uint32_t rows = AreaRowCount();
  const std::uint32_t last_top = rows > static_cast<std::uint32_t>(list_->VisibleRows())
                                     ? rows - static_cast<std::uint32_t>(list_->VisibleRows())
                                     : 0;
  const QSignalBlocker block(scroll_);
  scroll_->setRange(0, static_cast<int>(std::min<std::uint32_t>(last_top, INT32_MAX)));
  scroll_->setPageStep(list_->VisibleRows());
  scroll_->setValue(static_cast<int>(top_row_));
}

void CTavoloView::SetTopRow(std::uint32_t row) {
  top_row_ = row;
  const QSignalBlocker block(scroll_);
  scroll_->setValue(static_cast<int>(row));
  FillRows();
}

void CTavoloView::FillRows() { list_->SetTopRow(top_row_); }

void CTavoloView::ScrollBufferRows(int rows) {
  if (ProtectedProjectOpen(workbench_)) return;
  const std::int64_t rows_total = AreaRowCount();
  const std::int64_t last_top =
      std::max<std::int64_t>(0, rows_total - static_cast<std::uint32_t>(list_->VisibleRows()));
  const std::int64_t target = std::clamp<std::int64_t>(std::int64_t{top_row_} + rows, 0, last_top);
  SetTopRow(static_cast<std::uint32_t>(target));
}

void CTavoloView::SwitchArea(int area) {
  if (area < kAreaCode || area > kAreaExtra) return;
  if (active_area_ == kAreaCode) saved_code_row_ = top_row_;
  if (active_area_ == kAreaData) saved_data_row_ = top_row_;
  active_area_ = area;
  workbench_.buffers.ActiveArea = area;
  area_radio_[area]->setChecked(true);
  // The newly shown area starts without a block.
  ClearSelectionMarks(AreaBuffer(workbench_.buffers, workbench_.chip, area));
  workbench_.hex_editor.BlockSelected = false;
  const SelectedChip& chip = workbench_.chip;
  switch (area) {
    case kAreaCode:
      list_->SetDisplayUnit(chip.DisplayUnit());
      top_row_ = saved_code_row_;
      break;
    case kAreaData:
      list_->SetDisplayUnit(kUnitBytes);
      top_row_ = saved_data_row_;
      break;
    case kAreaExtra:
      list_->SetDisplayUnit(kUnitBytes);
      top_row_ = 0;
      break;
    default:
      top_row_ = 0;
      break;
  }
  if (area == kAreaConfig) {
    ShowList(false);
    if (config_editor_ == nullptr) {
      config_editor_ = new CConfigEditor(workbench_, notifier_, config_frame_);
      if (config_frame_->layout() == nullptr) new QVBoxLayout(config_frame_);
      config_frame_->layout()->addWidget(config_editor_);
      // The form's notifications are posted, as window messages would be.
      connect(config_editor_, &CConfigEditor::ConfigChanged, this, &CTavoloView::ConfigChanged,
              Qt::QueuedConnection);
      connect(config_editor_, &CConfigEditor::UserIdChanged, this, &CTavoloView::UserIdChanged,
              Qt::QueuedConnection);
      connect(config_editor_, &CConfigEditor::FocusToView, config_frame_, qOverload<>(&QWidget::setFocus),
              Qt::QueuedConnection);
    }
    config_editor_->show();
    config_editor_->setFocus();
  } else {
    list_->SetProvider(BufferCellProvider(workbench_, area));
    list_->SetArea(area);
    ShowList(true);
    list_->setFocus();
  }
  SetScrollRange();
  FillRows();
  workbench_.hex_editor.CurrentAddress =
      static_cast<std::uint32_t>(RowWidthFor(list_->DisplayUnit())) * top_row_;
  Q_EMIT CurrentAddressChanged(workbench_.hex_editor.CurrentAddress);
  Q_EMIT CommandStateChanged();
}

void CTavoloView::PositionOnAddress(int area, std::uint32_t address) {
  const SelectedChip& chip = workbench_.chip;
  const int unit = area == kAreaCode ? chip.DisplayUnit() : kUnitBytes;
  list_->SetDisplayUnit(unit);
  list_->SetProvider(BufferCellProvider(workbench_, area));
  list_->SetArea(area);
  ShowList(true);
  std::uint32_t row = address / static_cast<std::uint32_t>(RowWidthFor(unit));
  if (area == kAreaCode && unit == kUnitWords) row /= 2;
  const std::uint32_t rows = AreaRowCount();
  const std::uint32_t last_top = rows > static_cast<std::uint32_t>(list_->VisibleRows())
                                     ? rows - static_cast<std::uint32_t>(list_->VisibleRows())
                                     : 0;
  top_row_ = std::min(row, last_top);
  SetScrollRange();
  list_->setFocus();
}

void CTavoloView::ShowBufferPosition(int area, std::uint32_t address) {
  if (ProtectedProjectOpen(workbench_)) return;
  // The senders number the areas code, data, extra.
  const int target = area == 1 ? kAreaData : area == 2 ? kAreaExtra : kAreaCode;
  if (active_area_ == kAreaCode) saved_code_row_ = top_row_;
  if (active_area_ == kAreaData) saved_data_row_ = top_row_;
  // The senders are the serial-number steps: they have just cleared every
  // mark and marked the serial's bytes, which are what the user is to see.
  if (target != active_area_) workbench_.hex_editor.BlockSelected = false;
  active_area_ = target;
  workbench_.buffers.ActiveArea = target;
  area_radio_[target]->setChecked(true);
  PositionOnAddress(target, address);
  FillRows();
  ConfigChanged();
  Q_EMIT CommandStateChanged();
}

void CTavoloView::SaveProjectSerial() { RewriteProjectSerialSettings(workbench_, notifier_); }

void CTavoloView::ClearShownArea() {
  workbench_.buffers.ActiveArea = active_area_;
  ClearActiveArea(workbench_.buffers, workbench_.chip, workbench_.config_block);
}

void CTavoloView::RefreshBufferView() {
  FillRows();
  checksum_text_->setText(Qs(ChecksumText(workbench_.buffers.BufferSum)));
  if (document_ != nullptr) document_->Touched();
}

void CTavoloView::ConfigChanged() {
  protection_panel_->ConfigChanged();
  UserIdChanged();
  if (config_editor_ != nullptr) config_editor_->RefreshControls();
  if (document_ != nullptr) document_->Touched();
}

void CTavoloView::UserIdChanged() {
  const ConfigSummary summaries =
      BuildConfigSummary(workbench_.chip, workbench_.config_block, workbench_.config, Language());
  summary_panes_->SetTexts(Qs(summaries.first), Qs(summaries.second));
}

void CTavoloView::BufferCommand(BufferViewCommand command, std::uint32_t address) {
  switch (command) {
    case BufferViewCommand::kClearAll:
      ClearAllBuffers(workbench_.buffers, workbench_.chip, workbench_.config_block);
      break;
    case BufferViewCommand::kClearShown:
      ClearShownArea();
      break;
    case BufferViewCommand::kShowAddress:
      PositionOnAddress(active_area_, address);
      break;
    case BufferViewCommand::kRedraw:
      break;
  }
  // The sum is recomputed whoever changed the bytes, so the field never
  // shows a sum a writer forgot to adjust.
  ShowBufferSum(workbench_.buffers, workbench_.chip);
  RefreshBufferView();
}

QMenu* CTavoloView::BuildRecentMenu() {
  delete recent_menu_;
  recent_menu_ = new QMenu(this);
  // The pale yellow background; the highlighted entry in the palette's
  // highlight colours, readable on it.
  recent_menu_->setStyleSheet(QStringLiteral(
      "QMenu { background-color: rgb(255, 255, 224); color: black; }"
      "QMenu::item:selected { background-color: palette(highlight); color: palette(highlighted-text); }"
      "QMenu::item:disabled { color: gray; }"));
  const RecentChips& recent = workbench_.settings.recent;
  const int count = std::clamp(recent.count, 0, kRecentChipsMax);
  for (int i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    QString short_name;
    QString chip_name;
    if (catalogue_ != nullptr) {
      if (auto mfc = catalogue_->Manufacturer(recent.mfc[at])) short_name = Qs(mfc->short_name);
      if (auto record = catalogue_->Record({recent.mfc[at], recent.chip[at]})) chip_name = Qs(record->Name());
    }
    QAction* action = recent_menu_->addAction(short_name + QStringLiteral(" \t") + chip_name);
    action->setProperty(kCommandIdProperty, cmd::kRecentFirst + i);
    connect(action, &QAction::triggered, this, [this, i] { ChooseRecent(i); });
  }
  QAction* title = recent_menu_->addAction(Text(kRecentTitle, Language()));
  title->setProperty(kCommandIdProperty, cmd::kRecentTitle);
  title->setEnabled(false);
  return recent_menu_;
}

void CTavoloView::ChooseRecent(int entry) {
  const RecentChips& recent = workbench_.settings.recent;
  if (entry < 0 || entry >= std::clamp(recent.count, 0, kRecentChipsMax)) return;
  if (!document_->ConfirmDiscard()) return;
  workbench_.settings.selected_mfc = recent.mfc[static_cast<std::size_t>(entry)];
  workbench_.settings.selected_chip = recent.chip[static_cast<std::size_t>(entry)];
  ApplyChipChange(true);
}

void CTavoloView::SelectChipFromDialog() {
  if (!document_->ConfirmDiscard()) return;
  CChipSelectDlg dialog(catalogue_, workbench_.settings.chip_dialog, Language(), this);
  // The dialog opens on the chip in use, however it was chosen.
  if (applied_chip_) dialog.PreselectChip(applied_chip_->mfc, applied_chip_->chip);
  if (dialog.exec() != QDialog::Accepted) return;
  workbench_.settings.selected_mfc = workbench_.settings.chip_dialog.mfc_index;
  workbench_.settings.selected_chip = workbench_.settings.chip_dialog.chip_index;
  ApplyChipChange(true);
}

void CTavoloView::OnRangeAll(bool all) {
  if (all) {
    range_end_->setText(Qs(RangeEndText(workbench_.chip)));
    range_start_->setText(QString::fromLatin1(kRangeStartText));
    range_start_->setEnabled(false);
    range_end_->setEnabled(false);
  } else {
    range_end_->setEnabled(true);
    range_start_->setEnabled((workbench_.chip.flags & chip_flags::kRangeStart) != 0);
  }
}

void CTavoloView::OnStartEdited() {
  if (StartAddressOutOfRange(workbench_.chip, range_start_->text().toStdString())) {
    notifier_.ShowMessage(Pick(texts::kOutOfAddress, Language()));
    range_start_->clear();
  }
}

void CTavoloView::OnEndEdited() {
  if (EndAddressOutOfRange(workbench_.chip, range_end_->text().toStdString())) {
    notifier_.ShowMessage(Pick(texts::kOutOfAddress, Language()));
    range_end_->clear();
  }
}

void CTavoloView::OnEndFinished() {
  const EndRounding rounding = RoundEndAddress(workbench_.chip, range_end_->text().toStdString());
  if (!rounding.adjusted) return;
  notifier_.ShowMessage(PageSizeMessage(workbench_.chip.param_c, Language()));
  // The rounded address is written in lower case; only typing is raised to
  // upper case, so the filter steps aside for this one text.
  const QValidator* filter = range_end_->validator();
  range_end_->setValidator(nullptr);
  range_end_->setText(Qs(rounding.text));
  range_end_->setValidator(filter);
}

void CTavoloView::OnInterfaceChosen(int which) {
  switch (which) {
    case 0:
      workbench_.InterfaceByte = kInterfaceZif;
      icsp_vcc_->setChecked(false);
      icsp_vcc_->setEnabled(false);
      break;
    case 1:
      icsp_vcc_->setEnabled(true);
      icsp_vcc_->setChecked(true);
      workbench_.InterfaceByte = kInterfaceIcspVcc;
      notifier_.ShowMessage(Pick(kIcspNotice, Language()));
      break;
    default:
      workbench_.InterfaceByte = icsp_vcc_->isChecked() ? kInterfaceIcspVcc : kInterfaceIcsp;
      break;
  }
}

void CTavoloView::ShowReadId(std::span<const std::uint8_t> reply, int pic14_id_width) {
  const std::optional<std::string> text = FormatReadIdDisplay(reply, pic14_id_width);
  chip_id_text_->setText(text ? Qs(*text) : QString());
  chip_id_text_->setVisible(text.has_value());
}

void CTavoloView::ReadChipIdFromProgrammer() {
  if (IsCommandEnabled(cmd::kReadId) != true) return;  // the chip has no ID to read
  ProgrammerChannel channel = ProgrammerChannel::SlotOne(workbench_);
  const ReadIdResult reading = ReadChipIdCommand(workbench_, channel);
  // A failed read hides an ID shown earlier rather than leave it looking current.
  const bool shown = reading.ok && !reading.display.empty();
  chip_id_text_->setText(shown ? Qs(reading.display) : QString());
  chip_id_text_->setVisible(shown);
  if (!reading.message.empty()) notifier_.ShowMessage(reading.message);
}

QString CTavoloView::ChipIdText() const {
  return chip_id_text_->isVisibleTo(this) ? chip_id_text_->text() : QString();
}

std::uint32_t CTavoloView::ParseRangeEdit(const QLineEdit* edit) const {
  bool ok = false;
  const qulonglong value = edit->text().toULongLong(&ok, 16);
  return ok ? static_cast<std::uint32_t>(std::min<qulonglong>(value, 0xFFFFFFFFu)) : 0;
}

std::optional<bool> CTavoloView::IsCommandEnabled(int command_id) const {
  CommandContext context;
  context.chip = &workbench_.chip;
  context.project_open = workbench_.ProjectOpen;
  context.active_area = active_area_;
  context.firmware_upgrade_allowed = FirmwareUpgradeAllowed(workbench_.programmers, workbench_.identity);
  context.block_selected = workbench_.hex_editor.BlockSelected;
  return CommandEnabled(command_id, context);
}

OperationOptions CTavoloView::ReadOperationOptions() const {
  const auto on = [](const QCheckBox* box) { return box->isEnabled() && box->isChecked(); };
  OperationOptions options;
  options.erase_before = on(erase_);
  options.verify_after = verify_->isChecked();
  options.skip_ff = on(skip_ff_);
  options.blank_check_before = blank_check_->isChecked();
  options.check_id = on(check_id_);
  options.unprotect_before = !unprotect_first_->isHidden() && unprotect_first_->isChecked();
  options.protect_after = !protect_after_->isHidden() && protect_after_->isChecked();
  options.auto_serial = on(serial_);
  options.encrypt_chip = voltage_options_->ProtectChipTicked();
  SetWholeRange(workbench_.chip, options);
  return options;
}

void CTavoloView::RequestOperation(int command_id) {
  OperationCode operation;
  switch (command_id) {
    case cmd::kRead:
      operation = OperationCode::kRead;
      break;
    case cmd::kProgram:
      operation = OperationCode::kProgram;
      break;
    case cmd::kBlankCheck:
      operation = OperationCode::kBlankCheck;
      break;
    case cmd::kVerify:
      operation = OperationCode::kVerify;
      break;
    case cmd::kErase:
      operation = OperationCode::kErase;
      break;
    case cmd::kTest:
      operation = OperationCode::kTest;
      break;
    default:
      return;
  }
  if (!CheckFirmwareForOperation(workbench_.programmers, workbench_.identity, workbench_.LanguageFlag,
                                 notifier_))
    return;
  const bool read = operation == OperationCode::kRead;
  // Reading would overwrite a protected project's buffers; the guard says so.
  if (read && ProtectionGuard(workbench_, notifier_)) return;
  const bool erase = operation == OperationCode::kErase;
  const std::uint32_t start = erase ? 0 : ParseRangeEdit(range_start_);
  const std::uint32_t end = erase ? 0 : ParseRangeEdit(range_end_);
  // A read replaces the buffers: unsaved edits are asked about first, and
  // what was read starts a new history.
  if (read && !document_->ConfirmDiscard()) return;
  Q_EMIT OperationRequested(operation, start, end);
  if (read) document_->StartHistory();
}

void CTavoloView::OnCommand(int command_id) {
  // Find, go to, block define, fill and save block as text.
  if (CBufferEditCommands::Handles(command_id)) {
    edit_commands_->Run(command_id);
    return;
  }
  if (CProjectCommands::Handles(command_id)) {
    project_commands_->Run(command_id);
    return;
  }
  switch (command_id) {
    case cmd::kSelectChip:
      SelectChipFromDialog();
      break;
    case cmd::kReadId:
      ReadChipIdFromProgrammer();
      break;
    case cmd::kOpenFile:
      if (document_->ConfirmDiscard()) file_commands_->OpenFile();
      break;
    case cmd::kSaveFile:
      file_commands_->SaveFile();
      break;
    case cmd::kCopy:
      list_->Copy();
      break;
    case cmd::kPaste:
      list_->Paste();
      break;
    case cmd::kRead:
    case cmd::kProgram:
    case cmd::kVerify:
    case cmd::kBlankCheck:
    case cmd::kErase:
    case cmd::kTest:
      RequestOperation(command_id);
      break;
    case cmd::kMultiProgramming:
      if (!MultiProgrammingAllowed(workbench_.chip)) {
        notifier_.Beep();
        notifier_.ShowMessage(Pick(kMultiProgRefused, Language()));
        break;
      }
      if (!CheckFirmwareForOperation(workbench_.programmers, workbench_.identity, workbench_.LanguageFlag,
                                     notifier_))
        break;
      Q_EMIT MultiProgrammingRequested(ParseRangeEdit(range_start_), ParseRangeEdit(range_end_));
      break;
    case cmd::kClearAllBuffers:
      if (ProtectionGuard(workbench_, notifier_) || !document_->ConfirmDiscard()) break;
      ClearAllBuffers(workbench_.buffers, workbench_.chip, workbench_.config_block);
      document_->StartHistory();
      RefreshBufferView();
      ConfigChanged();
      break;
    case cmd::kClearCurrentBuffer:
    case cmd::kEditorClearCurrentBuffer:
      if (ProtectionGuard(workbench_, notifier_) || !document_->ConfirmDiscard()) break;
      ClearShownArea();
      document_->StartHistory();
      RefreshBufferView();
      if (active_area_ == kAreaConfig) ConfigChanged();
      break;
    case cmd::kSerialSettings:
      if (ProtectionGuard(workbench_, notifier_)) break;
      if (!workbench_.ProjectOpen) serial_->setChecked(false);
      OpenSerialNumberDialog(workbench_, notifier_, app_dir_, this);
      break;
    default:
      if (command_id >= cmd::kRecentFirst && command_id <= cmd::kRecentLast) {
        ChooseRecent(command_id - cmd::kRecentFirst);
        break;
      }
      Q_EMIT CommandRequested(command_id);
      break;
  }
}

}  // namespace brenvo::gui
