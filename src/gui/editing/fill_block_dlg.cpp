#include "gui/editing/fill_block_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/editing/edit_dialog_frame.h"
#include "gui/shell/controls.h"
#include "gui/widgets/hex_entry_edit.h"

namespace brenvo::gui {

namespace {

constexpr CaptionRow kCaptions[] = {
    {CFillBlockDlg::kDialogId, "填充块", "Fill block"},
    {CFillBlockDlg::kRegionGroupId, "区域", "Region"},
    {CFillBlockDlg::kCodeRadioId, "程序存储器", "Code Memory"},
    {CFillBlockDlg::kDataRadioId, "数据存储器", "Data Memory"},
    {CFillBlockDlg::kStartLabelId, "起始地址(十六进制):", "Start address (hex):"},
    {CFillBlockDlg::kEndLabelId, "结束地址(十六进制):", "End address (hex):"},
    {CFillBlockDlg::kValueLabelId, "填充值(十六进制):", "Value (hex):"},
    {CFillBlockDlg::kPatternGroupId, "填充方式", "Pattern"},
    {CFillBlockDlg::kOneByteId, "单字节", "1 byte"},
    {CFillBlockDlg::kTwoBytesId, "双字节", "2 bytes"},
    {CFillBlockDlg::kThreeBytesId, "三字节", "3 bytes"},
    {CFillBlockDlg::kFourBytesId, "四字节", "4 bytes"},
    {CFillBlockDlg::kRandomId, "随机数", "Random"},
    kOkCaption,
    kCancelCaption,
};

constexpr Bilingual kEncryptionTableCaption{"加密表", "Encry.Tab"};
constexpr Bilingual kUserRowCaption{"用户行", "User.Row"};

}  // namespace

CFillBlockDlg::CFillBlockDlg(Workbench& workbench, const HexEditorState& state, Notifier& notifier,
                             std::function<std::uint32_t()> tick_count, QWidget* parent)
    : QDialog(parent), workbench_(workbench), notifier_(notifier), tick_count_(std::move(tick_count)) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  const SelectedChip& chip = workbench_.chip;
  auto* layout = new QVBoxLayout(this);

  auto* region_box = WithId(new QGroupBox(this), kRegionGroupId);
  auto* region_row = new QHBoxLayout(region_box);
  regions_ = new QButtonGroup(this);
  const int region_ids[] = {kCodeRadioId, kDataRadioId, kThirdRadioId};
  const int regions[] = {kFillRegionCode, kFillRegionData, kFillRegionExtra};
  for (int i = 0; i < 3; ++i) {
    auto* radio = WithId(new QRadioButton(region_box), region_ids[i]);
    regions_->addButton(radio, regions[i]);
    region_row->addWidget(radio);
  }
  region_row->addStretch(1);
  regions_->button(kFillRegionData)->setVisible(chip.data_size != 0);
  regions_->button(kFillRegionExtra)->setVisible(chip.extra_size != 0);
  layout->addWidget(region_box);

  auto* grid = new QGridLayout;
  const auto field = [&](int label_id, int id, int row) {
    grid->addWidget(WithId(new QLabel(this), label_id), row, 0);
    auto* edit = WithId(new CHexEntryEdit(this), id);
    grid->addWidget(edit, row, 1);
    return edit;
  };
  start_ = field(kStartLabelId, kStartId, 0);
  end_ = field(kEndLabelId, kEndId, 1);
  value_ = field(kValueLabelId, kValueId, 2);
  layout->addLayout(grid);

  auto* pattern_box = WithId(new QGroupBox(this), kPatternGroupId);
  auto* pattern_row = new QHBoxLayout(pattern_box);
  patterns_ = new QButtonGroup(this);
  for (int id : {kOneByteId, kTwoBytesId, kThreeBytesId, kFourBytesId, kRandomId}) {
    auto* radio = WithId(new QRadioButton(pattern_box), id);
    patterns_->addButton(radio, id);
    pattern_row->addWidget(radio);
  }
  layout->addWidget(pattern_box);
  AddOkCancel(this, layout, [this] { OnOk(); });

  const std::int32_t lang = workbench_.LanguageFlag;
  ApplyCaptionTable(this, kCaptions, lang);
  regions_->button(kFillRegionExtra)
      ->setText(Text(HasEncryptionTable(chip.protocol) ? kEncryptionTableCaption : kUserRowCaption, lang));

  const FillRequest defaults = FillDefaults(workbench_.buffers, workbench_.chip, state);
  regions_->button(defaults.region)->setChecked(true);
  start_->setText(Hex8(static_cast<std::uint32_t>(defaults.start)));
  end_->setText(Hex8(static_cast<std::uint32_t>(defaults.end)));
  value_->SetValue(defaults.value);
  patterns_->button(defaults.pattern)->setChecked(true);
  start_->selectAll();
  start_->setFocus();
}

FillRequest CFillBlockDlg::Request() const {
  FillRequest request;
  request.region = regions_->checkedId();
  request.start = FieldValue(start_);
  request.end = FieldValue(end_);
  request.value = FieldValue(value_);
  request.pattern = patterns_->checkedId();
  return request;
}

void CFillBlockDlg::OnOk() {
  const EditResult result = FillBlock(workbench_, Request(), tick_count_ ? tick_count_() : 0);
  if (!result.ok) {
    if (!result.message.empty()) notifier_.ShowMessage(result.message);
    return;
  }
  accept();
}

}  // namespace brenvo::gui
