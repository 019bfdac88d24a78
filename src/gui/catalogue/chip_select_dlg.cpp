#include "gui/catalogue/chip_select_dlg.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr int kFirstTypeId = CChipSelectDlg::kFirstTypeId;  // 1222-1227, filter 0-5
// Group boxes the dialog adds around its parts.
constexpr int kTypeGroupId = 1237;
constexpr int kSearchGroupId = 1238;
constexpr int kMfcGroupId = 1239;
constexpr int kChipGroupId = 1240;

constexpr int kSearchChars = 79;

constexpr CaptionRow kCaptions[] = {
    {CChipSelectDlg::kDialogId, "选择器件", "Select Device"},
    {kTypeGroupId, "器件类型", "Device Type"},
    {kFirstTypeId + 0, "全部类型", "All Types"},
    {kFirstTypeId + 1, "ROM/FLASH/NVRAM", "ROM/FLASH/NVRAM"},
    {kFirstTypeId + 2, "MCU/MPU", "MCU/MPU"},
    {kFirstTypeId + 3, "PLD/GAL/CPLD", "PLD/GAL/CPLD"},
    {kFirstTypeId + 4, "SRAM/DRAM", "SRAM/DRAM"},
    {kFirstTypeId + 5, "逻辑IC", "Logic IC"},
    {kSearchGroupId, "搜索器件", "Search Device"},
    {kMfcGroupId, "厂商", "Manufacturer"},
    {kChipGroupId, "器件", "Device"},
    {CChipSelectDlg::kTotalLabelId, "芯片总数:", "IC Total:"},
    {CChipSelectDlg::kSelectId, "选择", "Select"},
    {CChipSelectDlg::kCancelId, "取消", "Cancel"},
};

// The search text as the state block keeps it: at most 99 bytes of UTF-8,
// cut on a character boundary so a long Chinese text stays valid.
void StoreSearchText(const QString& text, ChipDialogState& state) {
  QByteArray bytes = text.left(kSearchChars).toUtf8();
  qsizetype n = std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(state.search_text.size()) - 1);
  while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
  state.search_text.fill('\0');
  std::memcpy(state.search_text.data(), bytes.constData(), static_cast<std::size_t>(n));
}

QString SearchTextOf(const ChipDialogState& state) {
  const auto end = std::find(state.search_text.begin(), state.search_text.end(), '\0');
  return QString::fromUtf8(state.search_text.data(), end - state.search_text.begin());
}

}  // namespace

CChipSelectDlg::CChipSelectDlg(const Catalogue* catalogue, ChipDialogState& state, std::int32_t language_flag,
                               QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), state_(state), working_(state) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

  auto* type_group = WithId(new QGroupBox(this), kTypeGroupId);
  auto* type_layout = new QVBoxLayout(type_group);
  types_ = new QButtonGroup(this);
  for (int filter = 0; filter <= 5; ++filter) {
    auto* radio = WithId(new QRadioButton(type_group), kFirstTypeId + filter);
    types_->addButton(radio, filter);
    type_layout->addWidget(radio);
  }

  auto* search_group = WithId(new QGroupBox(this), kSearchGroupId);
  auto* search_layout = new QVBoxLayout(search_group);
  search_ = WithId(new QLineEdit(search_group), kSearchId);
  search_->setMaxLength(kSearchChars);
  search_layout->addWidget(search_);

  auto* mfc_group = WithId(new QGroupBox(this), kMfcGroupId);
  auto* mfc_layout = new QVBoxLayout(mfc_group);
  mfc_list_ = WithId(new QListWidget(mfc_group), kMfcListId);
  mfc_list_->setFont(fixed);
  mfc_layout->addWidget(mfc_list_);

  auto* chip_group = WithId(new QGroupBox(this), kChipGroupId);
  auto* chip_layout = new QVBoxLayout(chip_group);
  chip_list_ = WithId(new QListWidget(chip_group), kChipListId);
  chip_list_->setFont(fixed);
  chip_layout->addWidget(chip_list_);

  logo_ = WithId(new QLabel(this), kLogoId);
  logo_->setFixedSize(120, 48);
  logo_->setAlignment(Qt::AlignCenter);
  full_name_ = WithId(new QLabel(this), kFullNameId);
  full_name_->setWordWrap(true);
  auto* total_label = WithId(new QLabel(this), kTotalLabelId);
  total_ = WithId(new QLabel(this), kTotalId);

  auto* select = WithId(new QPushButton(this), kSelectId);
  auto* cancel = WithId(new QPushButton(this), kCancelId);
  select->setDefault(true);

  auto* left = new QVBoxLayout;
  left->addWidget(type_group);
  left->addWidget(search_group);
  left->addWidget(logo_, 0, Qt::AlignHCenter);
  left->addWidget(full_name_);
  auto* total_row = new QHBoxLayout;
  total_row->addWidget(total_label);
  total_row->addWidget(total_);
  total_row->addStretch();
  left->addLayout(total_row);
  left->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(select);
  buttons->addWidget(cancel);
  left->addLayout(buttons);

  auto* main = new QHBoxLayout(this);
  main->addLayout(left);
  main->addWidget(mfc_group, 1);
  main->addWidget(chip_group, 1);
  resize(640, 440);

  // Opening: the remembered text and filter, the lists at the remembered
  // positions, and the catalogue's total.
  search_->setText(SearchTextOf(working_));
  if (QAbstractButton* radio = types_->button(std::clamp(working_.type_filter, 0, 5))) radio->setChecked(true);
  FillLists();
  if (catalogue_ == nullptr) ShowTotal();
  Relabel(language_flag);
  // Typing a part number is the usual first step.
  search_->setFocus(Qt::OtherFocusReason);
  search_->selectAll();

  connect(types_, &QButtonGroup::idClicked, this, &CChipSelectDlg::OnTypeChanged);
  connect(search_, &QLineEdit::textEdited, this, &CChipSelectDlg::OnSearchEdited);
  connect(mfc_list_, &QListWidget::currentRowChanged, this, &CChipSelectDlg::OnManufacturerChanged);
  connect(chip_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_ && row >= 0) working_.chip_position = row;
  });
  connect(chip_list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(select, &QPushButton::clicked, this, &CChipSelectDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CChipSelectDlg::reject);
}

