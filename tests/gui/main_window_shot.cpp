// A picture of the main window drawn by a real X server (run under xvfb-run):
// a chip selected, one byte marked changed and one selected. The pixels are
// looked up where the list's own geometry puts those cells in the window, so
// they are only right when the list is laid out, visible and painted with its
// colours. The picture is kept in the build tree for a reviewer.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "core/buffers/buffers.h"
#include "fake_catalogue.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tavolo_view.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

// Column 0 is the address; byte n is in row n / 16, column 1 + n % 16.
constexpr std::uint32_t kChangedByte = 0x11;
constexpr std::uint32_t kSelectedByte = 0x24;
constexpr std::uint32_t kPlainByte = 0x13;

bool Reddish(QRgb p) { return qRed(p) > 180 && qGreen(p) < 110 && qBlue(p) < 110; }
bool Dark(QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; }

int CountPixels(const QImage& image, const QRect& rect, bool (*test)(QRgb)) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (image.rect().contains(x, y) && test(image.pixel(x, y))) ++count;
    }
  }
  return count;
}

}  // namespace

class MainWindowShot : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void MarkedAndSelectedBytesShowInTheirColours() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      QSKIP("needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    }
    QTemporaryDir dir;
    Workbench workbench;
    RecordingNotifier notifier;
    test::FakeCatalogue catalogue;
    catalogue.Add("ATMEL", test::MakeChip("AT28C256", 1, 3, 0x8000));
    CMainFrame frame(workbench, &catalogue, notifier, dir.path().toStdString());
    workbench.settings.selected_mfc = 0;
    workbench.settings.selected_chip = 0;
    frame.View()->ApplyChipChange(false);

    const AreaView code = AreaBuffer(workbench.buffers, workbench.chip, kAreaCode);
    QVERIFY(code.length == 0x8000 && code.marks != nullptr);
    for (std::uint32_t i = 0; i < 0x40; ++i) code.data[i] = static_cast<std::uint8_t>(0x80 + i);
    code.marks[kChangedByte] = 1;
    code.marks[kSelectedByte] = 2;
    frame.View()->RefreshBufferView();

    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(200);  // let the server finish the first paint
    const QImage shot = frame.screen()->grabWindow(frame.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QStringLiteral(BRENVO_ARTEFACT_DIR "/main_window.png")));
    QCOMPARE(shot.size(), frame.size() * frame.devicePixelRatio());

    const CHexListCtrl* list = frame.View()->BufferList();
    QCOMPARE(list->CellText(1, 2), QString("91"));
    auto cell_rect = [&](std::uint32_t byte) {
      const int row = static_cast<int>(byte / 16);
      const int column = 1 + static_cast<int>(byte % 16);
      int left = 0;
      for (int c = 0; c < column; ++c) left += list->ColumnWidth(c);
      const QPoint at = list->mapTo(&frame, QPoint(left, list->HeaderHeight() + row * list->RowHeight()));
      // Inside the grid lines.
      return QRect(at + QPoint(2, 2), QSize(list->ColumnWidth(column) - 4, list->RowHeight() - 4));
    };

    const QRect changed = cell_rect(kChangedByte);
    const QRect plain = cell_rect(kPlainByte);
    const QRect selected = cell_rect(kSelectedByte);
    QVERIFY2(CountPixels(shot, changed, Reddish) > 3, "no red text in the changed byte's cell");
    QCOMPARE(CountPixels(shot, plain, Reddish), 0);
    QVERIFY2(CountPixels(shot, plain, Dark) > 3, "no black text in a plain byte's cell");
    QCOMPARE(QColor(shot.pixel(selected.topLeft())), CHexListCtrl::kSelectedColour);
    QCOMPARE(QColor(shot.pixel(selected.bottomRight())), CHexListCtrl::kSelectedColour);
    QVERIFY(QColor(shot.pixel(plain.topLeft())) != CHexListCtrl::kSelectedColour);

    // The same window in Chinese, kept for a reviewer to read the captions;
    // the switch must have repainted the window with other texts.
    frame.SetLanguage(kLanguageChinese);
    QTest::qWait(200);
    const QImage chinese =
        frame.screen()->grabWindow(frame.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(chinese.save(QStringLiteral(BRENVO_ARTEFACT_DIR "/main_window_zh.png")));
    QVERIFY(chinese != shot);
  }
};

QTEST_MAIN(MainWindowShot)
#include "main_window_shot.moc"
