// The hex editor's commands on the active area as a whole or on a block of
// it: find, find next, go to, block define, fill block and save block as
// text. The main view hands them the command ids; this object asks the
// protected-project guard, opens the dialog, and asks the view to position
// on the result (BufferViewCommand::kShowAddress) or to refresh. None of them does
// anything for the configuration area, which has no hex view.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "core/common/notifier.h"
#include "core/workbench.h"

class QDialog;

namespace brenvo::gui {

class CTavoloView;

class CBufferEditCommands : public QObject {
  Q_OBJECT

 public:
  // Runs a built dialog and returns its result code; the default is modal
  // exec(). Tests show the dialog instead and drive it themselves.
  using DialogRunner = std::function<int(QDialog&)>;

  CBufferEditCommands(Workbench& workbench, Notifier& notifier, CTavoloView* view);

  void SetRunner(DialogRunner run) { run_ = std::move(run); }
  // The seed of the random fill pattern; the default is the steady clock in
  // milliseconds.
  void SetTickCount(std::function<std::uint32_t()> tick_count) { tick_count_ = std::move(tick_count); }

  // Whether `command_id` is one of the commands above (the main menu's fill
  // command 32782 counts as the editor's 32819).
  static bool Handles(int command_id);
  void Run(int command_id);

 Q_SIGNALS:
  // Find and go to moved the editor's current address (the status bar shows it).
  void CurrentAddressChanged(std::uint32_t address);
  // Block define selected a block (the commands that need one come alive).
  void BlockSelectionChanged();

 private:
  int Exec(QDialog& dialog);
  void Find();
  void FindNext();
  void GoTo();
  void DefineBlock();
  void Fill();
  void SaveBlockText();
  // kShowAddress on a byte index, and the status bar's address.
  void Position(std::uint32_t byte_index);

  Workbench& workbench_;
  Notifier& notifier_;
  CTavoloView* view_;
  DialogRunner run_;
  std::function<std::uint32_t()> tick_count_;
};

}  // namespace brenvo::gui
