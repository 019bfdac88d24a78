// The main window's keys and its document: the standard shortcuts on the
// window's actions (so they work wherever the focus is), undo and redo, the
// title with the file's name and the unsaved mark, the question on close,
// and files dropped on the window.
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "core/shell/command_ids.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/shell/controls.h"
#include "gui/shell/document_guard.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/recent_files.h"
#include "gui/shell/tavolo_view.h"

namespace brenvo::gui {

namespace {

struct CommandKeys {
  int id;
  QList<QKeySequence> keys;
};

// The device operations take function keys, as they do in most programmer
// software: F5 read, F6 verify, F7 program, F8 erase, F9 blank check.
QList<CommandKeys> WindowShortcuts() {
  return {
      {cmd::kOpenFile, QKeySequence::keyBindings(QKeySequence::Open)},
      {cmd::kSaveFile, QKeySequence::keyBindings(QKeySequence::Save)},
      {cmd::kCopy, QKeySequence::keyBindings(QKeySequence::Copy)},
      {cmd::kPaste, QKeySequence::keyBindings(QKeySequence::Paste)},
      {cmd::kFind, QKeySequence::keyBindings(QKeySequence::Find)},
      // The platform's FindNext includes Ctrl+G on some desktops, which is Go to here.
      {cmd::kFindNext, {QKeySequence(Qt::Key_F3)}},
      {cmd::kGoTo, {QKeySequence(Qt::CTRL | Qt::Key_G)}},
      {cmd::kDefineBlock, {QKeySequence(Qt::CTRL | Qt::Key_B)}},
      {cmd::kRead, {QKeySequence(Qt::Key_F5)}},
      {cmd::kVerify, {QKeySequence(Qt::Key_F6)}},
      {cmd::kProgram, {QKeySequence(Qt::Key_F7)}},
      {cmd::kErase, {QKeySequence(Qt::Key_F8)}},
      {cmd::kBlankCheck, {QKeySequence(Qt::Key_F9)}},
      {cmd::kSelectChip, {QKeySequence(Qt::CTRL | Qt::Key_D)}},
      {cmd::kHelp, QKeySequence::keyBindings(QKeySequence::HelpContents)},
      {cmd::kExit, QKeySequence::keyBindings(QKeySequence::Quit)},
  };
}

}  // namespace

void CMainFrame::InstallShortcuts() {
  for (const CommandKeys& entry : WindowShortcuts()) {
    if (QAction* action = Command(entry.id)) action->setShortcuts(entry.keys);
  }
  // The window's actions own these keys now.
  view_->BufferList()->SetOwnShortcutsEnabled(false);

  undo_ = new QAction(this);
  undo_->setShortcuts(QKeySequence::keyBindings(QKeySequence::Undo));
  connect(undo_, &QAction::triggered, this, [this] { view_->Undo(); });
  redo_ = new QAction(this);
  QList<QKeySequence> redo_keys = QKeySequence::keyBindings(QKeySequence::Redo);
  for (const QKeySequence& extra :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
    if (!redo_keys.contains(extra)) redo_keys << extra;
  }
  redo_->setShortcuts(redo_keys);
  connect(redo_, &QAction::triggered, this, [this] { view_->Redo(); });
  addAction(undo_);
  addAction(redo_);
  connect(view_, &CTavoloView::DocumentChanged, this, &CMainFrame::UpdateTitle);
  setAcceptDrops(true);

  // Recent files: a submenu at the end of the File menu (the relabel table
  // counts that menu's items by position, so nothing is put between them).
  QMenu* file_menu = menuBar()->actions().first()->menu();
  file_menu->addSeparator();
  recent_files_ = new CRecentFiles(app_dir_, file_menu->addMenu(QString()), this);
  connect(recent_files_, &CRecentFiles::Chosen, view_, &CTavoloView::OpenDroppedFile);
  UpdateTitle();
}

void CMainFrame::UpdateTitle() {
  const CDocumentGuard* document = view_->Document();
  recent_files_->Add(document->FilePath());
  setWindowTitle(document->WindowTitle(QString::fromLatin1(kTitle)));
  setWindowModified(document->Modified());
  undo_->setEnabled(workbench_.edits.CanUndo());
  redo_->setEnabled(workbench_.edits.CanRedo());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!view_->Document()->ConfirmDiscard()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

namespace {

// The one local file a drag carries, or empty.
QString DroppedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  view_->OpenDroppedFile(path);
}

}  // namespace brenvo::gui
