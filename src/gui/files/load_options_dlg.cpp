/*
 * Collects how a binary or Intel HEX file is to be loaded, then performs the load itself on OK.
 * The constructor creates the controls, captions them and sets them from DefaultLoadRequest;
 * OnRadio then keeps the enabled controls in step with the format and target the user clicks. OnOk
 * turns the controls into a LoadRequest through Request(), calls LoadFile and keeps its outcome in
 * result_ for the caller. TargetRadio is the one mapping between target codes and radios, used
 * both to preset and to read the target.
 */
#include "gui/files/load_options_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/files/file_texts.h"
#include "gui/shell/controls.h"
#include "gui/widgets/hex_entry_edit.h"

namespace brenvo::gui {

namespace {

using D = CLoadOptionsDlg;

constexpr Bilingual kCancelCaption{"取消", "Cancel"};
constexpr Bilingual kOkCaption{"确定", "OK"};

constexpr CaptionRow Row(int id, const Bilingual& text) { return {id, text.zh, text.en}; }

// The extra-area radio has no row here: its caption depends on the chip's protocol and Relabel
// sets it.
constexpr CaptionRow kCaptions[] = {
    Row(D::kDialogId, texts::kLoadOptionsTitle),
    Row(D::kFormatGroupId, texts::kGroupFileFormat),
    Row(D::kRegionGroupId, texts::kGroupToRegion),
    Row(D::kLoadModeGroupId, texts::kGroupLoadMode),
    Row(D::kClearGroupId, texts::kGroupClearBuffer),
    Row(D::kFileStartLabelId, texts::kFileStartLabel),
    Row(D::kBufferStartLabelId, texts::kBufferStartLabel),
    Row(D::kBinaryId, texts::kFormatBinary),
    Row(D::kIntelHexId, texts::kFormatIntelHex),
    Row(D::kCodeId, texts::kRegionCode),
    Row(D::kDataId, texts::kRegionData),
    Row(D::kConfigId, texts::kRegionConfig),
    Row(D::kAllMemoryId, texts::kRegionAll),
    Row(D::kOkId, kOkCaption),
    Row(D::kCancelId, kCancelCaption),
};

// What both address edits show when the dialog opens or an edit is reset.
const QString kZeroAddress = QStringLiteral("00000");

template <class W>
W* Place(W* widget, int id, int x, int y, int w, int h) {
  WithId(widget, id);
  SetFormGeometry(widget, x, y, w, h);
  return widget;
}

}  // namespace

CLoadOptionsDlg::CLoadOptionsDlg(Workbench& workbench, Notifier& notifier, std::filesystem::path file_name,
                                 QWidget* parent)
    : QDialog(parent), workbench_(workbench), notifier_(notifier), file_name_(std::move(file_name)) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  // The order matters: Relabel fills the combo boxes that BuildControls created, and SetUp selects
  // entries that exist only after that.
  BuildControls();
  Relabel();
  SetUp();
}