void CChipSelectDlg::Relabel(std::int32_t language_flag) { ApplyCaptionTable(this, kCaptions, language_flag); }

std::string CChipSelectDlg::SearchKey() const {
  std::string key(working_.search_text.data());
  std::erase(key, ' ');
  return key;
}

void CChipSelectDlg::FillLists() {
  if (catalogue_ == nullptr) return;
  filling_ = true;
  mfc_list_->clear();
  chip_list_->clear();
  chips_.clear();
  const std::string key = SearchKey();
  mfcs_ = catalogue_->MatchingManufacturers(key, working_.type_filter);
  if (mfcs_.size() > 300) mfcs_.resize(300);
  ShowTotal();
  if (mfcs_.empty()) {
    logo_->setPixmap(DefaultPicture());
    full_name_->clear();
    filling_ = false;
    return;
  }
  for (std::int32_t mfc : mfcs_) {
    const auto info = catalogue_->Manufacturer(mfc);
    mfc_list_->addItem(info ? Qs(info->short_name) : QString());
  }
  const int position = working_.mfc_position;
  if (position >= 0 && position < mfc_list_->count()) {
    mfc_list_->setCurrentRow(position);
    mfc_list_->scrollToItem(mfc_list_->item(position), QAbstractItemView::PositionAtTop);
    ShowManufacturer(position);
    FillChips();
    const int chip_position = working_.chip_position;
    if (chip_position >= 0 && chip_position < chip_list_->count()) {
      chip_list_->setCurrentRow(chip_position);
      chip_list_->scrollToItem(chip_list_->item(chip_position), QAbstractItemView::PositionAtTop);
    }
  }
  filling_ = false;
}

void CChipSelectDlg::PreselectChip(std::int32_t mfc, std::int32_t chip) {
  const auto mfc_at = std::find(mfcs_.begin(), mfcs_.end(), mfc);
  if (mfc_at == mfcs_.end()) return;
  const int mfc_row = static_cast<int>(mfc_at - mfcs_.begin());
  filling_ = true;
  if (mfc_list_->currentRow() != mfc_row) {
    mfc_list_->setCurrentRow(mfc_row);
    ShowManufacturer(mfc_row);
    FillChips();
  }
  const auto chip_at = std::find(chips_.begin(), chips_.end(), chip);
  if (chip_at != chips_.end()) {
    const int chip_row = static_cast<int>(chip_at - chips_.begin());
    chip_list_->setCurrentRow(chip_row);
    chip_list_->scrollToItem(chip_list_->item(chip_row), QAbstractItemView::PositionAtCenter);
    working_.mfc_position = mfc_row;
    working_.chip_position = chip_row;
  }
  mfc_list_->scrollToItem(mfc_list_->item(mfc_row), QAbstractItemView::PositionAtCenter);
  filling_ = false;
}

