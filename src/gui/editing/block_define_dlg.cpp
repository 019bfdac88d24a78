#include "gui/editing/block_define_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/editing/edit_dialog_frame.h"
#include "gui/shell/controls.h"
#include "gui/widgets/hex_entry_edit.h"

namespace brenvo::gui {

namespace {

constexpr CaptionRow kCaptions[] = {
    {CBlockDefineDlg::kDialogId, "块定义", "Block define"},
    {CBlockDefineDlg::kStartLabelId, "起始地址(十六进制):", "Start address (hex):"},
    {CBlockDefineDlg::kEndLabelId, "结束地址(十六进制):", "End address (hex):"},
    kOkCaption,
    kCancelCaption,
};

}  // namespace

CBlockDefineDlg::CBlockDefineDlg(Workbench& workbench, HexEditorState& state, Notifier& notifier,
                                 QWidget* parent)
    : QDialog(parent), workbench_(workbench), state_(state), notifier_(notifier) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(WithId(new QLabel(this), kStartLabelId), 0, 0);
  start_ = WithId(new CHexEntryEdit(this), kStartId);
  grid->addWidget(start_, 0, 1);
  grid->addWidget(WithId(new QLabel(this), kEndLabelId), 1, 0);
  end_ = WithId(new CHexEntryEdit(this), kEndId);
  grid->addWidget(end_, 1, 1);
  layout->addLayout(grid);
  AddOkCancel(this, layout, [this] { OnOk(); });
  ApplyCaptionTable(this, kCaptions, workbench_.LanguageFlag);

  start_->setText(QStringLiteral("0"));
  end_->setText(QStringLiteral("0"));
  start_->selectAll();
  start_->setFocus();
}

void CBlockDefineDlg::OnOk() {
  EditResult result = DefineBlock(workbench_, state_, FieldValue(start_), FieldValue(end_));
  if (!result.ok) {
    if (!result.message.empty()) notifier_.ShowMessage(result.message);
    return;
  }
  result_ = std::move(result);
  accept();
}

}  // namespace brenvo::gui
