// Helpers shared by the windows: every control carries its numeric id in the
// `controlId` property (caption tables and tests find controls by it), and
// every command is a QAction carrying its id in `commandId`.
#pragma once

#include <QAction>
#include <QString>
#include <QWidget>
#include <span>
#include <string_view>

#include "core/common/text.h"

namespace brenvo::gui {

inline constexpr const char* kControlIdProperty = "controlId";
inline constexpr const char* kCommandIdProperty = "commandId";

template <class W>
W* WithId(W* widget, int id) {
  widget->setProperty(kControlIdProperty, id);
  return widget;
}

// Forms placed by design coordinates were drawn for a 12-pixel font (9
// points at 96 dpi); a larger font scales them the way dialog units do, so
// every caption keeps the room it had. 1 at the design font or smaller.
double FormScale(const QFont& font);
// A design rectangle at that scale; edges are scaled, not sizes, so
// neighbours stay neighbours.
QRect FormRect(const QRect& design, double scale);
// Places `widget` at a design rectangle, scaled for its font.
void SetFormGeometry(QWidget* widget, int x, int y, int w, int h);
// Fixes a form's size at its design size, scaled for its font.
void SetFormFixedSize(QWidget* form, int w, int h);

// Registers the icons; every window that shows one calls it first.
void EnsureResources();

int ControlId(const QObject* object);
int CommandId(const QAction* action);

// The child of `root` with that control id, nullptr when there is none.
QWidget* FindControl(const QWidget* root, int id);

inline QString Qs(const char* text) { return QString::fromUtf8(text); }
inline QString Qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString Text(const Bilingual& text, std::int32_t language_flag) {
  return Qs(Pick(text, language_flag));
}

// Sets the caption of a button, label, group box or window by its kind.
bool SetCaption(QWidget* widget, const QString& text);
// Walks a caption table over `root`, skipping ids it does not have.
int ApplyCaptionTable(QWidget* root, std::span<const CaptionRow> rows, std::int32_t language_flag);

}  // namespace brenvo::gui