void CLoadOptionsDlg::BuildControls() {
  SetFormFixedSize(this, 470, 316);

  auto* format = Place(new QGroupBox(this), kFormatGroupId, 10, 8, 200, 74);
  binary_ = Place(new QRadioButton(format), kBinaryId, 12, 22, 180, 22);
  intel_hex_ = Place(new QRadioButton(format), kIntelHexId, 12, 46, 180, 22);

  region_group_ = Place(new QGroupBox(this), kRegionGroupId, 10, 88, 200, 150);
  // These get no geometry here because LayoutRegionRadios places the ones the chip has. Radios
  // exclude each other within one parent, so the target choice here and the format choice above
  // are independent.
  code_ = new QRadioButton(region_group_);
  data_ = new QRadioButton(region_group_);
  config_ = new QRadioButton(region_group_);
  extra_ = new QRadioButton(region_group_);
  all_memory_ = new QRadioButton(region_group_);
  WithId(code_, kCodeId);
  WithId(data_, kDataId);
  WithId(config_, kConfigId);
  WithId(extra_, kExtraId);
  WithId(all_memory_, kAllMemoryId);

  auto* mode_group = Place(new QGroupBox(this), kLoadModeGroupId, 220, 8, 240, 60);
  load_mode_ = Place(new QComboBox(mode_group), kLoadModeId, 10, 24, 220, 26);
  auto* clear_group = Place(new QGroupBox(this), kClearGroupId, 220, 74, 240, 60);
  clear_mode_ = Place(new QComboBox(clear_group), kClearModeId, 10, 24, 220, 26);

  Place(new QLabel(this), kFileStartLabelId, 220, 146, 160, 24);
  file_start_ = Place(new CHexEntryEdit(this), kFileStartId, 384, 146, 76, 24);
  Place(new QLabel(this), kBufferStartLabelId, 220, 178, 160, 24);
  buffer_start_ = Place(new CHexEntryEdit(this), kBufferStartId, 384, 178, 76, 24);

  progress_ = Place(new QProgressBar(this), kProgressId, 10, 248, 450, 16);
  progress_->setTextVisible(false);
  progress_->setRange(0, 1);
  progress_->setValue(0);

  ok_ = Place(new QPushButton(this), kOkId, 250, 276, 100, 30);
  auto* cancel = Place(new QPushButton(this), kCancelId, 360, 276, 100, 30);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &CLoadOptionsDlg::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The clicked signal, unlike toggled, is not sent by setChecked, so OnRadio answers only to the
  // user and does not run again from its own or SetUp's changes.
  for (QRadioButton* radio : {binary_, intel_hex_, code_, data_, config_, extra_, all_memory_}) {
    connect(radio, &QRadioButton::clicked, this, &CLoadOptionsDlg::OnRadio);
  }
}

void CLoadOptionsDlg::Relabel() {
  const std::int32_t lang = workbench_.LanguageFlag;
  ApplyCaptionTable(this, kCaptions, lang);
  extra_->setText(Text(
      HasEncryptionTable(workbench_.chip.protocol) ? texts::kRegionEncryptionTable : texts::kRegionUserRow,
      lang));

  // clear() drops the selection, so it is read first and restored at the end. On the first call
  // the boxes are empty and currentIndex() is -1, which becomes 0.
  const int mode = std::max(0, load_mode_->currentIndex());
  const int clear = std::max(0, clear_mode_->currentIndex());
  load_mode_->clear();
  for (const Bilingual& text : texts::kLoadModes) load_mode_->addItem(Text(text, lang));
  clear_mode_->clear();
  for (const Bilingual& text : texts::kClearModes) clear_mode_->addItem(Text(text, lang));
  load_mode_->setCurrentIndex(mode);
  clear_mode_->setCurrentIndex(clear);
}

void CLoadOptionsDlg::LayoutRegionRadios() {
  const SelectedChip& chip = workbench_.chip;
  const std::pair<QRadioButton*, bool> column[] = {
      {all_memory_, HasAllMemoryTarget(chip.config_kind)},
      {code_, true},
      {data_, chip.data_size != 0 && chip.protocol != 0},
      {config_, config_kind::HasConfigArea(chip.config_kind)},
      {extra_, (chip.flags & chip_flags::kExtraArea) != 0},
  };
  // With code and data shown and the rest hidden, code goes to y 22 and data to 44; adding all
  // memory at the top moves them to 44 and 66.
  int y = 22;
  for (const auto& [radio, shown] : column) {
    radio->setVisible(shown);
    if (!shown) continue;
    SetFormGeometry(radio, 12, y, 180, 22);
    y += kRegionRadioPitch;
  }
}

