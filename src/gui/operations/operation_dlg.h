// The operation dialog: one chip operation (read, program, blank check,
// verify, erase, test) with its area boxes, status line, log, progress bar and
// the picture of where the chip sits in the ZIF socket. OK runs the start
// sequence and the operation body on a worker thread; the worker reports
// through a CQueuedReporter, whose calls reach the widgets only on the
// user-interface thread.
#pragma once

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/selected_chip.h"
#include "core/common/notifier.h"
#include "core/operations/chip_operations.h"
#include "core/operations/operation_runner.h"
#include "core/operations/operation_texts.h"
#include "core/workbench.h"
#include "gui/operations/area_captions.h"
#include "gui/operations/queued_reporter.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace brenvo::gui {

class CZifPositionView;

// The Program dialog's remembered area ticks, reset from the chip whenever
// another chip is selected. `chip` is the selection they were reset for.
struct ProgramAreaChoices {
  AreaChoices areas;
  std::optional<std::array<std::uint8_t, kSelectedChipSize>> chip;

  // Resets the ticks when `current` is not the chip they were made for.
  void FollowChip(const SelectedChip& current);
  void Reset(const SelectedChip& current);
};

class COperationDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 134;
  static constexpr int kStatusId = 1056;
  static constexpr int kAreaGroupId = 1057;
  static constexpr int kChipTitleId = 1058;
  static constexpr int kLogId = 1000;
  static constexpr int kCodeBoxId = area_box::kCode;
  static constexpr int kDataBoxId = area_box::kData;
  static constexpr int kExtraBoxId = area_box::kExtra;
  static constexpr int kConfigBoxId = area_box::kConfig;
  static constexpr int kUserIdBoxId = area_box::kUserId;
  static constexpr int kLockBoxId = area_box::kLock;
  static constexpr int kCalibrationBoxId = area_box::kCalibration;
  static constexpr int kStartLabelId = 1072;
  static constexpr int kEndLabelId = 1073;
  static constexpr int kStartEditId = 1074;
  static constexpr int kEndEditId = 1075;
  static constexpr int kIcspVccId = 1035;
  static constexpr int kConnectionButtonId = 1142;
  static constexpr int kAdapterLabelId = 1143;
  static constexpr int kZifGroupId = 1198;
  static constexpr int kFocusSinkId = 1248;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;
  static constexpr int kProgressBarId = 8028;

  // The status line's colours are those of gui/widgets/status_tone.h:
  // neutral while a run goes on, then success or failure by its outcome.

  // `options` are the main view's option boxes (range included) at the
  // moment the command was given.
  COperationDlg(Workbench& workbench, Notifier& notifier, ProgramAreaChoices& program_choices,
                OperationCode code, const OperationOptions& options, QWidget* parent = nullptr);
  ~COperationDlg() override;

  OperationCode Code() const { return code_; }
  const OperationState& State() const { return state_; }
  bool Running() const { return runner_.Running() || busy_; }
  // The request the ticked boxes make now.
  OperationRequest Request() const;
  // The progress bar's text: percentage, elapsed and remaining time.
  QString ProgressText() const;

  // Who answers the mismatch prompt; the default runs CMismatchDlg.
  void SetMismatchPrompt(std::function<MismatchChoice(const QString&)> prompt) {
    prompt_ = std::move(prompt);
  }

  // OK, Enter or Space: the start sequence and the worker.
  void StartOperationRun();

 Q_SIGNALS:
  // Requests to the main view, raised on the user-interface thread once the
  // worker that made them has ended.
  void RefreshBufferViewRequested();
  void ConfigChangedRequested();
  void ShowBufferPositionRequested(int area, std::uint32_t address);
  void SaveProjectSerialRequested();
  void ConnectionDiagramRequested();
  // A worker starts (true) or has been joined (false): while one runs it
  // writes the buffers, so nothing may draw from them meanwhile.
  void WorkerRunning(bool running);
  // A run has ended and the buttons are back.
  void OperationFinished(bool stopped);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildControls();
  void ApplyCaptions();
  void ApplyAreaRules();
  void LayoutAreaBoxes();
  void ShowStatus(const QString& text, bool stopped);
  void AppendLog(const QString& line);
  void SetButtonsEnabled(bool enabled);
  // The worker's side of the mismatch question: blocks it until the user answers.
  MismatchChoice AskMismatch(std::string_view prompt);
  void AnswerMismatch(const QString& prompt);
  void OnWorkerEnd();
  void OnAreaClicked();
  QCheckBox* Box(int id) const;
  const char* T(OperationTextId id) const;

  Workbench& workbench_;
  Notifier& notifier_;
  ProgramAreaChoices& program_choices_;
  const OperationCode code_;
  OperationOptions options_;
  OperationState state_;
  bool busy_ = false;
  std::function<MismatchChoice(const QString&)> prompt_;

  // Stops the running worker at its next block (the mechanism brenvo-cli uses
  // for Ctrl+C); set when the dialog goes away, so its join is short.
  std::atomic<bool> stop_requested_{false};

  // The worker's requests to the main view (user-interface thread), handed
  // on once the worker has been joined: the view reads the buffers only when
  // no worker writes them.
  std::vector<std::function<void()>> view_requests_;

  // The worker's wait for the mismatch answer.
  std::mutex answer_mutex_;
  std::condition_variable answer_ready_;
  std::optional<MismatchChoice> answer_;
  bool closing_ = false;

  QLabel* status_ = nullptr;
  QLabel* chip_title_ = nullptr;
  QGroupBox* area_group_ = nullptr;
  QGridLayout* area_layout_ = nullptr;
  QListWidget* log_ = nullptr;
  QLabel* start_label_ = nullptr;
  QLabel* end_label_ = nullptr;
  QLineEdit* start_edit_ = nullptr;
  QLineEdit* end_edit_ = nullptr;
  QCheckBox* icsp_vcc_ = nullptr;
  QPushButton* connection_ = nullptr;
  QLabel* adapter_label_ = nullptr;
  QGroupBox* zif_group_ = nullptr;
  CZifPositionView* zif_view_ = nullptr;
  QWidget* focus_sink_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  // Started with each run: the bar's text shows the elapsed and remaining time.
  QElapsedTimer run_clock_;
  CQueuedReporter* reporter_ = nullptr;

  // Declared last: joined first, before any member the worker uses goes away.
  OperationRunner runner_;
};

}  // namespace brenvo::gui
