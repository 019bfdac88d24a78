#include "gui/widgets/status_tone.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace brenvo::gui {

namespace {

constexpr const char* kToneProperty = "statusTone";

double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

}  // namespace

StatusColours ColoursOf(StatusTone tone) {
  switch (tone) {
    case StatusTone::kSuccess:
      return {qRgb(0x0B, 0x5D, 0x1E), qRgb(0xE3, 0xF4, 0xE6)};
    case StatusTone::kFailure:
      return {qRgb(0x9E, 0x00, 0x00), qRgb(0xFD, 0xE4, 0xE4)};
    case StatusTone::kNeutral:
      break;
  }
  return {qRgb(0x00, 0x30, 0x7A), qRgb(0xFF, 0xFF, 0xFF)};
}

StatusTone ToneOf(const QWidget* widget) {
  const QVariant v = widget->property(kToneProperty);
  return v.isValid() ? static_cast<StatusTone>(v.toInt()) : StatusTone::kNeutral;
}

void PaintStatus(QWidget* widget, StatusTone tone) {
  const StatusColours colours = ColoursOf(tone);
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
    palette.setColor(role, QColor::fromRgb(colours.text));
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
    palette.setColor(role, QColor::fromRgb(colours.background));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
  widget->setProperty(kToneProperty, static_cast<int>(tone));
}

double ContrastRatio(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace brenvo::gui
