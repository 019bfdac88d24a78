// The buffers seen as the window's document: the file they were loaded from
// or saved to, whether they hold edits that are not saved, and the question
// asked before anything would drop those edits (closing the window, a clear,
// a chip change, a file load, a read). Undo and redo live in
// Workbench::edits; this object only names the state and asks.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "core/workbench.h"

class QWidget;

namespace brenvo::gui {

class CDocumentGuard : public QObject {
  Q_OBJECT

 public:
  enum class Answer { kSave, kDiscard, kCancel };
  using Asker = std::function<Answer(const QString& question)>;
  // Runs the save command; true when the buffers were written.
  using Saver = std::function<bool()>;

  CDocumentGuard(Workbench& workbench, QWidget* dialog_parent);

  // The default is a warning box with Save, Discard and Cancel; tests answer.
  void SetAsker(Asker ask) { ask_ = std::move(ask); }
  void SetSaver(Saver save) { save_ = std::move(save); }

  // true when the caller may go on: nothing unsaved, the user discarded the
  // edits, or saved them. false for Cancel and for a save that failed or was
  // cancelled.
  bool ConfirmDiscard();

  // A load, a read, a chip change or a clear: a new history, nothing
  // modified; `file` is what the buffers now stand for (empty: no file).
  void StartHistory(const QString& file = {});
  void Saved(const QString& file);
  // The buffers went into the open project's file: nothing unsaved, the
  // file the title names stays (a project is not a file to load).
  void SavedInProject();
  // The buffers changed (an edit, an undo, a redo): the title follows.
  void Touched() { Q_EMIT StateChanged(); }

  bool Modified() const { return workbench_.edits.Modified(); }
  QString FilePath() const { return file_; }
  // "name.bin[*] - <app>" (QWidget replaces [*] by the modified mark), or
  // "<app>[*]" without a file.
  QString WindowTitle(const QString& app) const;

 Q_SIGNALS:
  void StateChanged();

 private:
  Answer Ask(const QString& question);

  Workbench& workbench_;
  QWidget* dialog_parent_;
  QString file_;
  Asker ask_;
  Saver save_;
};

}  // namespace brenvo::gui
