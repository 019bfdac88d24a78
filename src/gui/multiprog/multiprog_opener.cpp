/*
 * Builds a fresh dialog for each request, runs it until it closes and keeps only the shared count
 * and lock between runs.
 */
#include "gui/multiprog/multiprog_opener.h"

#include "gui/shell/tavolo_view.h"

namespace brenvo::gui {

CMultiProgOpener::CMultiProgOpener(Workbench& workbench, Notifier& notifier, CTavoloView* view)
    : QObject(view), workbench_(workbench), notifier_(notifier), view_(view) {}

void CMultiProgOpener::Open(std::uint32_t start, std::uint32_t end) {
  OperationOptions options = view_->ReadOperationOptions();
  // The caller's range replaces whatever range came with the view's options.
  options.range_start = start;
  options.range_end = end;
  CMultiProgDlg dialog(workbench_, shared_, notifier_, options, view_);
  connect(&dialog, &CMultiProgDlg::RefreshBufferViewRequested, view_, &CTavoloView::RefreshBufferView);
  if (run_) {
    run_(dialog);
  } else {
    dialog.exec();
  }
}

}  // namespace brenvo::gui
