/*
 * Edits the automatic serial number settings on a working copy, copy_, which replaces the stored
 * settings only when OnSave has validated it. The fixed controls are built once; the contents of
 * the operations group are deleted and rebuilt for each mode. Edit handlers write into copy_ at
 * once, so testing and saving read copy_ and not the fields. A test generates a serial from the
 * copy with the workbench's buffers and asks the view to show the place. The function at the end
 * connects the dialog's signals to the view and runs it.
 */
#include "gui/serials/serial_number_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <array>
#include <system_error>

#include "core/buffers/buffers.h"
#include "core/serials/serial_generator.h"
#include "core/serials/serial_settings_file.h"
#include "core/serials/serial_texts.h"
#include "core/serials/serial_validation.h"
#include "gui/files/file_commands.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/widgets/hex_entry_edit.h"

namespace brenvo::gui {

namespace {

using D = CSerialNumberDlg;

// Applied to the whole dialog at opening and to the operations group after each mode change. The
// user-row radio is absent because its caption depends on the chip; ApplyCaptions sets it. The
// four date formats use consecutive ids from kDateFormat0Id, the way BuildDateControls numbers
// them.
constexpr CaptionRow kCaptions[] = {
    {D::kDialogId, "自动序列号设置", "Automatic Serial Number Settings"},
    {D::kModeGroupId, "序列号方式", "Serial Number Mode"},
    {D::kIncrementRadioId, "递增", "Increment"},
    {D::kDateTimeRadioId, "日期时间", "Date and Time"},
    {D::kRandomRadioId, "随机数", "Random"},
    {D::kLibraryRadioId, "用户库", "User Library"},
    {D::kAreaGroupId, "写入区域", "Write Into"},
    {D::kCodeRadioId, "程序存储器", "CODE Memory"},
    {D::kDataRadioId, "数据存储器", "DATA Memory"},
    {D::kUserIdRadioId, "用户ID", "USERID"},
    {D::kEnableId, "启用自动序列号", "Enable serial numbers"},
    {D::kOperationsGroupId, "参数设置", "Settings"},
    {D::kRecordLabelId, "记录文件:", "Record file:"},
    {D::kBrowseId, "浏览...", "Browse..."},
    {D::kTestId, "测试", "Test"},
    {D::kSaveId, "保存", "Save"},
    {D::kCancelId, "取消", "Cancel"},
    {D::kStartLabelId, "起始地址:0x", "Start Addr:0x"},
    {D::kLengthLabelId, "序列号长度:", "SN.Length:"},
    {D::kValueLabelId, "初始值:", "Initial value:"},
    {D::kStepLabelId, "递增步长(10):", "Inc.Step(10):"},
    {D::kCodeGroupId, "编码", "CODE"},
    {D::kCodeHexId, "HEX码", "HEX"},
    {D::kCodeAsciiId, "ASCII码", "ASCII"},
    {D::kFormatGroupId, "递增格式", "Inc.Format"},
    {D::kFormatHexId, "十六进制", "HEX"},
    {D::kFormatDecId, "十进制", "DEC"},
    {D::kFromHighId, "从高地址开始存放", "Inc.from high address"},
    {D::kCharFormatGroupId, "字符格式", "Char Format"},
    {D::kDateFormat0Id, "YYYY-MM-DD 00:00", "YYYY-MM-DD 00:00"},
    {D::kDateFormat0Id + 1, "YYYY-MM-DD +5字节递增", "YYYY-MM-DD +5 bytes INC."},
    {D::kDateFormat0Id + 2, "YYYY-MM-DD 00:00+8字节递增", "YYYY-MM-DD 00:00+8 bytes INC."},
    {D::kDateFormat0Id + 3, "YYYY-MM-DD 00:00+16字节随机数", "YYYY-MM-DD 00:00+16 bytes Radom"},
    {D::kLibraryLabelId, "用户库文件:", "Library file:"},
    {D::kDescriptionLabelId, "说明:", "Description:"},
};

constexpr Bilingual kEncryptionCaption{"加密表", "Encryption.TB"};
constexpr Bilingual kUserRowCaption{"用户行", "User.Row"};
constexpr Bilingual kLibraryNote{"请将用户库（.so 文件）复制到 SERIALNUMBER 文件夹：\n%s",
                                 "Copy your library (.so file) into the \\SERIALNUMBER folder:\n%s"};
constexpr Bilingual kRecordTitle{"请输入或选择文件名", "Please Input or Select a filename"};
constexpr Bilingual kRecordSet{"设置", "Set"};
constexpr Bilingual kRecordNone{"不记录", "No Record"};

// The length the date formats' texts have.
constexpr int kDateLength[4] = {16, 16, 24, 32};

// Eight upper-case digits with leading zeros: 0x1F0 gives 000001F0.
QString Hex8(std::uint32_t value) { return QString::asprintf("%.8X", value); }

}  // namespace

CSerialNumberDlg::CSerialNumberDlg(Workbench& workbench, Notifier& notifier, std::filesystem::path app_dir,
                                   QWidget* parent)
    : QDialog(parent),
      workbench_(workbench),
      notifier_(notifier),
      app_dir_(std::move(app_dir)),
      copy_(workbench.settings.serial) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  setModal(true);
  font_ = std::make_unique<QFont>(QStringLiteral("Times New Roman"));
  font_->setPixelSize(14);
  // A mode or area no radio stands for (a damaged file) is shown as the first.
  if (copy_.mode > kSerialModeLibrary) copy_.mode = kSerialModeIncrement;
  // The fixed controls come first, since the captions, the radios and the mode controls below all
  // need them.
  BuildFixedControls();
  ApplyCaptions();
  // Checking a radio from code emits no idClicked, so SelectMode does not run here and the
  // constructor makes its two calls itself.
  modes_->button(copy_.mode)->setChecked(true);
  enable_->setChecked(copy_.enabled != 0);
  record_->setText(Qs(copy_.RecordFile()));
  // Must come before BuildModeControls: it may change the area, and the area decides how the start
  // address is shown.
  ApplyAreaRules();
  BuildModeControls();
}

