// Opens the multi-programming dialog for the main view's command, with the
// view's options and range, and routes the slots' refresh requests to the view.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "core/common/notifier.h"
#include "core/workbench.h"
#include "gui/multiprog/multiprog_dlg.h"

namespace brenvo::gui {

class CTavoloView;

class CMultiProgOpener : public QObject {
  Q_OBJECT

 public:
  CMultiProgOpener(Workbench& workbench, Notifier& notifier, CTavoloView* view);

  // How the built dialog is run; the default is modal exec(). Tests drive it themselves.
  void SetRunner(std::function<void(CMultiProgDlg&)> run) { run_ = std::move(run); }
  const MultiProgramShared& Shared() const { return shared_; }

 public Q_SLOTS:
  // The view's MultiProgrammingRequested, with the parsed range.
  void Open(std::uint32_t start, std::uint32_t end);

 private:
  Workbench& workbench_;
  Notifier& notifier_;
  // ProgramCount and SerialLock: the opener lives as long as the view, so the
  // count is kept for the process.
  MultiProgramShared shared_;
  CTavoloView* view_;
  std::function<void(CMultiProgDlg&)> run_;
};

}  // namespace brenvo::gui