void CLoadOptionsDlg::SetUp() {
  LayoutRegionRadios();
  const LoadRequest initial = DefaultLoadRequest(workbench_, file_name_);
  const bool hex = initial.format == kFormatHex;
  intel_hex_->setChecked(hex);
  binary_->setChecked(!hex);
  load_mode_->setEnabled(!hex);

  QRadioButton* target = TargetRadio(initial.target);
  // A target the chip does not offer falls back to code, which is always shown. isHidden() is used
  // since isVisible() is false for every child until the dialog itself is shown.
  if (target == nullptr || target->isHidden()) target = code_;
  target->setChecked(true);
  const bool all = target == all_memory_;
  file_start_->setEnabled(!all);
  buffer_start_->setEnabled(!all);
  if (all) load_mode_->setEnabled(false);
  all_memory_->setEnabled(all);

  load_mode_->setCurrentIndex(0);
  clear_mode_->setCurrentIndex(kClearDefault);
  file_start_->setText(kZeroAddress);
  buffer_start_->setText(kZeroAddress);
}

QRadioButton* CLoadOptionsDlg::TargetRadio(int target) const {
  switch (target) {
    case kTargetCode:
      return code_;
    case kTargetData:
      return data_;
    case kTargetConfig:
      return config_;
    case kTargetExtra:
      return extra_;
    case kTargetAll:
      return all_memory_;
    default:
      return nullptr;
  }
}

void CLoadOptionsDlg::OnRadio() {
  if (intel_hex_->isChecked()) {
    all_memory_->setEnabled(true);
    load_mode_->setEnabled(false);
    // A disabled box is still read by Request(), so the mode is put back to the first entry
    // instead of keeping one chosen for a binary file.
    load_mode_->setCurrentIndex(0);
    const bool all = all_memory_->isChecked();
    file_start_->setEnabled(!all);
    buffer_start_->setEnabled(!all);
    if (all) {
      file_start_->setText(kZeroAddress);
      buffer_start_->setText(kZeroAddress);
    }
  } else {
    file_start_->setEnabled(true);
    buffer_start_->setEnabled(true);
    load_mode_->setEnabled(true);
    // Disabling a radio does not uncheck it, so a checked all-memory target has to be replaced by
    // code explicitly.
    const bool was_all = all_memory_->isChecked();
    all_memory_->setEnabled(false);
    if (was_all) code_->setChecked(true);
  }
}

LoadRequest CLoadOptionsDlg::Request() const {
  LoadRequest request;
  request.file_name = file_name_;
  request.format = intel_hex_->isChecked() ? kFormatHex : kFormatBinary;
  request.target = kTargetCode;
  // Relies on the target codes from kTargetCode to kTargetAll being consecutive and each having a
  // radio: a code that TargetRadio does not know would give a null pointer here.
  for (int target = kTargetCode; target <= kTargetAll; ++target) {
    if (TargetRadio(target)->isChecked()) request.target = target;
  }
  request.load_mode = std::max(0, load_mode_->currentIndex());
  request.clear_mode = std::max(0, clear_mode_->currentIndex());
  // An emptied edit means address 0, as the field shows nothing to the contrary.
  request.file_start = file_start_->Value().value_or(0);
  request.buffer_start = buffer_start_->Value().value_or(0);
  return request;
}

void CLoadOptionsDlg::OnOk() {
  const LoadRequest request = Request();
  LoadProgress progress;
  // Only this combination reports progress; for the others the callback stays empty and the bar
  // does not move.
  if (request.format == kFormatHex && request.target == kTargetCode) {
    // At least one step: an empty range turns the bar into a busy indicator.
    progress_->setRange(0,
                        static_cast<int>(std::clamp<std::uint32_t>(workbench_.chip.code_size, 1, INT32_MAX)));
    progress_->setValue(0);
    progress = [this](std::uint32_t position) {
      // Capped so that the cast to int cannot turn a large position negative.
      progress_->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT32_MAX)));
    };
  }
  result_ = LoadFile(workbench_, request, notifier_, progress);
  // The one status that keeps the dialog open; other failures also refresh the view and close it,
  // with the outcome left in result_.
  if (result_->status == LoadStatus::kStartOutOfSize) return;  // the user corrects the address
  Q_EMIT RefreshBufferViewRequested();
  Q_EMIT ConfigChangedRequested();
  accept();
}

}  // namespace brenvo::gui