CSerialNumberDlg::~CSerialNumberDlg() = default;

template <class W>
W* CSerialNumberDlg::Create(W* widget, int id, int x, int y, int w, int h) {
  WithId(widget, id);
  // The operation's own controls use a font of fixed pixel size, so their
  // places need no scaling.
  widget->setGeometry(x, y, w, h);
  widget->setFont(*font_);
  // Only direct children of the operations group are recorded. A radio inside a nested group box
  // is deleted by that box; recording it too would delete it twice.
  if (widget->parentWidget() == operations_) created_.push_back(widget);
  // A child added to a parent that is already visible stays hidden until it is shown, which
  // matters when the mode changes in the open dialog.
  widget->show();
  return widget;
}

void CSerialNumberDlg::BuildFixedControls() {
  SetFormFixedSize(this, 620, 410);
  // A group box of four radios, numbered 0-3 in their button group.
  const auto radio_column = [this](int group_id, int y, const std::array<int, 4>& ids) {
    auto* group = WithId(new QGroupBox(this), group_id);
    SetFormGeometry(group, 10, y, 180, 126);
    auto* buttons = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
      auto* radio = WithId(new QRadioButton(group), ids[static_cast<std::size_t>(i)]);
      SetFormGeometry(radio, 12, 24 + 24 * i, 160, 22);
      buttons->addButton(radio, i);
    }
    return buttons;
  };
  modes_ =
      radio_column(kModeGroupId, 8, {kIncrementRadioId, kDateTimeRadioId, kRandomRadioId, kLibraryRadioId});
  connect(modes_, &QButtonGroup::idClicked, this, &CSerialNumberDlg::SelectMode);
  // The position in this list is the number kept in copy_.area, and the offered array in
  // ApplyAreaRules follows the same order. Reordering the radios would change the meaning of
  // stored settings.
  areas_ = radio_column(kAreaGroupId, 140, {kCodeRadioId, kDataRadioId, kUserRowRadioId, kUserIdRadioId});
  connect(areas_, &QButtonGroup::idClicked, this, [this](int area) {
    copy_.area = static_cast<std::uint8_t>(area);
    // The stored address does not change with the area, but its display can: the code area of a
    // word-addressed chip shows half the byte address.
    ShowStartAddress();
  });

  enable_ = WithId(new QCheckBox(this), kEnableId);
  SetFormGeometry(enable_, 10, 274, 190, 22);
  connect(enable_, &QCheckBox::toggled, this, [this](bool on) { copy_.enabled = on ? 1 : 0; });

  operations_ = WithId(new QGroupBox(this), kOperationsGroupId);
  SetFormGeometry(operations_, 200, 8, 410, 288);

  SetFormGeometry(WithId(new QLabel(this), kRecordLabelId), 10, 310, 90, 24);
  record_ = WithId(new QLineEdit(this), kRecordEditId);
  SetFormGeometry(record_, 100, 310, 410, 24);
  // textEdited fires for user input only, so the setText calls in the handlers of this dialog do
  // not call them again.
  connect(record_, &QLineEdit::textEdited, this, &CSerialNumberDlg::OnRecordEdited);
  auto* browse = WithId(new QPushButton(this), kBrowseId);
  SetFormGeometry(browse, 520, 308, 90, 28);
  connect(browse, &QPushButton::clicked, this, &CSerialNumberDlg::OnBrowse);

  auto* test = WithId(new QPushButton(this), kTestId);
  auto* save = WithId(new QPushButton(this), kSaveId);
  auto* cancel = WithId(new QPushButton(this), kCancelId);
  SetFormGeometry(test, 200, 362, 100, 30);
  SetFormGeometry(save, 340, 362, 100, 30);
  SetFormGeometry(cancel, 480, 362, 100, 30);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
  // would then press one of them.
  for (QPushButton* b : {test, save, cancel, browse}) b->setAutoDefault(false);
  connect(test, &QPushButton::clicked, this, &CSerialNumberDlg::OnTest);
  connect(save, &QPushButton::clicked, this, &CSerialNumberDlg::OnSave);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSerialNumberDlg::ApplyCaptions() {
  ApplyCaptionTable(this, kCaptions, Language());
  // One radio serves two purposes: it is the encryption table for protocols that have one and the
  // user row for the others.
  areas_->button(kSerialAreaUserRow)
      ->setText(Text(HasEncryptionTable(workbench_.chip.protocol) ? kEncryptionCaption : kUserRowCaption,
                     Language()));
}

