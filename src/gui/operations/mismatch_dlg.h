// The mismatch prompt of Verify: one difference, and three answers (continue
// comparing, mark every difference without asking again, stop). Shown on the
// user-interface thread while the Verify worker waits for the answer.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string_view>

#include "core/operations/operation_reporter.h"

class QLabel;

namespace brenvo::gui {

class CMismatchDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 133;
  static constexpr int kTextId = 1045;
  static constexpr int kContinueId = 1;
  static constexpr int kMarkAllId = 1046;
  static constexpr int kStopId = 2;

  CMismatchDlg(std::string_view prompt, std::int32_t language_flag, QWidget* parent = nullptr);

  // Runs the prompt modally; closing it any other way counts as stop.
  MismatchChoice Ask();

 private:
  QLabel* text_ = nullptr;
};

}  // namespace brenvo::gui
