// The GUI's Notifier: a message box over the main window, and the beep.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/common/notifier.h"

namespace brenvo::gui {

class MessageBoxNotifier final : public Notifier {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  void ShowMessage(std::string_view text) override;
  void Beep() override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace brenvo::gui
