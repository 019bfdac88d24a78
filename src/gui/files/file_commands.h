// The open (57601) and save (1007) commands of the main view: the file
// dialogs with the chip's filters and the remembered filter entries, the
// load-options dialog for binary and Intel HEX files, the JEDEC path of
// programmable logic, and the save with its extension rules.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/common/notifier.h"
#include "core/workbench.h"

namespace brenvo::gui {

class CLoadOptionsDlg;
class CTavoloView;

// A filter string of the form "Name(*.X)|*.X|...||" in the form QFileDialog
// takes: "Name (*.X *.x)", the lower-case pattern added so that files named
// either way are listed on a case-sensitive file system.
QStringList QtFileFilters(const char* filter);

// What the file dialog is asked for, and what the user chose. Filter entries
// are counted from 1, the first entry of the list.
struct FileDialogRequest {
  bool save = false;
  QString title;
  // The name a save dialog proposes (empty: none).
  QString proposed;
  QStringList filters;
  int filter_index = 1;
};
struct FileDialogChoice {
  QString path;
  int filter_index = 1;
};

class CFileCommands : public QObject {
  Q_OBJECT

 Q_SIGNALS:
  // A load is about to change the buffers, and what it did (`ok` false:
  // failed part way, the buffers hold no file).
  void Loaded(const QString& path, bool ok);
  void Saved(const QString& path);

 public:
  using PathAsker = std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)>;
  using OverwriteAsker = std::function<bool(const QString& path)>;
  using LoadOptionsRunner = std::function<void(CLoadOptionsDlg&)>;

  CFileCommands(Workbench& workbench, Notifier& notifier, CTavoloView* view);

  // The defaults are the real dialogs (a non-native QFileDialog, a message
  // box, a modal exec()); tests answer instead.
  void SetPathAsker(PathAsker ask) { ask_path_ = std::move(ask); }
  void SetOverwriteAsker(OverwriteAsker ask) { ask_overwrite_ = std::move(ask); }
  void SetLoadOptionsRunner(LoadOptionsRunner run) { run_load_options_ = std::move(run); }

  void OpenFile();
  // Loads `path` as the open command would after its dialog (a file dropped
  // on the window, a recent file).
  void OpenPath(const QString& path);
  // true when the buffers were written.
  bool SaveFile();
  // A new chip starts both dialogs at their first filter entry again.
  void ResetFilterIndexes();

  int OpenFilterIndex() const { return open_filter_index_; }
  // The save dialog starts with this name (the loaded or saved file's).
  void SetProposedName(const QString& path) { proposed_name_ = path; }
  int SaveFilterIndex() const { return save_filter_index_; }

 private:
  std::optional<FileDialogChoice> AskPath(const FileDialogRequest& request);
  bool AskOverwrite(const QString& path);
  void OpenJedec(const QString& path);
  void OpenWithLoadOptions(const QString& path);

  Workbench& workbench_;
  Notifier& notifier_;
  CTavoloView* view_;
  int open_filter_index_ = 1;
  int save_filter_index_ = 1;
  QString proposed_name_;
  PathAsker ask_path_;
  OverwriteAsker ask_overwrite_;
  LoadOptionsRunner run_load_options_;
};

}  // namespace brenvo::gui
