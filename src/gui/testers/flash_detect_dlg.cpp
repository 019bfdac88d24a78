/*
 * Finds the 25-series flash chip in the socket and lets the user pick its catalogue entry. A
 * detection runs for the chosen pin count and yields text lines, each tied to a manufacturer and
 * chip index, that fill the model list. Choosing a line looks both indexes up again, shows the
 * maker and the device ID text, and only then enables Select, which accepts the dialog. The pin
 * count is shared: the radios write it, the socket drawing reads it by reference, and the next
 * detection takes it as an argument.
 */
#include "gui/testers/flash_detect_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "core/catalogue/catalogue.h"
#include "core/testers/detect/flash_detect.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr CaptionRow kCaptions[] = {
    {CFlashDetectDlg::kDialogId, "自动识别25系列闪存", "Automatic selection of 25-series flash"},
    {CFlashDetectDlg::kSelectId, "选择", "Select"},
    {CFlashDetectDlg::kCancelId, "取消", "Cancel"},
    {CFlashDetectDlg::kDetectId, "检测", "Detect"},
    {CFlashDetectDlg::kStatusId, "请按图示把芯片放在锁紧座顶部，然后点击<检测>",
     "Put the chip at the top of the ZIF socket as shown, then press Detect"},
    {CFlashDetectDlg::kMakerLabelId, "厂商：", "Manufacturer:"},
    {CFlashDetectDlg::kModelLabelId, "型号：", "Model:"},
    {CFlashDetectDlg::kDescriptionGroupId, "功能说明", "Function description"},
    {CFlashDetectDlg::kPinGroupId, "引脚数", "Pin count"},
    {CFlashDetectDlg::kEightPinsId, "8脚", "8 pins"},
    {CFlashDetectDlg::kSixteenPinsId, "16脚", "16 pins"},
    {CFlashDetectDlg::kPictureGroupId, "ZIF-40位置", "ZIF-40 position"},
};
// The dialog's own Chinese instruction; the English one replaces it.
constexpr Bilingual kInstruction{
    "仅适用于8脚或16脚的25系列SPI闪存。检测后在型号列表中选择芯片并点击<选择>，该芯片即成为当前芯片。",
    "Only for 25-series SPI flash with 8 or 16 pins. After the detection choose the model in the list and "
    "press Select: that chip becomes the selected chip."};
constexpr Bilingual kNoCatalogue{"芯片库文件错误！", "IC List Dll file error!"};

// A COLORREF (0x00BBGGRR) as a colour.
QColor ColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Blue text on white for the status line, the maker and the model list.
void Highlight(QWidget* w) {
  // Labels and combo boxes draw from different palette roles, so background and text are set for
  // each. A plain label paints no background of its own, hence the auto fill.
  QPalette p = w->palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    p.setColor(role, Qt::white);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, Qt::blue);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// Draws the socket with the pin count current at each repaint. It holds a reference to the
// dialog's pins_, so that member must stay alive while the view can paint, and a change shows only
// after update().
class FlashPositionView final : public QWidget {
 public:
  FlashPositionView(const int& pins, QWidget* parent) : QWidget(parent), pins_(pins) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintFlashPosition(painter, rect(), pins_);
  }

 private:
  const int& pins_;
};

}  // namespace