// Enables the areas the chip has and moves the choice to the code area if the chosen one is not
// offered. In library mode all four radios are disabled and copy_.area is left alone, so the
// earlier choice is still there when another mode is selected.
void CSerialNumberDlg::ApplyAreaRules() {
  const SelectedChip& chip = workbench_.chip;
  const bool library = copy_.mode == kSerialModeLibrary;
  const bool offered[4] = {true, chip.data_size > 0, chip.extra_size > 0,
                           (chip.flags & chip_flags::kUserIdArea) != 0};
  for (int a = 0; a < 4; ++a) areas_->button(a)->setEnabled(!library && offered[a]);
  // The range test must stand before the array access, as a stored area can be above 3. With
  // data_size 0, a stored data area falls back to code.
  if (!library && (copy_.area > kSerialAreaUserId || !offered[copy_.area])) copy_.area = kSerialAreaCode;
  if (copy_.area <= kSerialAreaUserId) areas_->button(copy_.area)->setChecked(true);
}

void CSerialNumberDlg::SelectMode(int mode) {
  copy_.mode = static_cast<std::uint8_t>(mode);
  // A library loaded for the previous mode is dropped together with its error text;
  // BuildLibraryControls loads the stored one again when library mode returns.
  library_.reset();
  library_error_.clear();
  ApplyAreaRules();
  BuildModeControls();
}

void CSerialNumberDlg::ClearModeControls() {
  for (QWidget* w : created_) delete w;
  created_.clear();
  // The pointers must not outlive the widgets: ShowStartAddress and OnTest test for null to learn
  // whether the current mode has the field.
  start_ = length_ = value_ = step_ = nullptr;
  libraries_ = nullptr;
  description_ = nullptr;
}

void CSerialNumberDlg::BuildModeControls() {
  ClearModeControls();
  switch (copy_.mode) {
    case kSerialModeIncrement:
      BuildIncrementControls();
      break;
    case kSerialModeDateTime:
      BuildDateControls();
      break;
    case kSerialModeRandom:
      // Random numbers need only an address and a length, so value_ and step_ stay null in this
      // mode.
      BuildAddressControls(30);
      break;
    default:
      BuildLibraryControls();
      break;
  }
  // The labels and buttons are created without text, so this has to follow the building of the
  // controls.
  ApplyCaptionTable(operations_, kCaptions, Language());
}

// Whether the start address is shown and typed in words. copy_.start_address itself is kept in
// bytes: ShowStartAddress halves it and OnStartEdited doubles it.
bool CSerialNumberDlg::WordAddressed() const {
  return workbench_.chip.DisplayUnit() == 1 && copy_.area == kSerialAreaCode;
}

