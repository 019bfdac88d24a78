// Draws the connection pictures the connection dialog shows: one ICSP wiring
// picture "img/ICP<n>.JPG" for every ICSP-picture number and one adapter
// picture "img/Adapter<n>.JPG" for every adapter number the chip catalogue
// uses (and for every adapter that has a name), so a chip added to the
// catalogue with a new number gets its picture at the next build.
//
//   make_connection_pictures OUTPUT_DIR STAMP catalogue.toml...
//
// The catalogue files are read with the catalogue library's own parser, so
// templates and defaults mean here what they mean in the application.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue_table.h"
#include "core/catalogue/chip_selection.h"

namespace {

constexpr std::uint32_t kIcspFlags = 0x100000 | 0x200000;
constexpr QSize kPictureSize{600, 360};

const QColor kInk(30, 30, 30);
const QColor kBoard(124, 205, 124);
const QColor kBoardEdge(40, 110, 40);
const QColor kChip(60, 60, 60);
const QColor kPinOne(220, 40, 40);
const QColor kSocket(235, 235, 225);

// Chip names per picture number.
using Users = std::map<int, std::vector<std::string>>;

QFont Font(int pixels, bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// "Chips: A, B, C and 12 more" over at most two lines of the picture.
QString ChipList(const std::vector<std::string>& names) {
  QString text = QStringLiteral("Chips: ");
  const std::size_t shown = std::min<std::size_t>(names.size(), 6);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += QStringLiteral(", ");
    text += QString::fromStdString(names[i]);
  }
  if (names.size() > shown) text += QStringLiteral(" and %1 more").arg(names.size() - shown);
  if (names.empty()) text += QStringLiteral("none in the catalogue yet");
  return text;
}

QImage Blank() {
  QImage image(kPictureSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The instructions under the drawing, wrapped to the picture's width.
void Notes(QPainter& p, const QStringList& lines) {
  p.setFont(Font(12));
  p.setPen(kInk);
  const QRect box(12, 280, kPictureSize.width() - 24, kPictureSize.height() - 282);
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines.join(QLatin1Char('\n')));
}

// One wire of the ICSP cable: the port's signal on the left, the target
// pin it goes to on the right.
struct Wire {
  const char* port;
  const char* target;
  QColor colour;
};

// The programmer's 6-pin ICSP port, pin 1 first; a family uses the pins it
// needs and wires them to its own pin names.
std::vector<Wire> WiresFor(int picture) {
  const QColor red(200, 30, 30), black(20, 20, 20), orange(230, 140, 0), blue(30, 80, 200),
      green(20, 150, 60), violet(140, 60, 180);
  switch (picture) {
    case 1:  // AVR serial programming
      return {{"1 VPP/RST", "RESET", orange}, {"2 VCC", "VCC", red},       {"3 GND", "GND", black},
              {"4 PGD/MOSI", "MOSI", blue},   {"5 PGC/SCK", "SCK", green}, {"6 MISO", "MISO", violet}};
    case 2:  // PIC in-circuit serial programming
      return {{"1 VPP/RST", "MCLR/VPP", orange},
              {"2 VCC", "VDD", red},
              {"3 GND", "VSS", black},
              {"4 PGD/MOSI", "PGD (ICSPDAT)", blue},
              {"5 PGC/SCK", "PGC (ICSPCLK)", green}};
    default:
      return {{"1 VPP/RST", "VPP / RESET", orange},
              {"2 VCC", "VCC", red},
              {"3 GND", "GND", black},
              {"4 PGD/MOSI", "data in", blue},
              {"5 PGC/SCK", "clock", green},
              {"6 MISO", "data out", violet}};
  }
}

const char* FamilyTitle(int picture) {
  switch (picture) {
    case 1:
      return "AVR serial programming (ISP)";
    case 2:
      return "PIC in-circuit serial programming (ICSP)";
    default:
      return "in-circuit programming: see the chip's datasheet for its pins";
  }
}

QImage IcspPicture(int picture, const std::vector<std::string>& chips) {
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kInk);
  p.setFont(Font(16, true));
  p.drawText(QRect(12, 8, 576, 22), Qt::AlignLeft,
             QStringLiteral("ICSP wiring %1: %2").arg(picture).arg(FamilyTitle(picture)));

  const std::vector<Wire> wires = WiresFor(picture);
  const int rows = static_cast<int>(wires.size());
  const QRect port(20, 56, 180, 28 * rows + 20);
  const QRect target(390, 56, 190, 28 * rows + 20);
  p.setFont(Font(13, true));
  p.drawText(QRect(port.left(), 36, port.width(), 18), Qt::AlignCenter,
             QStringLiteral("Programmer ICSP port"));
  p.drawText(QRect(target.left(), 36, target.width(), 18), Qt::AlignCenter,
             QStringLiteral("Target board / chip"));
  p.setBrush(QColor(50, 50, 60));
  p.drawRoundedRect(port, 6, 6);
  p.setBrush(kBoard);
  p.setPen(QPen(kBoardEdge, 2));
  p.drawRoundedRect(target, 6, 6);
  p.setFont(Font(13));
  for (int i = 0; i < rows; ++i) {
    const int y = port.top() + 22 + 28 * i;
    const Wire& w = wires[static_cast<std::size_t>(i)];
    p.setPen(Qt::white);
    p.drawText(QRect(port.left() + 10, y - 10, port.width() - 30, 20), Qt::AlignLeft | Qt::AlignVCenter,
               w.port);
    p.setPen(kInk);
    p.drawText(QRect(target.left() + 22, y - 10, target.width() - 26, 20), Qt::AlignLeft | Qt::AlignVCenter,
               w.target);
    p.setPen(QPen(w.colour, 3));
    p.drawLine(port.right() - 10, y, target.left() + 12, y);
    p.setBrush(w.colour);
    p.drawEllipse(QPoint(port.right() - 10, y), 4, 4);
    p.drawEllipse(QPoint(target.left() + 12, y), 4, 4);
  }
  Notes(p, {QStringLiteral(
                "Connect GND first. Tick \"Supply Vcc Power\" only for a target drawing at most 120 mA;"),
            QStringLiteral("otherwise power the target board itself. Keep the cable short (under 20 cm)."),
            ChipList(chips)});
  return image;
}

// The pin count in an adapter's name ("TSOP48" -> 48), 0 when it has none.
int PinsInName(const std::string& name) {
  int pins = 0;
  for (char c : name) {
    if (c >= '0' && c <= '9') {
      pins = pins * 10 + (c - '0');
    } else if (pins > 0) {
      break;
    }
  }
  return pins;
}

// The chip's footprint on the adapter: pins on two sides, or four for a QFP;
// pin 1 is marked with a red dot.
void Footprint(QPainter& p, const QRect& area, const std::string& name) {
  const bool quad = name.find("QFP") != std::string::npos;
  const int pins = std::clamp(PinsInName(name), 8, 100);
  const int sides = quad ? 4 : 2;
  const int per_side = pins / sides;
  const QRect body = quad ? QRect(area.center().x() - 45, area.center().y() - 45, 90, 90)
                          : QRect(area.center().x() - 30, area.top() + 8, 60, area.height() - 16);
  p.setPen(QPen(QColor(190, 170, 60), 1));
  p.setBrush(QColor(220, 200, 90));
  const double step_v = static_cast<double>(body.height()) / per_side;
  const double step_h = static_cast<double>(body.width()) / per_side;
  for (int i = 0; i < per_side; ++i) {
    const int y = body.top() + static_cast<int>(step_v * (i + 0.5));
    p.drawRect(body.left() - 10, y - 1, 9, 3);
    p.drawRect(body.right() + 2, y - 1, 9, 3);
    if (quad) {
      const int x = body.left() + static_cast<int>(step_h * (i + 0.5));
      p.drawRect(x - 1, body.top() - 10, 3, 9);
      p.drawRect(x - 1, body.bottom() + 2, 3, 9);
    }
  }
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(kChip);
  p.drawRect(body);
  p.setBrush(kPinOne);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(body.left() + 9, body.top() + 9), 5, 5);
  p.setPen(kInk);
  p.setFont(Font(12, true));
  p.drawText(QRect(body.left() - 44, body.top() - 6, 30, 16), Qt::AlignRight, QStringLiteral("1"));
}