// Draws a 90 by 205 socket with the chip at its top end, in fixed pixels that do not scale with
// the box. Painting goes from back to front: the filled chip body has to come after the contacts
// it covers. The painter's state is restored for the caller.
void PaintFlashPosition(QPainter& p, const QRect& box, int pins) {
  const int x0 = box.left() + std::max((box.width() - 90) / 2, 10);
  // The frame is centred and then moved 10 down, because the lever rises 21 above it. A box 310
  // high gives 105 / 2 + 10 = 62; a small box still keeps a margin of 10.
  const int y0 = box.top() + std::max((box.height() - 205) / 2 + 10, 10);
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ColorRef(0x646464), 3));
  p.drawRect(x0, y0, 90, 205);
  const QPoint lever[] = {{x0 + 3, y0},      {x0 + 3, y0 - 5},  {x0 + 6, y0 - 5}, {x0 + 8, y0 - 8},
                          {x0 + 8, y0 - 18}, {x0 + 6, y0 - 21}, {x0, y0 - 21},    {x0 - 2, y0 - 18},
                          {x0 - 2, y0 - 8},  {x0, y0 - 5},      {x0 + 3, y0 - 5}};
  p.drawPolyline(lever, static_cast<int>(std::size(lever)));

  p.setPen(QPen(ColorRef(0xBE5050), 1));
  // Twenty contact rows at a pitch of 10: the last starts at y0 + 195 and ends at y0 + 200, inside
  // the frame.
  for (int k = 0; k < 20; ++k) {
    p.drawRect(x0 + 8, y0 + 5 + 10 * k, 30, 5);
    p.drawRect(x0 + 53, y0 + 5 + 10 * k, 30, 5);
  }

  const QPen chip_pen(ColorRef(0x787878), 2);
  p.setPen(chip_pen);
  for (int k = 0; k < pins / 2; ++k) {
    p.drawLine(x0 + 19, y0 + 8 + 10 * k, x0 + 25, y0 + 8 + 10 * k);
    p.drawLine(x0 + 71, y0 + 8 + 10 * k, x0 + 65, y0 + 8 + 10 * k);
  }
  p.setBrush(ColorRef(0x505050));
  // Half the pins sit on each side, one per contact row. With 8 pins the last pin is at y0 + 38
  // and the body ends at y0 + 40; with 16 they are at y0 + 78 and y0 + 80.
  const int bottom = y0 + 10 * pins / 2;
  const QPoint body[] = {{x0 + 25, y0 + 5}, {x0 + 25, bottom},  {x0 + 65, bottom},  {x0 + 65, y0 + 5},
                         {x0 + 51, y0 + 5}, {x0 + 48, y0 + 10}, {x0 + 42, y0 + 10}, {x0 + 39, y0 + 5}};
  p.drawPolygon(body, static_cast<int>(std::size(body)));

  p.setPen(ColorRef(0xBEBEBE));
  p.setBrush(ColorRef(0xBEBEBE));
  p.drawEllipse(QRect(QPoint(x0 + 29, y0 + 11), QPoint(x0 + 37, y0 + 19)));
  p.restore();
}

CFlashDetectDlg::CFlashDetectDlg(Workbench& workbench, const Catalogue* catalogue, Notifier& notifier,
                                 std::filesystem::path index_path, QWidget* parent)
    : QDialog(parent),
      workbench_(workbench),
      catalogue_(catalogue),
      notifier_(notifier),
      index_path_(std::move(index_path)) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  SetFormFixedSize(this, 480, 330);
  const auto place = [this](auto* widget, int id, int x, int y, int w, int h) {
    WithId(widget, id);
    SetFormGeometry(widget, x, y, w, h);
    return widget;
  };

  picture_group_ = place(new QGroupBox(this), kPictureGroupId, 10, 8, 130, 310);
  picture_ = new FlashPositionView(pins_, picture_group_);
  // The group must already have its size here, since the picture takes its contents area once.
  picture_->setGeometry(picture_group_->contentsRect());

  auto* pin_group = place(new QGroupBox(this), kPinGroupId, 150, 8, 160, 52);
  auto* eight = place(new QRadioButton(pin_group), kEightPinsId, 10, 22, 70, 22);
  auto* sixteen = place(new QRadioButton(pin_group), kSixteenPinsId, 82, 22, 70, 22);
  // setChecked does not emit clicked, so SetPins is not called here and the starting value of
  // pins_ has to agree with this radio.
  eight->setChecked(true);
  connect(eight, &QRadioButton::clicked, this, [this] { SetPins(8); });
  connect(sixteen, &QRadioButton::clicked, this, [this] { SetPins(16); });
  auto* detect = place(new QPushButton(this), kDetectId, 325, 18, 145, 34);
  detect->setDefault(true);
  connect(detect, &QPushButton::clicked, this, &CFlashDetectDlg::Detect);

  auto* model_label = place(new QLabel(this), kModelLabelId, 150, 72, 95, 24);
  model_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  models_ = place(new QComboBox(this), kModelListId, 250, 72, 220, 24);
  models_->setMaxVisibleItems(12);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::TypeWriter);
  courier.setPixelSize(14);
  models_->setFont(courier);
  Highlight(models_);
  // activated comes only from a user's choice, so refilling the list in Detect does not run
  // OnModelChosen.
  connect(models_, &QComboBox::activated, this, &CFlashDetectDlg::OnModelChosen);

  auto* maker_label = place(new QLabel(this), kMakerLabelId, 150, 102, 95, 22);
  maker_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  maker_ = place(new QLabel(this), kMakerTextId, 250, 102, 220, 22);
  maker_->setAlignment(Qt::AlignCenter);
  Highlight(maker_);
  status_ = place(new QLabel(this), kStatusId, 150, 132, 320, 40);
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  Highlight(status_);

  auto* description = place(new QGroupBox(this), kDescriptionGroupId, 150, 178, 320, 82);
  auto* instruction = place(new QLabel(description), kDescriptionId, 8, 20, 304, 58);
  instruction->setWordWrap(true);
  instruction->setText(Qs(kInstruction.zh));  // the dialog's own text
  place(new QProgressBar(this), kProgressId, 150, 266, 320, 10)->setTextVisible(false);

  select_ = place(new QPushButton(this), kSelectId, 150, 286, 145, 32);
  select_->setEnabled(false);
  // Without auto-default, Enter keeps starting the detection even when the focus is on this
  // button.
  select_->setAutoDefault(false);
  connect(select_, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = place(new QPushButton(this), kCancelId, 325, 286, 145, 32);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  const std::int32_t lang = workbench_.LanguageFlag;
  ApplyCaptionTable(this, kCaptions, lang);
  if (!IsChinese(lang)) instruction->setText(Qs(kInstruction.en));
}

