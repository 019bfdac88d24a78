/*
 * Lets the user edit a copy of the search request held in the shared HexEditorState. The
 * constructor builds the controls, captions them and fills them from that state. OnOk reads them
 * back, has CheckFindText judge the text, and writes text and mode to the state only when no
 * message comes back, so a refused or cancelled entry leaves the last request intact.
 */
#include "gui/editing/find_dlg.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/buffers/edit_commands.h"
#include "gui/editing/edit_dialog_frame.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr CaptionRow kCaptions[] = {
    {CFindDlg::kDialogId, "查找", "Find"},
    {CFindDlg::kTextLabelId, "查找内容:", "Find what:"},
    {CFindDlg::kHexRadioId, "十六进制", "HEX"},
    {CFindDlg::kCharRadioId, "字符", "Characters"},
    kOkCaption,
    kCancelCaption,
};

}  // namespace

CFindDlg::CFindDlg(const Workbench& workbench, HexEditorState& state, Notifier& notifier, QWidget* parent)
    : QDialog(parent), workbench_(workbench), state_(state), notifier_(notifier) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  auto* layout = new QVBoxLayout(this);
  auto* text_row = new QHBoxLayout;
  text_row->addWidget(WithId(new QLabel(this), kTextLabelId));
  text_ = WithId(new QLineEdit(this), kTextId);
  text_->setMinimumWidth(220);
  text_row->addWidget(text_, 1);
  layout->addLayout(text_row);

  auto* mode_row = new QHBoxLayout;
  hex_ = WithId(new QRadioButton(this), kHexRadioId);
  chars_ = WithId(new QRadioButton(this), kCharRadioId);
  // The group is exclusive, so turning one radio on turns the other off, and OnOk can tell the
  // mode from chars_ alone.
  auto* modes = new QButtonGroup(this);
  modes->addButton(hex_);
  modes->addButton(chars_);
  mode_row->addWidget(hex_);
  mode_row->addWidget(chars_);
  mode_row->addStretch(1);
  layout->addLayout(mode_row);
  AddOkCancel(this, layout, [this] { OnOk(); });
  // Captions come after AddOkCancel because the table also has rows for the OK and Cancel buttons.
  ApplyCaptionTable(this, kCaptions, workbench_.LanguageFlag);

  text_->setText(QString::fromStdString(state_.SearchText));
  text_->selectAll();
  text_->setFocus();
  (state_.SearchMode == kSearchCharacters ? chars_ : hex_)->setChecked(true);
}

void CFindDlg::OnOk() {
  const int mode = chars_->isChecked() ? kSearchCharacters : kSearchHex;
  const std::string text = text_->text().toStdString();
  const std::string message = CheckFindText(workbench_.LanguageFlag, text, mode);
  if (!message.empty()) {
    notifier_.ShowMessage(message);
    return;
  }
  state_.SearchText = text;
  state_.SearchMode = mode;
  accept();
}

}  // namespace brenvo::gui
