/*
 * Runs the open and save commands around the file dialogs, with the loading and writing themselves
 * left to the core functions. Opening goes from OpenFile through AskPath to OpenPath, which picks
 * the JEDEC loader or the load-options dialog by the chip's protocol; saving settles the final
 * path and format before it touches the active area. Both routes start with ProtectionGuard and
 * stop if it returns true. The filter entries are remembered between calls, counted from 1, and
 * AskPath and AskOverwrite give way to the injected functions when these are set.
 */
#include "gui/files/file_commands.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <string>

#include "core/buffers/buffers.h"
#include "core/config/voltage_options.h"
#include "core/files/file_load.h"
#include "core/files/file_save.h"
#include "core/files/file_texts.h"
#include "gui/files/load_options_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"

namespace brenvo::gui {

namespace {

constexpr Bilingual kOpenTitle{"打开", "Open"};
// Asked when the extension the save adds names a file that already exists:
// the file dialog only asked about the name as it was typed.
constexpr Bilingual kReplaceQuestion{"%s 已存在。\n要替换它吗？",
                                     "%s already exists.\nDo you want to replace it?"};

}  // namespace

// Walks the list in caption and pattern pairs. "HEX(*.HEX)|*.HEX||" splits into four parts,
// "HEX(*.HEX)", "*.HEX" and two empty ones: the first pair gives "HEX (*.HEX *.hex)" and the empty
// caption of the second ends the loop. A pattern with no upper-case letters is added once, so
// "*.*" stays "(*.*)", the exact text AskPath looks for.
QStringList QtFileFilters(const char* filter) {
  const QStringList parts = QString::fromLatin1(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& caption = parts[i];
    if (caption.isEmpty()) break;  // the "||" that ends the list
    QString name = caption.left(caption.indexOf(QLatin1Char('('))).trimmed();
    // A caption with nothing before its bracket is used whole.
    if (name.isEmpty()) name = caption.trimmed();
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << pattern;
      if (pattern.toLower() != pattern) patterns << pattern.toLower();
    }
    out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

// The view is also the QObject parent, so it deletes this object with itself.
CFileCommands::CFileCommands(Workbench& workbench, Notifier& notifier, CTavoloView* view)
    : QObject(view), workbench_(workbench), notifier_(notifier), view_(view) {}

void CFileCommands::ResetFilterIndexes() {
  open_filter_index_ = 1;
  save_filter_index_ = 1;
}

std::optional<FileDialogChoice> CFileCommands::AskPath(const FileDialogRequest& request) {
  if (ask_path_) return ask_path_(request);
  QFileDialog dialog(view_, request.title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // "*.*" matches only names with a dot on this system; all files means all.
  QStringList shown = request.filters;
  for (QString& filter : shown) filter.replace(QStringLiteral("(*.*)"), QStringLiteral("(*.* *)"));
  dialog.setNameFilters(shown);
  dialog.selectNameFilter(shown.value(request.filter_index - 1));
  if (request.save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before replacing a file
    if (!request.proposed.isEmpty()) dialog.selectFile(request.proposed);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The lookup uses the widened list because the dialog's filter text comes from there; the second
  // entry is found at index 1 and reported as 2. A filter that is not found counts as the first.
  const qsizetype chosen = shown.indexOf(dialog.selectedNameFilter());
  return FileDialogChoice{dialog.selectedFiles().first(), chosen < 0 ? 1 : static_cast<int>(chosen) + 1};
}

bool CFileCommands::AskOverwrite(const QString& path) {
  if (ask_overwrite_) return ask_overwrite_(path);
  const QString text = Qs(Format(Pick(kReplaceQuestion, workbench_.LanguageFlag),
                                 QFileInfo(path).fileName().toStdString().c_str()));
  // No is the default button, so a bare Enter keeps the existing file.
  return QMessageBox::question(view_, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void CFileCommands::OpenFile() {
  if (ProtectionGuard(workbench_, notifier_)) return;
  const bool pld = IsPldProtocol(workbench_.chip.protocol);
  FileDialogRequest request;
  request.title = Text(kOpenTitle, workbench_.LanguageFlag);
  request.filters = QtFileFilters(pld ? texts::kJedecFilter : texts::kOpenFilter);
  // The remembered entry may come from a longer list, used for another kind of chip: entry 3
  // against a list of one becomes 1.
  request.filter_index = std::clamp(open_filter_index_, 1, static_cast<int>(request.filters.size()));
  const std::optional<FileDialogChoice> choice = AskPath(request);
  if (!choice || choice->path.isEmpty()) return;
  open_filter_index_ = choice->filter_index;
  OpenPath(choice->path);
}

void CFileCommands::OpenPath(const QString& path) {
  if (ProtectionGuard(workbench_, notifier_)) return;
  if (IsPldProtocol(workbench_.chip.protocol)) {
    OpenJedec(path);
  } else {
    OpenWithLoadOptions(path);
  }
}

void CFileCommands::OpenJedec(const QString& path) {
  // The security fuse ticks or clears the protect-chip box, when the chip's
  // option panel has one; otherwise only its form is checked.
  auto* protect_box = qobject_cast<QCheckBox*>(FindControl(view_, kProtectChipBox));
  bool protect_chip = protect_box != nullptr && protect_box->isChecked();
  // The box's state goes in, and whatever protect_chip holds afterwards goes back to the box, also
  // when the load failed.
  const LoadResult result = LoadJedecFile(workbench_, path.toStdString(), protect_chip, notifier_);
  Q_EMIT Loaded(path, result.status == LoadStatus::kOk);
  if (protect_box != nullptr) protect_box->setChecked(protect_chip);
  view_->RefreshBufferView();
}

void CFileCommands::OpenWithLoadOptions(const QString& path) {
  // Set before the dialog is built, because its constructor passes the workbench to
  // DefaultLoadRequest.
  workbench_.buffers.ActiveArea = view_->ActiveArea();
  {
    CLoadOptionsDlg dialog(workbench_, notifier_, path.toStdString(), view_);
    // Connected before the dialog runs, since OK sends both signals while it is still open.
    connect(&dialog, &CLoadOptionsDlg::RefreshBufferViewRequested, view_, &CTavoloView::RefreshBufferView);
    connect(&dialog, &CLoadOptionsDlg::ConfigChangedRequested, view_, &CTavoloView::ConfigChanged);
    if (run_load_options_) {
      run_load_options_(dialog);
    } else {
      dialog.exec();
    }
    // Cancel leaves the buffers as they were.
    if (dialog.Result()) Q_EMIT Loaded(path, dialog.Result()->status == LoadStatus::kOk);
  }
  // Whatever the dialog did, also after Cancel, the checksum shown is the
  // one of the buffers as they are now.
  ShowBufferSum(workbench_.buffers, workbench_.chip);
  view_->RefreshBufferView();
}

bool CFileCommands::SaveFile() {
  if (ProtectionGuard(workbench_, notifier_)) return false;
  const std::int32_t lang = workbench_.LanguageFlag;
  const SelectedChip& chip = workbench_.chip;
  // The area indexes kSaveTitles below, so it is held to the range from code to extra.
  const int area = std::clamp(view_->ActiveArea(), static_cast<int>(kAreaCode), static_cast<int>(kAreaExtra));
  const bool pld = IsPldProtocol(chip.protocol);
  FileDialogRequest request;
  request.save = true;
  request.title = Text(texts::kSaveTitles[static_cast<std::size_t>(area)], lang);
  if (HasAllMemoryTarget(chip.config_kind)) request.title += Text(texts::kSaveAllSuffix, lang);
  request.filters = QtFileFilters(pld ? texts::kJedecFilter : texts::kSaveFilter);
  request.filter_index = std::clamp(save_filter_index_, 1, static_cast<int>(request.filters.size()));
  request.proposed = proposed_name_;
  const std::optional<FileDialogChoice> choice = AskPath(request);
  if (!choice || choice->path.isEmpty()) return false;  // the filter chosen so far is forgotten
  save_filter_index_ = choice->filter_index;

  std::string path = choice->path.toStdString();
  const SaveFormat format = ResolveSavePath(chip.protocol, choice->filter_index, path);
  const QString final_path = QString::fromStdString(path);
  if (final_path != choice->path && QFileInfo::exists(final_path) && !AskOverwrite(final_path)) return false;
  // Changed only now, so a cancel or a refused replacement leaves the active area alone. The call
  // below is qualified because the member of the same name hides the free function.
  workbench_.buffers.ActiveArea = area;
  if (!brenvo::SaveFile(workbench_, path, format, notifier_)) return false;
  Q_EMIT Saved(final_path);
  return true;
}

}  // namespace brenvo::gui
