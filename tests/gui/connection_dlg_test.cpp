// The connection diagram: every drawing kind checked on the pixels of the
// rendered dialog (socket, DIP sizes, SOP adapters with and without their
// label, the PLCC boards, the empty socket), the picture a chip and an
// interface choose, the pictures the build drew for every number the catalogue
// uses, a missing or broken picture reported without ending the application,
// and the view's picture and the operation dialog's button each opening one.
#include "gui/diagrams/connection_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "core/catalogue/catalogue.h"
#include "core/common/paths.h"
#include "core/workbench.h"
#include "fake_catalogue.h"
#include "gui/diagrams/connection_drawing.h"
#include "gui/operations/operation_opener.h"
#include "gui/shell/controls.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

constexpr std::uint32_t Kind(std::uint32_t kind) { return kind << 24; }

const QRgb kBodyRgb = qRgb(110, 110, 110);
const QRgb kDotRgb = qRgb(190, 190, 190);
const QRgb kPinRgb = qRgb(120, 120, 120);
const QRgb kBoardRgb = qRgb(124, 205, 124);
const QRgb kSopBodyRgb = qRgb(80, 80, 80);
const QRgb kSocketRgb = qRgb(100, 100, 100);
const QRgb kContactRgb = qRgb(80, 80, 190);

// The dialog as the user sees it for a chip in the ZIF socket.
QImage Render(std::uint32_t package) {
  CConnectionDlg dialog("TEST", package, 0, kLanguageEnglish, "/nonexistent");
  return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The number of near-white (text) pixels in a box of the image.
int NearWhite(const QImage& image, const QRect& box) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() >= 245 && c.green() >= 245 && c.blue() >= 245) ++count;
    }
  }
  return count;
}

bool Has(const QImage& image, QRgb colour, const QRect& box) {
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
  }
  return false;
}

QString Hex(QRgb rgb) { return QString::number(rgb & 0xFFFFFF, 16); }

