#include "gui/testers/tester_commands.h"

#include "core/common/paths.h"
#include "core/shell/command_ids.h"
#include "core/testers/detect/flash_index.h"
#include "gui/shell/document_guard.h"
#include "gui/shell/tavolo_view.h"
#include "gui/testers/flash_detect_dlg.h"
#include "gui/testers/self_test_dlg.h"

namespace brenvo::gui {

CTesterCommands::CTesterCommands(Workbench& workbench, const Catalogue* catalogue, Notifier& notifier,
                                 CTavoloView* view)
    : QObject(view),
      workbench_(workbench),
      catalogue_(catalogue),
      notifier_(notifier),
      view_(view),
      index_path_(DataDir() / kFlashIndexFileName) {}

bool CTesterCommands::Handle(int command_id) {
  switch (command_id) {
    case cmd::kSelfTest:
      SelfTest();
      return true;
    case cmd::kFlashAutoDetect:
      DetectFlash();
      return true;
    default:
      return false;
  }
}

int CTesterCommands::Run(QDialog& dialog) { return run_ ? run_(dialog) : dialog.exec(); }

void CTesterCommands::SelfTest() {
  CSelfTestDlg dialog(workbench_, notifier_, view_);
  Run(dialog);
}

void CTesterCommands::DetectFlash() {
  CFlashDetectDlg dialog(workbench_, catalogue_, notifier_, index_path_, view_);
  if (Run(dialog) != QDialog::Accepted) return;
  // Choosing the detected chip replaces the image like any chip change.
  if (!view_->Document()->ConfirmDiscard()) return;
  workbench_.settings.selected_mfc = dialog.Chosen().mfc;
  workbench_.settings.selected_chip = dialog.Chosen().chip;
  workbench_.ProjectOpen = false;
  view_->ApplyChipChange(false);
}

}  // namespace brenvo::gui
