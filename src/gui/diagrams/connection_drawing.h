// The drawing of the 40-pin ZIF socket with the chip, or the adapter board it
// sits on, that the connection dialog shows for chips needing no adapter
// picture. The geometry is fixed in client pixels of a 180 x 300 window; it is
// painted on any QPainter, so the same code fills the dialog and a QImage.
#pragma once

#include <QFont>
#include <QSize>
#include <cstdint>

class QPainter;

namespace brenvo::gui {

// The client size of the window that shows the drawing.
inline constexpr QSize kConnectionDrawingSize{180, 300};

// What the drawing shows, by byte 3 of `package`.
enum class DrawingKind { kDip, kSopAdapter, kPlcc44Adapter, kEmptySocket, kPlcc32Adapter };

DrawingKind DrawingKindOf(std::uint32_t package);

// Pins per side of the DIP (kinds 0-126; kind 0 is the 8-pin DIP) or of the
// SOP on its adapter board (kinds 127-252); 0 for the other kinds.
int PinsPerSide(std::uint32_t package);

// The text font of the drawing: bold italic sans-serif, 14 pixels high.
// Arial where it is installed, else a metric-compatible family.
QFont ConnectionFont();

// Paints the socket, its contacts and what `package` puts into it. The
// painter's state is restored afterwards; the background is left alone.
void PaintConnectionDrawing(QPainter& painter, std::uint32_t package, const QFont& font);

}  // namespace brenvo::gui
