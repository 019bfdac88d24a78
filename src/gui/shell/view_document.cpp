// The view's side of the buffers as a document: the guard's wiring to the
// file commands, undo and redo, and files dropped on the window.
#include <QFileInfo>

#include "core/workbench.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/files/file_commands.h"
#include "gui/shell/document_guard.h"
#include "gui/shell/tavolo_view.h"

namespace brenvo::gui {

void CTavoloView::ConnectDocument() {
  document_ = new CDocumentGuard(workbench_, this);
  document_->SetSaver([this] { return file_commands_->SaveFile(); });
  connect(document_, &CDocumentGuard::StateChanged, this, &CTavoloView::DocumentChanged);
  connect(file_commands_, &CFileCommands::Loaded, this, [this](const QString& path, bool ok) {
    document_->StartHistory(ok ? path : QString());
    file_commands_->SetProposedName(ok ? path : QString());
  });
  connect(file_commands_, &CFileCommands::Saved, this, [this](const QString& path) {
    document_->Saved(path);
    file_commands_->SetProposedName(path);
  });
}

void CTavoloView::ShowHistoryStep(int area, std::uint32_t first) {
  if (area == kAreaConfig) {
    // The configuration form (when built), the protection panel and the
    // summary panes show the block again, wherever the step was made.
    ConfigChanged();
    return;
  }
  if (area != active_area_) SwitchArea(area);
  // `first` is a byte; the list counts 16 bytes a row (32 cells of the fuse map).
  const std::uint32_t row = first / (list_->DisplayUnit() == 2 ? 32u : 16u);
  if (row < top_row_ || row - top_row_ >= static_cast<std::uint32_t>(list_->VisibleRows())) {
    PositionOnAddress(area, first);
  }
  RefreshBufferView();
}

bool CTavoloView::Undo() {
  list_->HideEditors();
  EditHistory::Step step;
  if (!workbench_.edits.Undo(workbench_, &step)) return false;
  ShowHistoryStep(step.area, step.first);
  return true;
}

bool CTavoloView::Redo() {
  list_->HideEditors();
  EditHistory::Step step;
  if (!workbench_.edits.Redo(workbench_, &step)) return false;
  ShowHistoryStep(step.area, step.first);
  return true;
}

void CTavoloView::OpenDroppedFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return;
  if (!document_->ConfirmDiscard()) return;
  file_commands_->OpenPath(path);
}

}  // namespace brenvo::gui
