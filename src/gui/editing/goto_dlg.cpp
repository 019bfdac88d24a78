/*
 * Takes one hexadecimal address and hands it to GotoAddress when OK is pressed. The constructor
 * shows the shared state's LastGotoAddress as the starting value; OnOk closes the dialog only if
 * the call succeeded, and the caller then picks up the outcome through Result().
 */
#include "gui/editing/goto_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/editing/edit_dialog_frame.h"
#include "gui/shell/controls.h"
#include "gui/widgets/hex_entry_edit.h"

namespace brenvo::gui {

namespace {

constexpr CaptionRow kCaptions[] = {
    {CGotoDlg::kDialogId, "转到", "Goto"},
    {CGotoDlg::kAddressLabelId, "地址(十六进制):", "Address (hex):"},
    kOkCaption,
    kCancelCaption,
};

}  // namespace

CGotoDlg::CGotoDlg(Workbench& workbench, HexEditorState& state, Notifier& notifier, QWidget* parent)
    : QDialog(parent), workbench_(workbench), state_(state), notifier_(notifier) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(WithId(new QLabel(this), kAddressLabelId));
  address_ = WithId(new CHexEntryEdit(this), kAddressId);
  row->addWidget(address_, 1);
  layout->addLayout(row);
  AddOkCancel(this, layout, [this] { OnOk(); });
  ApplyCaptionTable(this, kCaptions, workbench_.LanguageFlag);

  address_->setText(Hex8(state_.LastGotoAddress));
  address_->selectAll();
  address_->setFocus();
}

void CGotoDlg::OnOk() {
  EditResult result = GotoAddress(workbench_, state_, FieldValue(address_));
  if (!result.ok) {
    // A refusal can come without a message; the dialog then stays open without a notice.
    if (!result.message.empty()) notifier_.ShowMessage(result.message);
    return;
  }
  // Stored before accept() so that Result() is filled once the dialog closes.
  result_ = std::move(result);
  accept();
}

}  // namespace brenvo::gui