void CSerialNumberDlg::ShowStartAddress() {
  if (start_ == nullptr) return;
  const auto stored = static_cast<std::uint32_t>(copy_.start_address);
  // A stored 0x200 is shown as 00000100 when word-addressed and as 00000200 otherwise.
  start_->setText(Hex8(WordAddressed() ? stored / 2 : stored));
}

void CSerialNumberDlg::BuildAddressControls(int y) {
  Create(new QLabel(operations_), kStartLabelId, 10, y, 110, 24);
  start_ = Create(new CHexEntryEdit(operations_), kStartEditId, 120, y, 90, 24);
  Create(new QLabel(operations_), kLengthLabelId, 225, y, 95, 24);
  length_ = Create(new QLineEdit(operations_), kLengthEditId, 320, y, 40, 24);
  length_->setMaxLength(2);
  length_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), length_));
  // Only the display is limited to 0-99, to fit the two-digit field; copy_.length keeps its value.
  // A length of 8 is shown as 08.
  length_->setText(QString::asprintf("%.2d", std::clamp(copy_.length, 0, 99)));
  ShowStartAddress();
  connect(start_, &QLineEdit::textEdited, this, &CSerialNumberDlg::OnStartEdited);
  connect(length_, &QLineEdit::textEdited, this, &CSerialNumberDlg::OnLengthEdited);
}

// Shared by the increment and date modes. The caller sets the maximum length and the text of the
// value field, as they differ between the two.
void CSerialNumberDlg::BuildValueAndStep(int value_y, int value_width, int step_y) {
  Create(new QLabel(operations_), kValueLabelId, 10, value_y, 110, 24);
  value_ = Create(new QLineEdit(operations_), kValueEditId, 120, value_y, value_width, 24);
  connect(value_, &QLineEdit::textEdited, this, &CSerialNumberDlg::OnValueEdited);
  Create(new QLabel(operations_), kStepLabelId, 10, step_y, 110, 24);
  step_ = Create(new QLineEdit(operations_), kStepEditId, 120, step_y, 60, 24);
  step_->setMaxLength(4);
  step_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), step_));
  step_->setText(QString::number(copy_.step));
  // An emptied field stores a step of 0.
  connect(step_, &QLineEdit::textEdited, this, [this](const QString& text) { copy_.step = text.toUInt(); });
}

void CSerialNumberDlg::BuildIncrementControls() {
  BuildAddressControls(30);
  BuildValueAndStep(64, 280, 98);
  // This is the field's own limit; OnValueEdited also holds the text to two characters per byte of
  // the serial length.
  value_->setMaxLength(64);
  value_->setText(Qs(copy_.CurrentValue()));

  const auto radio_pair = [this](int group_id, int x, int first_id, int second_id, int checked) {
    auto* group = Create(new QGroupBox(operations_), group_id, x, 134, 185, 58);
    // The button group belongs to its box and goes with it when the mode changes. Its ids 0 and 1
    // are the values the handlers below store in copy_.
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < 2; ++i) {
      auto* radio = Create(new QRadioButton(group), i == 0 ? first_id : second_id, 12 + 85 * i, 24, 80, 24);
      buttons->addButton(radio, i);
    }
    // A stored value other than 0 selects the second radio, so one of the pair is checked whatever
    // the settings held.
    buttons->button(checked != 0 ? 1 : 0)->setChecked(true);
    return buttons;
  };
  QButtonGroup* code = radio_pair(kCodeGroupId, 10, kCodeHexId, kCodeAsciiId, copy_.code);
  connect(code, &QButtonGroup::idClicked, this,
          [this](int id) { copy_.code = static_cast<std::uint8_t>(id); });
  QButtonGroup* format = radio_pair(kFormatGroupId, 215, kFormatHexId, kFormatDecId, copy_.increment_format);
  connect(format, &QButtonGroup::idClicked, this,
          [this](int id) { copy_.increment_format = static_cast<std::uint8_t>(id); });
  auto* high = Create(new QCheckBox(operations_), kFromHighId, 10, 204, 300, 24);
  high->setChecked(copy_.from_high_address != 0);
  connect(high, &QCheckBox::toggled, this, [this](bool on) { copy_.from_high_address = on ? 1 : 0; });
}

