// Opens the operation dialog for the main view's operation commands: reads
// the view's option boxes, passes the range, keeps the Program dialog's
// remembered area ticks between dialogs and routes the dialog's requests
// (refresh the list, configuration changed, position) back to the view.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/common/notifier.h"
#include "core/operations/operation_texts.h"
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
  // Asked before Program when the buffers hold what a doubtful file load
  // gave (no data, no end record, larger than the area); true goes on. The
  // default is a Yes/No message box; tests answer instead.
  void SetProgramQuestion(std::function<bool(const QString&)> ask) { ask_program_ = std::move(ask); }
  const ProgramAreaChoices& ProgramChoices() const { return program_choices_; }

 public Q_SLOTS:
  // The view's OperationRequested, with the parsed range.
  void Open(OperationCode operation, std::uint32_t start, std::uint32_t end);

 private:
  Workbench& workbench_;
  Notifier& notifier_;
  CTavoloView* view_;
  ProgramAreaChoices program_choices_;
  std::function<void(COperationDlg&)> run_;
  std::function<bool(const QString&)> ask_program_;
};

}  // namespace brenvo::gui
