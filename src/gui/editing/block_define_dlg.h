// The block-define dialog: start and end addresses in the units of the hex
// view. OK runs DefineBlock, which selects the block; an address beyond the
// area or an end before the start keeps the dialog open.
#pragma once

#include <QDialog>

#include "core/buffers/edit_commands.h"
#include "core/common/notifier.h"
#include "core/workbench.h"

namespace brenvo::gui {

class CHexEntryEdit;

class CBlockDefineDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 163;
  static constexpr int kStartLabelId = 1196;
  static constexpr int kEndLabelId = 1197;
  static constexpr int kStartId = 1101;
  static constexpr int kEndId = 1102;

  CBlockDefineDlg(Workbench& workbench, HexEditorState& state, Notifier& notifier, QWidget* parent = nullptr);

  const EditResult& Result() const { return result_; }

 private:
  void OnOk();

  Workbench& workbench_;
  HexEditorState& state_;
  Notifier& notifier_;
  CHexEntryEdit* start_ = nullptr;
  CHexEntryEdit* end_ = nullptr;
  EditResult result_;
};

}  // namespace brenvo::gui
