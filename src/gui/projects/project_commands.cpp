#include "gui/projects/project_commands.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include "core/projects/project_texts.h"
#include "core/shell/command_ids.h"
#include "gui/projects/change_password_dlg.h"
#include "gui/projects/password_dlg.h"
#include "gui/projects/project_attr_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/document_guard.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

namespace brenvo::gui {

// The main view's controls the project shows itself in.
using namespace view_ids;

namespace {

// What protection locks: the area selectors, the write-protection boxes, the
// buffer list with its scroll bar and the configuration editor.
constexpr int kLockedByProtection[] = {kCodeRadio,    kDataRadio, kConfigRadio, kExtraRadio, kUnprotectFirst,
                                       kProtectAfter, kList,      kScroll,      kConfigFrame};

constexpr Bilingual kReplaceQuestion{"%s 已存在。\n要替换它吗？",
                                     "%s already exists.\nDo you want to replace it?"};

QString Hex8(std::uint32_t value) {
  return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

std::uint32_t HexValue(const QLineEdit* edit) {
  bool ok = false;
  const qulonglong value = edit->text().toULongLong(&ok, 16);
  return ok ? static_cast<std::uint32_t>(std::min<qulonglong>(value, 0xFFFFFFFFu)) : 0;
}

}  // namespace

CProjectCommands::CProjectCommands(Workbench& workbench, Notifier& notifier, CTavoloView* view)
    : QObject(view), workbench_(workbench), notifier_(notifier), view_(view) {}

bool CProjectCommands::Handles(int command_id) {
  return command_id >= cmd::kProjectOpen && command_id <= cmd::kProjectPassword;
}

template <class W>
W* CProjectCommands::Control(int id) const {
  // The view's own controls only, never those of a dialog it owns.
  for (QWidget* child : view_->findChildren<QWidget*>()) {
    if (ControlId(child) == id && child->window() == view_->window()) return qobject_cast<W*>(child);
  }
  return nullptr;
}

int CProjectCommands::Exec(QDialog& dialog) { return run_ ? run_(dialog) : dialog.exec(); }

void CProjectCommands::Run(int command_id) {
  CDocumentGuard* document = view_->Document();
  switch (command_id) {
    case cmd::kProjectOpen:
    case cmd::kProjectClose:
      // Both replace the whole image: unsaved edits are asked about first,
      // and what the buffers then hold starts a new history.
      if (!document->ConfirmDiscard()) return;
      if (command_id == cmd::kProjectClose) {
        CloseProject(workbench_, *this);
        document->StartHistory();
      } else if (OpenProject(workbench_, *this, notifier_) != ProjectOpenResult::kCancelled) {
        document->StartHistory();
      }
      break;
    case cmd::kProjectSave:
      if (SaveProject(workbench_, *this, notifier_, clock_)) document->SavedInProject();
      break;
    case cmd::kProjectSaveAs:
      if (SaveProjectAs(workbench_, *this, notifier_, clock_)) document->SavedInProject();
      break;
    case cmd::kProjectAttributes:
      EditProjectAttributes(workbench_, *this, notifier_, clock_);
      break;
    case cmd::kProjectPassword:
      ChangeProjectPassword(workbench_, *this, notifier_, clock_);
      break;
    default:
      return;
  }
  Q_EMIT view_->CommandStateChanged();
}

std::optional<std::filesystem::path> CProjectCommands::AskPath(bool save) {
  const std::int32_t lang = workbench_.LanguageFlag;
  FileDialogRequest request;
  request.save = save;
  request.title = Text(save ? texts::kProjectSaveAsTitle : texts::kProjectOpenTitle, lang);
  request.filters = QtFileFilters(Pick(save ? texts::kProjectSaveFilter : texts::kProjectOpenFilter, lang));
  std::optional<FileDialogChoice> choice;
  if (ask_path_) {
    choice = ask_path_(request);
  } else {
    QFileDialog dialog(view_, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(request.filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      choice = FileDialogChoice{dialog.selectedFiles().first(), 1};
    }
  }
  if (!choice || choice->path.isEmpty()) return std::nullopt;
  return std::filesystem::path(choice->path.toStdString());
}

std::optional<std::filesystem::path> CProjectCommands::AskOpenPath() { return AskPath(false); }
std::optional<std::filesystem::path> CProjectCommands::AskSaveAsPath() { return AskPath(true); }

bool CProjectCommands::AskOverwrite(const std::filesystem::path& path) {
  const QString shown = Qs(path.string());
  if (ask_overwrite_) return ask_overwrite_(shown);
  const QString text = Qs(Format(Pick(kReplaceQuestion, workbench_.LanguageFlag),
                                 QFileInfo(shown).fileName().toStdString().c_str()));
  return QMessageBox::question(view_, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool CProjectCommands::RunAttributes(ProjectHeader& header, bool new_project) {
  CProjectAttrDlg dialog(
      header, new_project, workbench_.LanguageFlag, notifier_,
      [this](const ProjectHeader& h) { return RunPasswordEntry(h); }, view_);
  if (Exec(dialog) != QDialog::Accepted) return false;
  header = dialog.Header();
  return true;
}

bool CProjectCommands::RunPasswordEntry(const ProjectHeader& header) {
  CPasswordDlg dialog(header, workbench_.LanguageFlag, notifier_, view_);
  return Exec(dialog) == QDialog::Accepted;
}

bool CProjectCommands::RunPasswordChange(ProjectHeader& header) {
  ProjectHeader changed = header;
  CChangePasswordDlg dialog(changed, workbench_.LanguageFlag, notifier_, view_);
  if (Exec(dialog) != QDialog::Accepted) return false;
  header = changed;
  return true;
}

ProjectViewOptions CProjectCommands::ViewOptions() {
  const auto ticked = [this](int id) {
    const auto* box = Control<QAbstractButton>(id);
    return box != nullptr && box->isChecked();
  };
  ProjectViewOptions options;
  options.erase_before = ticked(kErase);
  options.verify_after = ticked(kVerify);
  options.skip_ff = ticked(kSkipFF);
  options.blank_check_before = ticked(kBlankCheck);
  options.check_id = ticked(kCheckId);
  options.auto_serial = ticked(kSerial);
  options.range_block = ticked(kRangePart);
  if (const auto* start = Control<QLineEdit>(kRangeStart)) options.block_start = HexValue(start);
  if (const auto* end = Control<QLineEdit>(kRangeEnd)) options.block_end = HexValue(end);
  options.interface_byte = workbench_.InterfaceByte;
  options.unprotect_before = ticked(kUnprotectFirst);
  options.protect_after = ticked(kProtectAfter);
  return options;
}

void CProjectCommands::SetOptionsFromProject(const ProjectViewOptions& o) {
  const auto tick = [this](int id, bool on) {
    if (auto* box = Control<QAbstractButton>(id)) box->setChecked(on);
  };
  tick(kErase, o.erase_before);
  tick(kVerify, o.verify_after);
  tick(kSkipFF, o.skip_ff);
  tick(kBlankCheck, o.blank_check_before);
  tick(kCheckId, o.check_id);
  tick(kSerial, o.auto_serial);
  tick(kUnprotectFirst, o.unprotect_before);
  tick(kProtectAfter, o.protect_after);
  tick(o.range_block ? kRangePart : kRangeAll, true);
  auto* start = Control<QLineEdit>(kRangeStart);
  auto* end = Control<QLineEdit>(kRangeEnd);
  if (start != nullptr && end != nullptr) {
    // The edits' filter only takes what is typed; the stored values are set as they are.
    start->setText(Hex8(o.block_start));
    end->setText(Hex8(o.block_end));
    end->setEnabled(o.range_block);
    start->setEnabled(o.range_block && (workbench_.chip.flags & chip_flags::kRangeStart) != 0);
  }
  const bool icsp = (o.interface_byte & kInterfaceIcspBit) != 0;
  tick(icsp ? kIcsp : kZif, true);
  if (auto* vcc = Control<QCheckBox>(kIcspVcc)) {
    vcc->setChecked(icsp && (o.interface_byte & 1) != 0);
    vcc->setEnabled(icsp);
  }
}

void CProjectCommands::ApplyProtection(bool protect) {
  for (int id : kLockedByProtection) {
    if (QWidget* control = Control(id)) control->setEnabled(!protect);
  }
  if (QWidget* notice = Control(kProtectedNotice)) {
    notice->setVisible(protect);
    if (protect) notice->raise();
  }
}

void CProjectCommands::ShowProjectTexts() {
  const std::int32_t lang = workbench_.LanguageFlag;
  auto* time = Control<QLabel>(kTimeText);
  if (!workbench_.ProjectOpen) {
    if (time != nullptr) time->clear();
    ApplyProtection(false);
    if (showing_project_) {
      // The chip-information captions and the capacity come back.
      showing_project_ = false;
      view_->Relabel();
    }
    return;
  }
  const ProjectHeader& header = workbench_.project.header;
  showing_project_ = true;
  if (auto* group = Control<QGroupBox>(kInfoGroup))
    group->setTitle(Text(texts::kProjectNameLabel, lang) + Qs(header.path()));
  if (auto* label = Control<QLabel>(kCapacityLabel)) label->setText(Text(texts::kDescriptionLabel, lang));
  if (auto* text = Control<QLabel>(kCapacityText)) text->setText(Qs(header.description()));
  if (time != nullptr) time->setText(Qs(header.modified()));
  ApplyProtection(workbench_.ProjectProtected);
}

void CProjectCommands::ShowProjectInfo() {
  if (workbench_.ProjectOpen) SetOptionsFromProject(workbench_.project.header.options());
  ShowProjectTexts();
}

void CProjectCommands::RefreshBuffers() {
  view_->RefreshBufferView();
  view_->ConfigChanged();
}

}  // namespace brenvo::gui
