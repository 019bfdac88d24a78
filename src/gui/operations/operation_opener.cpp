#include "gui/operations/operation_opener.h"

#include <QMessageBox>

#include "core/files/file_load.h"
#include "gui/diagrams/connection_dlg.h"
#include "gui/shell/tavolo_view.h"

namespace brenvo::gui {

COperationOpener::COperationOpener(Workbench& workbench, Notifier& notifier, CTavoloView* view)
    : QObject(view), workbench_(workbench), notifier_(notifier), view_(view) {}

namespace {
constexpr Bilingual kProgramAnyway{"仍然要编程吗？", "Program anyway?"};
}  // namespace

void COperationOpener::Open(OperationCode operation, std::uint32_t start, std::uint32_t end) {
  if (operation == OperationCode::kProgram) {
    const std::vector<std::string> findings = PendingLoadWarnings(workbench_.last_load, workbench_.buffers,
                                                                  workbench_.chip, workbench_.LanguageFlag);
    if (!findings.empty()) {
      std::string text;
      for (const std::string& line : findings) text += line + "\n";
      text += std::string("\n") + Pick(kProgramAnyway, workbench_.LanguageFlag);
      const QString question = QString::fromStdString(text);
      const bool go_on =
          ask_program_ ? ask_program_(question)
                       : QMessageBox::question(view_, QString(), question, QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::No) == QMessageBox::Yes;
      if (!go_on) return;
    }
  }
  OperationOptions options = view_->ReadOperationOptions();
  options.range_start = start;
  options.range_end = end;
  COperationDlg dialog(workbench_, notifier_, program_choices_, operation, options, view_);
  connect(&dialog, &COperationDlg::RefreshBufferViewRequested, view_, &CTavoloView::RefreshBufferView);
  connect(&dialog, &COperationDlg::ConfigChangedRequested, view_, &CTavoloView::ConfigChanged);
  connect(&dialog, &COperationDlg::ShowBufferPositionRequested, view_, &CTavoloView::ShowBufferPosition);
  // The view draws the buffer list from the buffers at every paint; while the
  // worker writes them the view keeps what it last drew, and it is drawn anew
  // once the worker has been joined.
  connect(&dialog, &COperationDlg::WorkerRunning, view_,
          [this](bool running) { view_->setUpdatesEnabled(!running); });
  connect(&dialog, &COperationDlg::SaveProjectSerialRequested, view_, &CTavoloView::SaveProjectSerial);
  // The dialog's own diagram, modal over it rather than over the view.
  connect(&dialog, &COperationDlg::ConnectionDiagramRequested, &dialog,
          [this, &dialog] { ShowConnectionDiagram(workbench_, notifier_, &dialog); });
  if (run_) {
    run_(dialog);
  } else {
    dialog.exec();
  }
  view_->setUpdatesEnabled(true);
  // The serial-number user library is released with the dialog; the next
  // operation loads it afresh (a library replaced meanwhile takes effect).
  workbench_.serials.library.reset();
}

}  // namespace brenvo::gui
