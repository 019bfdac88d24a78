// The go-to dialog: one hexadecimal address in the units of the hex view
// (words for the word layout), starting from the last address entered. OK
// runs GotoAddress; an address beyond the area keeps the dialog open.
#pragma once

#include <QDialog>

#include "core/buffers/edit_commands.h"
#include "core/common/notifier.h"
#include "core/workbench.h"

namespace brenvo::gui {

class CHexEntryEdit;

class CGotoDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 162;
  static constexpr int kAddressLabelId = 1198;
  static constexpr int kAddressId = 1118;

  CGotoDlg(Workbench& workbench, HexEditorState& state, Notifier& notifier, QWidget* parent = nullptr);

  // What OK did, once the dialog was accepted.
  const EditResult& Result() const { return result_; }

 private:
  void OnOk();

  Workbench& workbench_;
  HexEditorState& state_;
  Notifier& notifier_;
  CHexEntryEdit* address_ = nullptr;
  EditResult result_;
};

}  // namespace brenvo::gui