void CFlashDetectDlg::SetPins(int pins) {
  pins_ = pins;
  picture_->update();
}

// Select is disabled first, so a new run needs a new choice from the list. The list is replaced
// only once the detection gets past the index and programmer checks; the earlier returns leave its
// lines in place.
void CFlashDetectDlg::Detect() {
  select_->setEnabled(false);
  status_->clear();
  maker_->clear();
  if (catalogue_ == nullptr) {
    status_->setText(Text(kNoCatalogue, workbench_.LanguageFlag));
    notifier_.Beep();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const FlashDetection d = DetectFlash(workbench_, *catalogue_, index_path_, pins_, notifier_);
  // Override cursors stack, so this one is removed before any of the returns below.
  QApplication::restoreOverrideCursor();
  using End = FlashDetection::End;
  if (d.end == End::kNoIndex || d.end == End::kDamagedIndex) return;
  status_->setText(Qs(d.status));
  if (d.end == End::kNoProgrammer) return;

  // The list is sorted by its text; each line keeps the place it was made from.
  models_->clear();
  // The pointers refer into d.matches, which must stay unchanged until the items are added. Equal
  // lines keep their detection order.
  std::vector<const FlashMatch*> lines;
  for (const FlashMatch& m : d.matches) lines.push_back(&m);
  std::stable_sort(lines.begin(), lines.end(),
                   [](const FlashMatch* a, const FlashMatch* b) { return a->line < b->line; });
  // The indexes travel with the text as x = manufacturer and y = chip, so sorting cannot separate
  // them: a match at 12, 5 is read back as 12, 5 whatever its row.
  for (const FlashMatch* m : lines) models_->addItem(Qs(m->line), QPoint(m->where.mfc, m->where.chip));
  // Adding to an empty combo box selects its first item; -1 undoes that, so no model looks chosen
  // yet.
  models_->setCurrentIndex(-1);
  if (d.end == End::kFound) models_->showPopup();
}

// The row number is used only to fetch the stored indexes. chosen_ is written and Select enabled
// after both catalogue lookups succeed, so a line that no longer resolves changes nothing.
void CFlashDetectDlg::OnModelChosen(int index) {
  if (index < 0 || catalogue_ == nullptr) return;
  const QPoint where = models_->itemData(index).toPoint();
  const ChipLocation at{where.x(), where.y()};
  const auto maker = catalogue_->Manufacturer(at.mfc);
  const auto chip = catalogue_->Record(at);
  if (!maker || !chip) return;
  maker_->setText(Qs(maker->full_name));
  status_->setText(Qs(FlashDeviceIdText(*chip, workbench_.LanguageFlag)));
  chosen_ = at;
  select_->setEnabled(true);
}

}  // namespace brenvo::gui
