#include "gui/shell/document_guard.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "core/common/text.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr Bilingual kUnsavedQuestion{"缓冲区中有尚未保存的修改。\n是否先保存？",
                                     "The buffers hold changes that have not been saved.\nSave them first?"};
constexpr Bilingual kSaveButton{"保存(&S)", "&Save"};
constexpr Bilingual kDiscardButton{"不保存(&N)", "&Don't Save"};
constexpr Bilingual kCancelButton{"取消", "Cancel"};

}  // namespace

CDocumentGuard::CDocumentGuard(Workbench& workbench, QWidget* dialog_parent)
    : QObject(dialog_parent), workbench_(workbench), dialog_parent_(dialog_parent) {}

CDocumentGuard::Answer CDocumentGuard::Ask(const QString& question) {
  if (ask_) return ask_(question);
  const std::int32_t lang = workbench_.LanguageFlag;
  QMessageBox box(QMessageBox::Warning, QString(), question, QMessageBox::NoButton, dialog_parent_);
  QPushButton* save = box.addButton(Text(kSaveButton, lang), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(Text(kDiscardButton, lang), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(Text(kCancelButton, lang), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return Answer::kSave;
  if (box.clickedButton() == discard) return Answer::kDiscard;
  return Answer::kCancel;
}

bool CDocumentGuard::ConfirmDiscard() {
  if (!Modified()) return true;
  switch (Ask(Text(kUnsavedQuestion, workbench_.LanguageFlag))) {
    case Answer::kDiscard:
      return true;
    case Answer::kCancel:
      return false;
    case Answer::kSave:
      return save_ && save_() && !Modified();
  }
  return false;
}

void CDocumentGuard::StartHistory(const QString& file) {
  workbench_.edits.Reset();
  file_ = file;
  Q_EMIT StateChanged();
}

void CDocumentGuard::Saved(const QString& file) {
  workbench_.edits.MarkSaved();
  file_ = file;
  Q_EMIT StateChanged();
}

void CDocumentGuard::SavedInProject() {
  workbench_.edits.MarkSaved();
  Q_EMIT StateChanged();
}

QString CDocumentGuard::WindowTitle(const QString& app) const {
  if (file_.isEmpty()) return app + QStringLiteral("[*]");
  return QFileInfo(file_).fileName() + QStringLiteral("[*] - ") + app;
}

}  // namespace brenvo::gui
