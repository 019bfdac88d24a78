#include "gui/projects/project_attr_dlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/projects/project_commands.h"
#include "gui/editing/edit_dialog_frame.h"
#include "gui/projects/password_dlg.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

using D = CProjectAttrDlg;

constexpr CaptionRow kCaptions[] = {
    {D::kDialogId, "工程属性", "Project attribute"},
    {D::kPathLabelId, "工程文件:", "Project file:"},
    {D::kChipLabelId, "芯片型号:", "Chip:"},
    {D::kDescriptionLabelId, "描述:", "Description:"},
    {D::kCrcLabelId, "CRC 32位:", "CRC 32bits:"},
    {D::kCreatedLabelId, "创建时间:", "Created:"},
    {D::kModifiedLabelId, "修改时间:", "Modified:"},
    {D::kProtectionId, "保护模式（只能编程，不能修改、读取或保存缓冲区）",
     "Protected mode (program only: no changing, reading or saving the buffers)"},
    {D::kPasswordLabelId, "密码:", "Password:"},
    {D::kRepeatLabelId, "确认密码:", "Repeat password:"},
    kOkCaption,
    kCancelCaption,
};

std::string Typed(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }

}  // namespace

CProjectAttrDlg::CProjectAttrDlg(const ProjectHeader& header, bool new_project, std::int32_t language_flag,
                                 Notifier& notifier, PasswordEntry password_entry, QWidget* parent)
    : QDialog(parent),
      header_(header),
      new_project_(new_project),
      language_flag_(language_flag),
      notifier_(notifier),
      password_entry_(std::move(password_entry)) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  setMinimumWidth(520);
  auto* layout = new QVBoxLayout(this);
  // Never narrower than the longest caption (the protection box's is long).
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  auto* form = new QFormLayout;
  auto shown = [this, form](int label_id, int text_id, const std::string& text) {
    auto* value = WithId(new QLabel(Qs(text), this), text_id);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(WithId(new QLabel(this), label_id), value);
  };
  shown(kPathLabelId, kPathId, header_.path());
  shown(kChipLabelId, kChipId, header_.chip_name());
  description_ = WithId(new QLineEdit(Qs(header_.description()), this), kDescriptionId);
  description_->setMaxLength(static_cast<int>(kDescriptionEditChars));
  form->addRow(WithId(new QLabel(this), kDescriptionLabelId), description_);
  shown(kCrcLabelId, kCrcId, Format("0x %.8X", header_.buffer_crc()));
  shown(kCreatedLabelId, kCreatedId, header_.created());
  shown(kModifiedLabelId, kModifiedId, header_.modified());
  protection_ = WithId(new QCheckBox(this), kProtectionId);
  protection_->setChecked(header_.protection());
  form->addRow(protection_);
  if (new_project_) {
    password_ = MakePasswordEdit(this, kPasswordId);
    repeat_ = MakePasswordEdit(this, kRepeatId);
    form->addRow(WithId(new QLabel(this), kPasswordLabelId), password_);
    form->addRow(WithId(new QLabel(this), kRepeatLabelId), repeat_);
  }
  layout->addLayout(form);
  AddOkCancel(this, layout, [this] { OnOk(); });
  ApplyCaptionTable(this, kCaptions, language_flag_);
  description_->setFocus();
}

void CProjectAttrDlg::OnOk() {
  const std::string description = Typed(description_);
  std::optional<std::string> message;
  bool ask_password = false;
  if (new_project_) {
    message = AcceptNewProjectAttributes(header_, description, protection_->isChecked(), Typed(password_),
                                         Typed(repeat_), language_flag_);
  } else {
    message =
        AcceptEditedAttributes(header_, description, protection_->isChecked(), ask_password, language_flag_);
  }
  if (message) {
    notifier_.ShowMessage(*message);
    return;
  }
  if (ask_password && !(password_entry_ && password_entry_(header_))) return;
  accept();
}

}  // namespace brenvo::gui