void CSerialNumberDlg::BuildDateControls() {
  BuildAddressControls(30);
  auto* group = Create(new QGroupBox(operations_), kCharFormatGroupId, 10, 62, 390, 130);
  auto* formats = new QButtonGroup(group);
  for (int f = 0; f < 4; ++f) {
    auto* radio = Create(new QRadioButton(group), kDateFormat0Id + f, 12, 22 + 26 * f, 360, 24);
    formats->addButton(radio, f);
  }
  // The value and step fields must exist before OnDateFormat is called below, because it enables
  // or disables both.
  BuildValueAndStep(204, 120, 238);
  // A stored format above 3 has no radio and no entry in kDateLength, so it is treated as format
  // 0.
  const int format = copy_.date_format <= 3 ? copy_.date_format : 0;
  formats->button(format)->setChecked(true);
  connect(formats, &QButtonGroup::idClicked, this, &CSerialNumberDlg::OnDateFormat);
  // Opening shows the stored format without resetting the stored length.
  const std::int32_t length = copy_.length;
  // Called directly because setChecked emits no idClicked. It would turn a stored length of 20
  // with format 0 into 16, which is why the length is put back afterwards.
  OnDateFormat(format);
  copy_.length = length;
  length_->setText(QString::asprintf("%.2d", std::clamp(length, 0, 99)));
}

// Takes over a format, which must be 0-3 as it indexes kDateLength, and sets the length that
// belongs to it. Format 2, for example, has 16 characters of date and time plus 8 of counter, 24
// in all.
void CSerialNumberDlg::OnDateFormat(int format) {
  copy_.date_format = static_cast<std::uint8_t>(format);
  copy_.length = kDateLength[format];
  length_->setText(QString::asprintf("%.2d", copy_.length));
  // Only formats 1 and 2 contain an incrementing part, so the value and step fields are of use to
  // them alone.
  const bool counter = format == 1 || format == 2;
  value_->setEnabled(counter);
  step_->setEnabled(counter);
  if (counter) {
    // The limit has to be set before the text so that setText cuts to it. A stored 12345678
    // becomes 12345 in format 1, and going on to format 2 does not bring the last three characters
    // back.
    value_->setMaxLength(format == 1 ? 5 : 8);
    value_->setText(Qs(copy_.CurrentValue()));
    // What the field could not take is not kept either.
    copy_.SetCurrentValue(value_->text().toStdString());
  } else {
    value_->clear();  // the stored value stays for formats 1 and 2
  }
}

std::vector<std::filesystem::path> CSerialNumberDlg::LibraryDirs() const {
  return workbench_.serials.LibraryDirs();
}

void CSerialNumberDlg::BuildLibraryControls() {
  const std::vector<std::filesystem::path> dirs = LibraryDirs();
  std::error_code ec;
  // With the error code argument a failure does not throw; the dialog still opens and the list is
  // filled from whatever folders there are.
  if (!dirs.empty()) std::filesystem::create_directories(dirs.front(), ec);  // where the note sends the user

  Create(new QLabel(operations_), kLibraryLabelId, 10, 30, 110, 24);
  libraries_ = Create(new QComboBox(operations_), kLibraryListId, 120, 30, 280, 26);
  for (const std::string& name : ListSerialLibraries(dirs)) libraries_->addItem(Qs(name));
  Create(new QLabel(operations_), kDescriptionLabelId, 10, 64, 110, 24);
  description_ = Create(new QListWidget(operations_), kDescriptionListId, 10, 88, 390, 130);
  auto* note = Create(new QLabel(operations_), kLibraryNoteId, 10, 224, 390, 56);
  note->setWordWrap(true);
  const std::string folder = dirs.empty() ? std::string() : dirs.front().string();
  note->setText(Qs(Format(Pick(kLibraryNote, Language()), folder.c_str())));

  const QString stored = Qs(copy_.LibraryFile());
  // findText gives -1 for a library that is not in the list, which leaves the box without a
  // selection. The call below still tries to load it by its stored name, so the user sees the
  // error text.
  libraries_->setCurrentIndex(libraries_->findText(stored));
  connect(libraries_, &QComboBox::activated, this, &CSerialNumberDlg::OnLibraryChosen);
  OnLibraryChosen(-2);  // show (and load) the stored library
}

