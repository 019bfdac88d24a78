// The GUI's Notifier: a message box over the main window, and the beep. Called
// off the user-interface thread it queues both to that thread instead.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "core/common/notifier.h"

namespace brenvo::gui {

// The box's icon for a message: critical for failures and errors, a warning
// for refusals and cautions, information otherwise.
QMessageBox::Icon MessageIcon(const QString& text);

class MessageBoxNotifier final : public Notifier {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  void ShowMessage(std::string_view text) override;
  void Beep() override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace brenvo::gui