// Runs `check` on the modal dialog that the next action opens, then closes it.
void OnNextModal(std::function<void(QWidget*)> check) {
  QTimer::singleShot(0, [check = std::move(check)] {
    QWidget* modal = QApplication::activeModalWidget();
    check(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
}

}  // namespace

class ConnectionDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // One picture of every drawing kind for a reviewer, taken from the dialog.
  void SaveDrawingsForReview() {
    for (std::uint32_t kind : {0u, 40u, 144u, 140u, 253u, 254u, 255u}) {
      const QImage image = Render(Kind(kind));
      QCOMPARE(image.size(), kConnectionDrawingSize);
      QVERIFY(image.save(QStringLiteral(BRENVO_ARTEFACT_DIR "/connection_kind_%1.png").arg(kind)));
    }
  }

  // The labels' font: bold italic, 14 pixels, in Arial's metrics.
  void LabelFont() {
    const QFontInfo info(ConnectionFont());
    QVERIFY2(info.family() == "Arial" || info.family() == "Liberation Sans", qPrintable(info.family()));
    QVERIFY(info.bold() && info.italic());
    QCOMPARE(info.pixelSize(), 14);
  }

  // The socket's left edge and lever stand beside every kind, also the kinds
  // whose chip or board runs off the socket (DIP 126, SOP 127); the bottom
  // edge and the last contacts show under every kind that fits.
  void SocketUnderEveryKind() {
    for (std::uint32_t kind = 0; kind <= 255; ++kind) {
      const QImage image = Render(Kind(kind));
      QCOMPARE(image.pixel(40, 140), kSocketRgb);          // left edge
      QCOMPARE(image.pixel(43, 25), image.pixel(10, 10));  // inside the lever: background
      QCOMPARE(image.pixel(38, 25), kSocketRgb);           // the lever's left side
      if (PinsPerSide(Kind(kind)) <= 20) {
        QCOMPARE(image.pixel(85, 243), kSocketRgb);    // bottom edge
        QCOMPARE(image.pixel(122, 235), kContactRgb);  // right end of the last right contact
      }
    }
  }

  // Kind 0 is the 8-pin DIP: four pins a side, the body ending below the
  // fourth pin, pin 1 marked; the rows below are empty contacts.
  void EightPinDip() {
    const QImage image = Render(0);
    QCOMPARE(image.pixel(85, 65), kBodyRgb);
    QCOMPARE(image.pixel(73, 53), kDotRgb);
    QCOMPARE(image.pixel(61, 76), kPinRgb);              // fourth pin, left
    QCOMPARE(image.pixel(108, 76), kPinRgb);             // fourth pin, right
    QCOMPARE(image.pixel(85, 45), image.pixel(10, 10));  // the notch
    QVERIFY(!Has(image, kBodyRgb, QRect(66, 81, 38, 160)));
    QVERIFY(!Has(image, kPinRgb, QRect(58, 81, 55, 160)));
    QCOMPARE(image.pixel(48, 95), kContactRgb);
  }

  // Kind 40 fills the socket: pins from y 46 to 236, the body down to 238.
  void FortyPinDip() {
    const QImage image = Render(Kind(40));
    for (int y : {46, 136, 236}) {
      QCOMPARE(image.pixel(61, y), kPinRgb);
      QCOMPARE(image.pixel(108, y), kPinRgb);
    }
    QCOMPARE(image.pixel(85, 230), kBodyRgb);
    QCOMPARE(image.pixel(73, 53), kDotRgb);
    QVERIFY(!Has(image, kBodyRgb, QRect(66, 240, 38, 3)));
  }

  // Kind 144 is an SOP16 on an adapter board of eight rows ending at y 120,
  // labelled "SO-DIP16" below the chip and "1#" at pin 1 on the board.
  void Sop16Adapter() {
    const QImage image = Render(Kind(144));
    QCOMPARE(PinsPerSide(Kind(144)), 8);
    QCOMPARE(image.pixel(55, 118), kBoardRgb);
    QCOMPARE(image.pixel(55, 120), qRgb(90, 90, 90));  // the board's bottom edge
    QVERIFY(!Has(image, kBoardRgb, QRect(45, 121, 80, 100)));
    QCOMPARE(image.pixel(86, 80), kSopBodyRgb);
    QCOMPARE(image.pixel(70, 62), kPinRgb);  // chip pin 1 at t + 12
    QVERIFY2(NearWhite(image, QRect(59, 104, 60, 16)) > 20, "no SO-DIP16 label");
    QVERIFY2(NearWhite(image, QRect(65, 41, 20, 16)) > 10, "no 1# on the board");
    QCOMPARE(NearWhite(image, QRect(0, 30, 38, 40)), 0);
  }

  // Kind 140 (SOP12) is too short for its label: only "1#", left of the socket.
  void Sop12AdapterHasOnlyPinOneMark() {
    const QImage image = Render(Kind(140));
    QCOMPARE(PinsPerSide(Kind(140)), 6);
    QVERIFY2(NearWhite(image, QRect(25, 41, 15, 16)) > 10, "no 1# beside the socket");
    QCOMPARE(NearWhite(image, QRect(59, 87, 60, 16)), 0);  // where SO-DIP12 would stand
    QCOMPARE(NearWhite(image, QRect(65, 42, 20, 14)), 0);  // no 1# on the board
    QCOMPARE(image.pixel(55, 98), kBoardRgb);
    QVERIFY(!Has(image, kBoardRgb, QRect(45, 101, 80, 100)));
  }

  // The PLCC boards: their height, the chip with its cut corner and dot, and
  // their labels.
  void PlccAdapters_data() {
    QTest::addColumn<std::uint32_t>("kind");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QList<QRect>>("labels");
    QTest::newRow("PLCC44") << 253u << 240
                            << QList<QRect>{
                                   {66, 193, 50, 14}, {71, 208, 40, 14}, {68, 63, 40, 14}, {65, 41, 20, 14}};
    QTest::newRow("PLCC32") << 255u << 200
                            << QList<QRect>{{66, 163, 50, 14}, {71, 178, 40, 14}, {65, 41, 20, 14}};
  }
  void PlccAdapters() {
    QFETCH(std::uint32_t, kind);
    QFETCH(int, bottom);
    QFETCH(QList<QRect>, labels);
    const QImage image = Render(Kind(kind));
    const int shift = kind == 253 ? 20 : 0;
    QCOMPARE(image.pixel(55, bottom - 2), kBoardRgb);
    QVERIFY(!Has(image, kBoardRgb, QRect(45, bottom + 1, 80, 242 - bottom)));
    QCOMPARE(image.pixel(100, 130 + shift), kBodyRgb);
    QCOMPARE(image.pixel(86, 90 + shift), qRgb(160, 160, 160));   // pin-1 dot
    QCOMPARE(image.pixel(100, 94 + shift), qRgb(130, 130, 130));  // the line under it
    for (const QRect& box : labels)
      QVERIFY2(NearWhite(image, box) > 10, qPrintable(QString::number(box.y())));
    if (kind == 255) QCOMPARE(NearWhite(image, QRect(68, 63, 40, 14)), 0);  // no MCS51
  }

  // Kind 254 is the socket alone: nothing but its own two colours.
  void EmptySocket() {
    const QImage image = Render(Kind(254));
    const QRgb background = image.pixel(10, 10);
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    }
    for (QRgb c : seen) {
      QVERIFY2(c == background || c == kSocketRgb || c == kContactRgb, qPrintable(Hex(c)));
    }
  }

  // Which picture or drawing a chip and the interface choose, and the caption.
  void ContentAndCaption_data() {
    QTest::addColumn<std::uint32_t>("package");
    QTest::addColumn<int>("interface_byte");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("caption");
    QTest::newRow("ICSP whatever byte 0") << 0x08000C03u << 0x80 << 0 << "img/ICP12.JPG"
                                          << "ICSP connection for  PIC16F877A";
    QTest::newRow("ICSP with VCC") << 0x00000100u << 0x81 << 0 << "img/ICP1.JPG"
                                   << "ICSP connection for  PIC16F877A";
    QTest::newRow("adapter 3") << 0x28000C03u << 0x00 << 0 << "img/Adapter3.JPG"
                               << "Adapter for  PIC16F877A";
    QTest::newRow("drawing") << 0x28000C00u << 0x00 << 0 << ""
                             << "Socket position for  PIC16F877A";
    QTest::newRow("drawing, Chinese") << 0u << 0x01 << 1 << ""
                                      << "PIC16F877A 在锁紧座中的位置";
    QTest::newRow("adapter, Chinese") << 0x07u << 0x00 << 1 << "img/Adapter7.JPG"
                                      << "PIC16F877A 的适配器";
  }
  void ContentAndCaption() {
    QFETCH(std::uint32_t, package);
    QFETCH(int, interface_byte);
    QFETCH(int, language);
    QFETCH(QString, picture);
    QFETCH(QString, caption);
    const std::filesystem::path data = DataDir();
    CConnectionDlg dialog("PIC16F877A", package, static_cast<std::uint8_t>(interface_byte), language, data);
    QCOMPARE(dialog.windowTitle(), caption);
    QCOMPARE(ControlId(&dialog), CConnectionDlg::kDialogId);
    if (picture.isEmpty()) {
      QCOMPARE(dialog.Content(), ConnectionContent::kDrawing);
      QVERIFY(dialog.PicturePath().empty());
      QCOMPARE(dialog.size(), kConnectionDrawingSize);
    } else {
      QCOMPARE(QString::fromStdString(dialog.PicturePath().string()),
               QString::fromStdString((data / picture.toStdString()).string()));
      // Every named adapter has its picture; ICSP 12 is used by no chip.
      if (picture != "img/ICP12.JPG") {
        QVERIFY2(dialog.PictureLoaded(), dialog.PicturePath().c_str());
        QCOMPARE(dialog.size(), dialog.Picture().size());
      }
    }
  }

  // The build drew a picture for every adapter and ICSP number a catalogue
  // chip uses, and each decodes.
  void PicturesForTheWholeCatalogue() {
    // Only the catalogue that ships: chips a user added have no pictures.
    QTemporaryDir home;
    qputenv("BRENVO_HOME", home.path().toUtf8());
    RecordingNotifier notifier;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Load(notifier, kLanguageEnglish);
    qunsetenv("BRENVO_HOME");
    QVERIFY(catalogue != nullptr);
    std::set<std::filesystem::path> needed;
    for (std::int32_t m = 0; m < catalogue->ManufacturerCount(); ++m) {
      for (std::int32_t c = 0; c < catalogue->Manufacturer(m)->chip_count; ++c) {
        const SelectedChip chip = *catalogue->Record({m, c});
        if ((chip.package & 0xFF) != 0) needed.insert(ConnectionPictureName(chip.package, 0));
        if ((chip.flags & (chip_flags::kIcspAllowed | chip_flags::kIcspOnly)) != 0) {
          needed.insert(ConnectionPictureName(chip.package, 0x80));
        }
      }
    }
    QVERIFY(needed.count("img/ICP1.JPG") == 1 && needed.count("img/Adapter1.JPG") == 1);
    for (const std::filesystem::path& name : needed) {
      QImageReader reader(QString::fromStdString((DataDir() / name).string()));
      QCOMPARE(reader.format(), QByteArray("jpeg"));
      const QImage image = reader.read();
      QVERIFY2(!image.isNull() && image.width() >= 200, name.c_str());
    }
  }

  // A missing or broken picture is reported with its full path; only the
  // dialog gives up, the application keeps running.
  void MissingOrBrokenPicture() {
    QTemporaryDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir.path().toStdString()) / "img");
    QFile broken(dir.filePath("img/Adapter2.JPG"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\xFF\xD8\xFF this is no JPEG");
    broken.close();
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    for (std::uint32_t package : {0x0C00u, 0x02u}) {
      const std::uint8_t iface = package == 0x0C00u ? 0x80 : 0x00;
      RecordingNotifier notifier;
      CConnectionDlg dialog("AT49F040", package, iface, kLanguageEnglish, dir.path().toStdString());
      QVERIFY(!dialog.PictureLoaded());
      QVERIFY(!dialog.Run(notifier));
      QCOMPARE(notifier.messages.size(), std::size_t{1});
      QCOMPARE(notifier.messages[0], "File not found: " + dialog.PicturePath().string());
      QVERIFY(notifier.messages[0].find(dir.path().toStdString()) != std::string::npos);
    }
    QCoreApplication::processEvents();
    QCOMPARE(quitting.count(), 0);
  }

  // With the drawing the dialog runs modally and reports nothing.
  void DrawingRunsModally() {
    RecordingNotifier notifier;
    CConnectionDlg dialog("AT24C02", 0, 0, kLanguageEnglish, "/nonexistent");
    QWidget* seen = nullptr;
    OnNextModal([&](QWidget* modal) { seen = modal; });
    QVERIFY(dialog.Run(notifier));
    QCOMPARE(seen, &dialog);
    QVERIFY(notifier.messages.empty());
  }

  // A left click on the view's chip picture opens the diagram for the
  // selected chip and interface; so does the operation dialog's button, as
  // its own dialog over it.
  void OpenedFromViewAndOperationDialog() {
    QTemporaryDir dir;
    Workbench workbench;
    RecordingNotifier notifier;
    test::FakeCatalogue catalogue;
    catalogue.Add("ATMEL", test::MakeChip("AT24C02", 1, 3, 256));
    CMainFrame frame(workbench, &catalogue, notifier, dir.path().toStdString());
    workbench.chip = test::MakeChip("AM29LV160", 1, 3, 0x200000);
    workbench.chip.package = Kind(48);
    workbench.InterfaceByte = 0;

    QString title;
    OnNextModal([&](QWidget* modal) { title = modal ? modal->windowTitle() : QString(); });
    QTest::mouseClick(FindControl(frame.View(), view_ids::kPicture), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Socket position for  AM29LV160"));

    // The adapter picture from the operation dialog, modal over it.
    workbench.chip.package = Kind(48) | 1;
    COperationOpener opener(workbench, notifier, frame.View());
    QWidget* parent = nullptr;
    QWidget* operation = nullptr;
    opener.SetRunner([&](COperationDlg& dialog) {
      operation = &dialog;
      OnNextModal([&](QWidget* modal) {
        title = modal ? modal->windowTitle() : QString();
        parent = modal ? modal->parentWidget() : nullptr;
      });
      qobject_cast<QAbstractButton*>(FindControl(&dialog, COperationDlg::kConnectionButtonId))->click();
    });
    opener.Open(OperationCode::kRead, 0, 0);
    QCOMPARE(title, QStringLiteral("Adapter for  AM29LV160"));
    QCOMPARE(parent, operation);
    QVERIFY(notifier.messages.empty());
  }
};

QTEST_MAIN(ConnectionDlgTest)
#include "connection_dlg_test.moc"