// Loads the library named in copy_ and shows its description. A negative index keeps the stored
// name, which is how BuildLibraryControls loads without a choice by the user.
void CSerialNumberDlg::OnLibraryChosen(int index) {
  library_.reset();
  library_error_.clear();
  if (index >= 0) copy_.SetLibraryFile(libraries_->itemText(index).toStdString());
  description_->clear();
  const std::string name = copy_.LibraryFile();
  // No library chosen yet is not an error: only the empty headings are shown, without a beep, and
  // library_ stays null.
  if (name.empty()) {
    description_->addItems({QStringLiteral("[Device]----------"), QStringLiteral("[Description]")});
    return;
  }
  // On failure the text stays in library_error_ as well as in the list, because Validate passes it
  // on later.
  library_ = SerialLibrary::Load(LibraryDirs(), name, Language(), library_error_);
  if (!library_) {
    description_->addItem(Qs(library_error_));
    notifier_.Beep();
    return;
  }
  const SerialLibrary::Info info = library_->GetInfo();
  description_->addItem(QStringLiteral("[Device]") + Qs(info.chip_name));
  description_->addItem(QStringLiteral("[Description]"));
  for (const std::string& line : info.lines) description_->addItem(Qs(line));
}

void CSerialNumberDlg::OnStartEdited(const QString& text) {
  bool ok = false;
  std::uint64_t value = text.isEmpty() ? 0 : text.toULongLong(&ok, 16);
  // The value is 64 bits wide, so doubling a 32-bit word address cannot wrap round and slip under
  // the size limit.
  if (WordAddressed()) value *= 2;
  const std::uint64_t code_size = workbench_.chip.code_size;
  // The test for zero comes first because code_size - 1 would wrap to a huge limit. With a code
  // size of 0x2000 and word addressing, 0FFF gives 0x1FFE and is accepted, while 1000 gives 0x2000
  // and resets the address to 0.
  if (code_size == 0 || value > code_size - 1) {
    notifier_.ShowMessage(Pick(serial_texts::kOverChipSize, Language()));
    start_->setText(QStringLiteral("00000000"));
    value = 0;
  }
  copy_.start_address = static_cast<std::int32_t>(value);
}

void CSerialNumberDlg::OnLengthEdited(const QString& text) {
  // An empty field reads as length 0. The validator lets only digits through, so no negative
  // length can be typed.
  const int length = text.toInt();
  if (length > kSerialMaxLength) {
    notifier_.ShowMessage(Pick(serial_texts::kLengthLimit, Language()));
    // A length over the limit is replaced by 8, not by the previous length, and the field and
    // copy_ are set together to stay equal.
    length_->setText(QStringLiteral("8"));
    copy_.length = 8;
    return;
  }
  copy_.length = length;
}

void CSerialNumberDlg::OnValueEdited(const QString& text) {
  // Hexadecimal letters are kept in upper case, the form the advance prints.
  QString value = text.toUpper();
  // Two characters are allowed per byte of the serial: with length 4, the ninth character typed at
  // the end is dropped again. A negative stored length counts as 0.
  if (value.size() > 2 * static_cast<qsizetype>(std::max(copy_.length, 0))) {
    notifier_.ShowMessage(Pick(serial_texts::kValueOverLength, Language()));
    value.chop(1);
  }
  if (value != text) {
    // setText moves the cursor to the end, so its place is read before and restored after. Without
    // this, typing a lower-case letter in the middle would throw the cursor out of position. The
    // minimum covers a text that has just become shorter.
    const int cursor = std::min<int>(value_->cursorPosition(), static_cast<int>(value.size()));
    value_->setText(value);
    value_->setCursorPosition(cursor);
  }
  copy_.SetCurrentValue(value.toStdString());
}

void CSerialNumberDlg::OnRecordEdited(const QString& text) {
  if (!copy_.SetRecordFile(text.toStdString())) {
    notifier_.ShowMessage(
        Format(Pick(serial_texts::kRecordPathTooLong, Language()), text.toStdString().c_str()));
    // A refused path is not kept in the field, which goes back to the name copy_ holds.
    record_->setText(Qs(copy_.RecordFile()));
  }
}