QImage AdapterPicture(int adapter, const std::vector<std::string>& chips) {
  const std::string name = adapter >= 0 && static_cast<std::size_t>(adapter) < brenvo::kAdapterNames.size()
                               ? brenvo::kAdapterNames[static_cast<std::size_t>(adapter)]
                               : "";
  const QString label =
      name.empty() ? QStringLiteral("Adapter %1").arg(adapter) : QString::fromStdString(name);
  QImage image = Blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kInk);
  p.setFont(Font(16, true));
  p.drawText(QRect(12, 8, 576, 22), Qt::AlignLeft, QStringLiteral("Adapter %1: %2").arg(adapter).arg(label));

  // Left: the 40-pin ZIF socket with the adapter plugged in at the lever end.
  const QRect socket(40, 46, 90, 205);
  p.setPen(QPen(QColor(100, 100, 100), 3));
  p.setBrush(kSocket);
  p.drawRect(socket);
  p.drawLine(socket.left() + 3, socket.top(), socket.left() + 3, socket.top() - 14);
  p.setPen(QPen(kBoardEdge, 2));
  p.setBrush(kBoard);
  const QRect plugged(socket.left() + 6, socket.top() + 4, socket.width() - 12, socket.height() - 8);
  p.drawRect(plugged);
  p.setPen(Qt::NoPen);
  p.setBrush(kPinOne);
  p.drawEllipse(QPoint(plugged.left() + 8, plugged.top() + 8), 5, 5);
  p.setPen(kInk);
  p.setFont(Font(12, true));
  p.drawText(QRect(4, socket.top(), 30, 16), Qt::AlignRight, QStringLiteral("1#"));
  p.drawText(QRect(socket.left() - 20, socket.bottom() + 5, 130, 16), Qt::AlignCenter,
             QStringLiteral("ZIF-40 socket"));

  // Right: the board itself with the chip's footprint and its label.
  const QRect board(220, 44, 360, 210);
  p.setPen(QPen(kBoardEdge, 2));
  p.setBrush(kBoard);
  p.drawRoundedRect(board, 8, 8);
  p.setPen(Qt::white);
  p.setFont(Font(15, true));
  p.drawText(QRect(board.left(), board.bottom() - 28, board.width(), 22), Qt::AlignCenter, label);
  Footprint(p, QRect(board.left() + 60, board.top() + 14, board.width() - 120, board.height() - 50), name);

  Notes(p,
        {QStringLiteral(
             "1. Put the adapter into the ZIF socket, its pin 1 (red dot) at the lever end, and lock it."),
         QStringLiteral("2. Put the chip onto the adapter with its pin 1 at the red dot of the footprint."),
         ChipList(chips)});
  return image;
}

