#include "gui/operations/mismatch_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr CaptionRow kCaptions[] = {
    {CMismatchDlg::kDialogId, "比较结果", "Comparison"},
    {CMismatchDlg::kContinueId, "继续比较", "Continue"},
    {CMismatchDlg::kMarkAllId, "标记全部差异", "Mark All"},
    {CMismatchDlg::kStopId, "取消", "Cancel"},
};

}  // namespace

CMismatchDlg::CMismatchDlg(std::string_view prompt, std::int32_t language_flag, QWidget* parent) : QDialog(parent) {
  WithId(this, kDialogId);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  text_ = WithId(new QLabel(Qs(prompt), this), kTextId);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text_);
  auto* buttons = new QHBoxLayout;
  const auto add = [&](int id, int result) {
    auto* button = WithId(new QPushButton(this), id);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    buttons->addWidget(button);
    return button;
  };
  add(kContinueId, static_cast<int>(MismatchChoice::kContinue))->setDefault(true);
  add(kMarkAllId, static_cast<int>(MismatchChoice::kMarkAll));
  add(kStopId, static_cast<int>(MismatchChoice::kStop));
  layout->addLayout(buttons);
  ApplyCaptionTable(this, kCaptions, language_flag);
}

MismatchChoice CMismatchDlg::Ask() {
  switch (exec()) {
    case static_cast<int>(MismatchChoice::kContinue): return MismatchChoice::kContinue;
    case static_cast<int>(MismatchChoice::kMarkAll): return MismatchChoice::kMarkAll;
    default: return MismatchChoice::kStop;
  }
}

}  // namespace brenvo::gui
