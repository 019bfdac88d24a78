// The find dialog: the text to look for and whether it is hexadecimal digits
// or characters. It starts from the last request; OK checks hexadecimal text
// (the dialog stays open on a bad character) and stores the request in the
// editor's state, and the caller then runs FindNext.
#pragma once

#include <QDialog>

#include "core/common/notifier.h"
#include "core/workbench.h"

class QLineEdit;
class QRadioButton;

namespace brenvo::gui {

class CFindDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 161;
  static constexpr int kTextLabelId = 1199;
  static constexpr int kTextId = 1119;
  static constexpr int kHexRadioId = 1120;
  static constexpr int kCharRadioId = 1121;

  CFindDlg(const Workbench& workbench, HexEditorState& state, Notifier& notifier, QWidget* parent = nullptr);

 private:
  void OnOk();

  const Workbench& workbench_;
  HexEditorState& state_;
  Notifier& notifier_;
  QLineEdit* text_ = nullptr;
  QRadioButton* hex_ = nullptr;
  QRadioButton* chars_ = nullptr;
};

}  // namespace brenvo::gui