bool Save(const QImage& image, const QDir& dir, const QString& name, std::ostringstream& stamp) {
  const QString path = dir.filePath(name);
  if (!image.save(path, "JPG", 92)) {
    std::fprintf(stderr, "make_connection_pictures: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  stamp << "img/" << name.toStdString() << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing is shown: the pictures are drawn off screen, on any build machine.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_connection_pictures OUTPUT_DIR STAMP catalogue.toml...\n");
    return 2;
  }
  pellora::Table table;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !table.AddText(text.str(), argv[i], &error)) {
      std::fprintf(stderr, "make_connection_pictures: %s\n", error.empty() ? argv[i] : error.c_str());
      return 1;
    }
  }
  table.Finish();

  Users icsp;
  Users adapters;
  for (std::size_t a = 1; a < brenvo::kAdapterNames.size(); ++a) adapters[static_cast<int>(a)];
  for (std::int32_t m = 0; m < table.MakerCount(); ++m) {
    for (const ChipRecord& chip : table.FindMaker(m)->chips) {
      const int adapter = static_cast<int>(chip.package & 0xFF);
      const int picture = static_cast<int>((chip.package >> 8) & 0xFF);
      if (adapter != 0) adapters[adapter].emplace_back(chip.name);
      if (picture != 0 || (chip.flags & kIcspFlags) != 0) icsp[picture].emplace_back(chip.name);
    }
  }

  QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(QStringLiteral("img")) || !dir.cd(QStringLiteral("img"))) {
    std::fprintf(stderr, "make_connection_pictures: cannot create %s/img\n", argv[1]);
    return 1;
  }
  std::ostringstream stamp;
  for (const auto& [number, chips] : icsp) {
    if (!Save(IcspPicture(number, chips), dir, QStringLiteral("ICP%1.JPG").arg(number), stamp)) return 1;
  }
  for (const auto& [number, chips] : adapters) {
    if (!Save(AdapterPicture(number, chips), dir, QStringLiteral("Adapter%1.JPG").arg(number), stamp))
      return 1;
  }
  std::ofstream out(argv[2], std::ios::trunc);
  out << stamp.str();
  return out ? 0 : 1;
}