void CChipSelectDlg::ShowTotal() {
  if (catalogue_ == nullptr) {
    total_->setText(QStringLiteral("0"));
    return;
  }
  // Without a filter the catalogue's total; with one, the chips it lets through.
  const std::string key = SearchKey();
  if (key.empty() && working_.type_filter == 0) {
    total_->setText(QString::number(catalogue_->ChipTotal()));
    return;
  }
  std::size_t matching = 0;
  for (std::int32_t mfc : mfcs_) matching += catalogue_->MatchingChips(key, mfc, working_.type_filter).size();
  total_->setText(QString::number(matching));
}

void CChipSelectDlg::FillChips() {
  chip_list_->clear();
  chips_.clear();
  const int position = mfc_list_->currentRow();
  if (catalogue_ == nullptr || position < 0 || position >= static_cast<int>(mfcs_.size())) return;
  const std::int32_t mfc = mfcs_[static_cast<std::size_t>(position)];
  chips_ = catalogue_->MatchingChips(SearchKey(), mfc, working_.type_filter);
  if (chips_.size() > 4000) chips_.resize(4000);
  for (std::int32_t chip : chips_) {
    const auto record = catalogue_->Record({mfc, chip});
    chip_list_->addItem(record ? Qs(record->Name()) : QString());
  }
}

void CChipSelectDlg::ShowManufacturer(int position) {
  if (catalogue_ == nullptr || position < 0 || position >= static_cast<int>(mfcs_.size())) return;
  const auto info = catalogue_->Manufacturer(mfcs_[static_cast<std::size_t>(position)]);
  logo_->setPixmap(info ? ManufacturerBadge(Qs(info->short_name)) : DefaultPicture());
  full_name_->setText(info ? Qs(info->full_name) : QString());
}

void CChipSelectDlg::OnTypeChanged(int id) {
  working_.type_filter = id;
  working_.mfc_position = 0;
  working_.chip_position = 0;
  FillLists();
}

void CChipSelectDlg::OnSearchEdited(const QString& text) {
  StoreSearchText(text, working_);
  working_.mfc_position = 0;
  working_.chip_position = 0;
  FillLists();
}

void CChipSelectDlg::OnManufacturerChanged(int row) {
  if (filling_ || row < 0) return;
  working_.mfc_position = row;
  ShowManufacturer(row);
  filling_ = true;
  FillChips();
  working_.chip_position = 0;
  if (chip_list_->count() > 0) chip_list_->setCurrentRow(0);
  filling_ = false;
}

void CChipSelectDlg::accept() {
  const int mfc_row = mfc_list_->currentRow();
  const int chip_row = chip_list_->currentRow();
  if (mfc_row < 0 || chip_row < 0 || mfc_row >= static_cast<int>(mfcs_.size()) ||
      chip_row >= static_cast<int>(chips_.size())) {
    return;  // nothing chosen: the dialog stays open
  }
  working_.mfc_position = mfc_row;
  working_.chip_position = chip_row;
  working_.mfc_index = mfcs_[static_cast<std::size_t>(mfc_row)];
  working_.chip_index = chips_[static_cast<std::size_t>(chip_row)];
  state_ = working_;
  QDialog::accept();
}

QPixmap CChipSelectDlg::ManufacturerBadge(const QString& short_name) {
  QPixmap pixmap(120, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 100, 112), 2));
  p.setBrush(QColor(236, 240, 244));
  p.drawRoundedRect(QRectF(2, 2, 116, 44), 8, 8);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(18);
  p.setFont(font);
  p.setPen(QColor(36, 70, 122));
  p.drawText(QRect(4, 4, 112, 40), Qt::AlignCenter, short_name.left(10));
  return pixmap;
}

QPixmap CChipSelectDlg::DefaultPicture() {
  QPixmap pixmap(120, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(QColor(160, 166, 174), 1, Qt::DashLine));
  p.drawRoundedRect(QRectF(2, 2, 116, 44), 8, 8);
  p.setBrush(QColor(90, 96, 104));
  p.setPen(Qt::NoPen);
  p.drawRect(QRect(46, 12, 28, 24));
  p.setPen(QColor(150, 156, 164));
  for (int y = 15; y <= 33; y += 6) {
    p.drawLine(40, y, 46, y);
    p.drawLine(74, y, 80, y);
  }
  return pixmap;
}

}  // namespace brenvo::gui
