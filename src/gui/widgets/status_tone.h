// The colours of a status line: one for work under way or waiting (neutral),
// one for an operation that ended well, one for a failure or a stop. Every
// dialog that reports an outcome in a status line paints it through here, so
// the same outcome looks the same everywhere; each pair keeps a contrast of
// at least 7:1 (text on its background).
#pragma once

#include <QRgb>

class QWidget;

namespace brenvo::gui {

enum class StatusTone { kNeutral, kSuccess, kFailure };

struct StatusColours {
  QRgb text;
  QRgb background;
};

StatusColours ColoursOf(StatusTone tone);
// The tone a painted widget shows now (kNeutral for one never painted).
StatusTone ToneOf(const QWidget* widget);
// Sets the widget's text and background colours (it fills its background).
void PaintStatus(QWidget* widget, StatusTone tone);

// WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(QRgb a, QRgb b);

}  // namespace brenvo::gui
