#include "gui/editing/buffer_edit_commands.h"

#include <QFileDialog>
#include <chrono>

#include "core/buffers/buffer_texts.h"
#include "core/buffers/edit_commands.h"
#include "core/shell/command_ids.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/editing/block_define_dlg.h"
#include "gui/editing/fill_block_dlg.h"
#include "gui/editing/find_dlg.h"
#include "gui/editing/goto_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"

namespace brenvo::gui {

namespace {

constexpr Bilingual kSaveBlockTitle{"块另存为文本", "Save Block as Text"};
constexpr const char* kTextFilter = "Text Files(*.txt)";
constexpr const char* kInitialName = "*.txt";

std::uint32_t SteadyTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

CBufferEditCommands::CBufferEditCommands(Workbench& workbench, Notifier& notifier, CTavoloView* view)
    : QObject(view), workbench_(workbench), notifier_(notifier), view_(view), tick_count_(SteadyTickCount) {}

bool CBufferEditCommands::Handles(int command_id) {
  switch (command_id) {
    case cmd::kFind:
    case cmd::kFindNext:
    case cmd::kGoTo:
    case cmd::kDefineBlock:
    case cmd::kFillBlock:
    case cmd::kEditorFillBlock:
    case cmd::kSaveBlockText:
      return true;
    default:
      return false;
  }
}

int CBufferEditCommands::Exec(QDialog& dialog) { return run_ ? run_(dialog) : dialog.exec(); }

void CBufferEditCommands::Run(int command_id) {
  if (!Handles(command_id)) return;
  // The view owns the area radios; the commands read the area from the buffers.
  workbench_.buffers.ActiveArea = view_->ActiveArea();
  if (command_id != cmd::kSaveBlockText && ProtectionGuard(workbench_, notifier_)) return;
  if (workbench_.buffers.ActiveArea == kAreaConfig) return;
  switch (command_id) {
    case cmd::kFind:
      Find();
      break;
    case cmd::kFindNext:
      FindNext();
      break;
    case cmd::kGoTo:
      GoTo();
      break;
    case cmd::kDefineBlock:
      DefineBlock();
      break;
    case cmd::kFillBlock:
    case cmd::kEditorFillBlock:
      Fill();
      break;
    case cmd::kSaveBlockText:
      SaveBlockText();
      break;
    default:
      break;
  }
}

void CBufferEditCommands::Position(std::uint32_t byte_index) {
  view_->BufferCommand(BufferViewCommand::kShowAddress, byte_index);
  Q_EMIT CurrentAddressChanged(workbench_.hex_editor.CurrentAddress);
}

void CBufferEditCommands::Find() {
  CFindDlg dialog(workbench_, workbench_.hex_editor, notifier_, view_);
  if (Exec(dialog) != QDialog::Accepted) return;
  FindNext();
}

void CBufferEditCommands::FindNext() {
  const EditResult result = brenvo::FindNext(workbench_, workbench_.hex_editor);
  if (result.scroll_to) {
    Position(*result.scroll_to);
  } else {
    // The earlier selection was cleared: redraw without it.
    view_->BufferCommand(BufferViewCommand::kRedraw, 0);
  }
  if (!result.message.empty()) notifier_.ShowMessage(result.message);
}

void CBufferEditCommands::GoTo() {
  CGotoDlg dialog(workbench_, workbench_.hex_editor, notifier_, view_);
  if (Exec(dialog) != QDialog::Accepted) return;
  if (dialog.Result().scroll_to) Position(*dialog.Result().scroll_to);
}

void CBufferEditCommands::DefineBlock() {
  CBlockDefineDlg dialog(workbench_, workbench_.hex_editor, notifier_, view_);
  if (Exec(dialog) != QDialog::Accepted) return;
  if (dialog.Result().scroll_to) view_->BufferCommand(BufferViewCommand::kShowAddress, *dialog.Result().scroll_to);
  Q_EMIT BlockSelectionChanged();
}

void CBufferEditCommands::Fill() {
  CFillBlockDlg dialog(workbench_, workbench_.hex_editor, notifier_, tick_count_, view_);
  if (Exec(dialog) != QDialog::Accepted) return;
  view_->RefreshBufferView();
}

void CBufferEditCommands::SaveBlockText() {
  const std::int32_t lang = workbench_.LanguageFlag;
  // Asked before the file dialog, so a missing block costs the user no typing.
  if (!workbench_.hex_editor.BlockSelected) {
    notifier_.ShowMessage(Pick(texts::kDefineBlockFirst, lang));
    return;
  }
  QFileDialog dialog(view_, Text(kSaveBlockTitle, lang));
  // Qt's own dialog, the same on every desktop (and drivable in tests).
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromLatin1(kTextFilter));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.selectFile(QString::fromLatin1(kInitialName));
  if (Exec(dialog) != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  const EditResult result =
      SaveBlockAsText(workbench_, workbench_.hex_editor, std::filesystem::path(chosen.first().toStdString()));
  if (!result.ok) {
    // A file that could not be written is said so, never left looking saved.
    notifier_.ShowMessage(result.message.empty() ? Pick(texts::kSaveFileError, lang) : result.message);
  }
}

}  // namespace brenvo::gui