void CSerialNumberDlg::OnBrowse() {
  std::optional<QString> chosen;
  // When set, choose_record_ supplies the path in place of the file dialog.
  if (choose_record_) {
    chosen = choose_record_();
  } else {
    QFileDialog dialog(this, Text(kRecordTitle, Language()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // lines are appended, nothing is replaced
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(QtFileFilters("Text Files(*.TXT)|*.TXT||"));
    dialog.setLabelText(QFileDialog::Accept, Text(kRecordSet, Language()));
    dialog.setLabelText(QFileDialog::Reject, Text(kRecordNone, Language()));
    if (!copy_.RecordFile().empty()) dialog.selectFile(Qs(copy_.RecordFile()));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first();
  }
  // Leaving the dialog by its reject button, labelled as no record, gives an empty path. That path
  // goes on to SetRecordFile and clears the record file, so cancelling here is a choice of its
  // own.
  QString path = chosen.value_or(QString());
  // The name log becomes log.txt, and LOG.TXT stays as it is. An empty path must stay empty, or
  // choosing no record would produce a file called .txt.
  if (!path.isEmpty() && !path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
    path += QStringLiteral(".txt");
  if (!copy_.SetRecordFile(path.toStdString())) {
    notifier_.ShowMessage(
        Format(Pick(serial_texts::kRecordPathTooLong, Language()), path.toStdString().c_str()));
    return;
  }
  record_->setText(path);
}

// Checks copy_ as it stands and shows the message, if there is one. library_ is null when none is
// loaded; library_error_ then says why if the last load failed.
bool CSerialNumberDlg::Validate() {
  const auto message =
      ValidateSerialSettings(copy_, workbench_.chip, library_.get(), library_error_, Language());
  if (!message) return true;
  notifier_.ShowMessage(*message);
  return false;
}

void CSerialNumberDlg::OnTest() {
  if (!Validate()) return;
  GeneratedSerial serial;
  if (!GenerateSerial(copy_, workbench_.chip, WorkbenchSerialBuffers(workbench_), workbench_.serials,
                      Language(), serial)) {
    notifier_.ShowMessage(serial.error);
    return;
  }
  // The generator is given copy_ itself, so the current value is read again for display. The field
  // is missing in random and library modes and disabled for date formats 0 and 3, where it must
  // stay empty.
  if (value_ != nullptr && value_->isEnabled()) value_->setText(Qs(copy_.CurrentValue()));
  ShowBufferSum(workbench_);
  int area = serial.area;
  std::uint32_t address = serial.address;
  // A library's regions are shown in turn, one per press.
  if (copy_.mode == kSerialModeLibrary && !serial.regions.empty()) {
    // With three regions, successive presses show regions 0, 1, 2 and then 0 again. The test for
    // an empty list above also keeps the remainder from dividing by zero.
    const SerialRegion& region =
        serial.regions[static_cast<std::size_t>(test_presses_++) % serial.regions.size()];
    area = region.area;
    address = region.start;
  }
  // There is no jump for the user-ID area, which lies above the user row in the numbering; the
  // view is only refreshed.
  if (area <= kSerialAreaUserRow) Q_EMIT ShowBufferPositionRequested(area, address);
  Q_EMIT RefreshBufferViewRequested();
}

void CSerialNumberDlg::OnSave() {
  if (!Validate()) return;
  // The settings carry the manufacturer and chip indexes selected at the time of saving.
  copy_.mfc_index = workbench_.settings.selected_mfc;
  copy_.chip_index = workbench_.settings.selected_chip;
  // Must precede the signal below: it carries no settings, so the workbench has to hold the new
  // ones by then.
  workbench_.settings.serial = copy_;
  // With a project open the settings are saved through the view; otherwise they go to the
  // configuration under the application folder.
  if (workbench_.ProjectOpen) {
    Q_EMIT SaveProjectSerialRequested();
  } else {
    SaveSerialSettingsToConfig(app_dir_, copy_, workbench_.settings, Language(), notifier_);
  }
  accept();
}

void OpenSerialNumberDialog(Workbench& workbench, Notifier& notifier, const std::filesystem::path& app_dir,
                            CTavoloView* view) {
  // The dialog lives on the stack for the length of exec, and its connections end with it. They
  // must be made before exec, which returns only when the dialog closes.
  CSerialNumberDlg dialog(workbench, notifier, app_dir, view);
  QObject::connect(&dialog, &CSerialNumberDlg::ShowBufferPositionRequested, view,
                   &CTavoloView::ShowBufferPosition);
  QObject::connect(&dialog, &CSerialNumberDlg::RefreshBufferViewRequested, view,
                   &CTavoloView::RefreshBufferView);
  QObject::connect(&dialog, &CSerialNumberDlg::SaveProjectSerialRequested, view,
                   &CTavoloView::SaveProjectSerial);
  dialog.exec();
}

}  // namespace brenvo::gui
