#include "gui/shell/message_box_notifier.h"

#include <QApplication>
#include <QMessageBox>

#include "gui/shell/controls.h"

namespace brenvo::gui {

void MessageBoxNotifier::ShowMessage(std::string_view text) {
  QMessageBox::information(parent_.data(), QStringLiteral("Brenvo"), Qs(text));
}

void MessageBoxNotifier::Beep() { QApplication::beep(); }

}  // namespace brenvo::gui
