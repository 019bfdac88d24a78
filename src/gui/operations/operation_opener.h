// Opens the operation dialog for the main view's operation commands: reads
// the view's option boxes, passes the range, keeps the Program dialog's
// remembered area ticks between dialogs and routes the dialog's requests
// (refresh the list, configuration changed, position) back to the view.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "core/common/notifier.h"
#include "core/workbench.h"
#include "gui/operations/operation_dlg.h"

namespace brenvo::gui {

class CTavoloView;

class COperationOpener : public QObject {
  Q_OBJECT

 public:
  COperationOpener(Workbench& workbench, Notifier& notifier, CTavoloView* view);

  // How a built dialog is run; the default is modal exec(). Tests show it
  // instead and drive it themselves.
  void SetRunner(std::function<void(COperationDlg&)> run) { run_ = std::move(run); }
  const ProgramAreaChoices& ProgramChoices() const { return program_choices_; }

 public Q_SLOTS:
  // The view's OperationRequested: 1 read ... 6 test, with the parsed range.
  void Open(int operation, std::uint32_t start, std::uint32_t end);

 private:
  Workbench& workbench_;
  Notifier& notifier_;
  CTavoloView* view_;
  ProgramAreaChoices program_choices_;
  std::function<void(COperationDlg&)> run_;
};

}  // namespace brenvo::gui
