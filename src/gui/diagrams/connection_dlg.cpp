#include "gui/diagrams/connection_dlg.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <string>

#include "core/common/paths.h"
#include "core/workbench.h"
#include "gui/diagrams/connection_drawing.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

QString Caption(const Bilingual& text, std::int32_t language_flag, std::string_view chip_name) {
  const std::string name(chip_name);
  return Qs(Format(Pick(text, language_flag), name.c_str()));
}

// Decodes the picture by its contents, whatever its name says; a null image
// when the file is missing, unreadable or not a picture.
QImage LoadPicture(const std::filesystem::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

}  // namespace

ConnectionContent ConnectionContentOf(std::uint32_t package, std::uint8_t interface_byte) {
  if ((interface_byte & kInterfaceIcspBit) != 0) return ConnectionContent::kIcspPicture;
  if ((package & 0xFF) != 0) return ConnectionContent::kAdapterPicture;
  return ConnectionContent::kDrawing;
}

std::filesystem::path ConnectionPictureName(std::uint32_t package, std::uint8_t interface_byte) {
  switch (ConnectionContentOf(package, interface_byte)) {
    case ConnectionContent::kIcspPicture:
      return std::filesystem::path("img") / ("ICP" + std::to_string((package >> 8) & 0xFF) + ".JPG");
    case ConnectionContent::kAdapterPicture:
      return std::filesystem::path("img") / ("Adapter" + std::to_string(package & 0xFF) + ".JPG");
    case ConnectionContent::kDrawing:
      break;
  }
  return {};
}

CConnectionDlg::CConnectionDlg(std::string_view chip_name, std::uint32_t package, std::uint8_t interface_byte,
                               std::int32_t language_flag, const std::filesystem::path& data_dir,
                               QWidget* parent)
    : QDialog(parent),
      package_(package),
      content_(ConnectionContentOf(package, interface_byte)),
      language_flag_(language_flag),
      font_(ConnectionFont()) {
  WithId(this, kDialogId);
  setModal(true);
  setWindowTitle(Text(kConnectionDlgCaption, language_flag_));
  switch (content_) {
    case ConnectionContent::kIcspPicture:
      setWindowTitle(Caption(kIcspConnectionCaption, language_flag_, chip_name));
      break;
    case ConnectionContent::kAdapterPicture:
      setWindowTitle(Caption(kAdapterCaption, language_flag_, chip_name));
      break;
    case ConnectionContent::kDrawing:
      setWindowTitle(Caption(kPlacementCaption, language_flag_, chip_name));
      break;
  }
  if (content_ == ConnectionContent::kDrawing) {
    setFixedSize(kConnectionDrawingSize);
  } else {
    picture_path_ = data_dir / ConnectionPictureName(package, interface_byte);
    picture_ = LoadPicture(picture_path_);
    if (!picture_.isNull()) setFixedSize(picture_.size());
  }
  if (QScreen* screen = QApplication::primaryScreen()) {
    // A picture larger than the screen is shown from its top-left corner.
    const QRect available = screen->availableGeometry();
    if (!picture_.isNull()) setFixedSize(picture_.size().boundedTo(available.size()));
    move(available.center() - rect().center());
  }
}

bool CConnectionDlg::Run(Notifier& notifier) {
  if (content_ != ConnectionContent::kDrawing && picture_.isNull()) {
    notifier.ShowMessage(std::string(Pick(kPictureNotFound, language_flag_)) + picture_path_.string());
    return false;
  }
  exec();
  return true;
}

void CConnectionDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (content_ == ConnectionContent::kDrawing) {
    PaintConnectionDrawing(painter, package_, font_);
  } else if (!picture_.isNull()) {
    painter.drawImage(QPoint(0, 0), picture_);
  }
}

void ShowConnectionDiagram(const Workbench& workbench, Notifier& notifier, QWidget* parent) {
  CConnectionDlg dialog(workbench.chip.Name(), workbench.chip.package, workbench.InterfaceByte,
                        workbench.LanguageFlag, DataDir(), parent);
  dialog.Run(notifier);
}

}  // namespace brenvo::gui
