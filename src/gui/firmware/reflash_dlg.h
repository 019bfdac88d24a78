// The firmware-upgrade dialog (156): shows the application's version, the
// programmer's model and firmware, checks and reads update.dat when Reflash is
// pressed, resets the programmer and runs the upgrade worker. The worker
// reports through OperationReporter, whose calls reach the widgets only as
// queued signals; the main frame's device events set LinkState/LinkEventSeen,
// which the worker waits on. The user's buffers are never touched.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/firmware/firmware_upgrade.h"
#include "core/workbench.h"
#include "gui/widgets/status_tone.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace brenvo::gui {

class CReflashDlg : public QDialog, private OperationReporter {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 156;
  static constexpr int kStatusId = 1108;
  static constexpr int kProgressId = 1107;
  static constexpr int kAppVersionId = 1109;
  static constexpr int kModelId = 1011;
  static constexpr int kFirmwareId = 1110;
  static constexpr int kAttentionId = 1193;
  static constexpr int kWarningLineId = 1206;
  static constexpr int kStartId = 1;
  static constexpr int kCancelId = 2;

  CReflashDlg(Workbench& workbench, Notifier& notifier, QWidget* parent = nullptr);
  ~CReflashDlg() override;

  // Tests point the dialog at their own file and shorten the waits.
  void SetUpdateFile(std::filesystem::path path) { update_file_ = std::move(path); }
  void SetTimings(const UpgradeTimings& timings) { timings_ = timings; }
  bool Running() const { return worker_.joinable(); }

 Q_SIGNALS:
  void StatusPosted(const QString& text, bool stopped);
  void LogPosted(const QString& line);
  void ProgressRangePosted(qint64 low, qint64 high);
  void ProgressStepPosted(qint64 step);
  void ProgressStepOncePosted();
  void ProgressPositionPosted(qint64 position);
  void TimedSteppingPosted(int period_ms);
  void BeepPosted();
  void WorkerEndPosted(bool ok);

 protected:
  void reject() override;

 private:
  void SetStatus(std::string_view text, bool stopped) override;
  void Log(std::string_view line) override;
  void ClearLog() override {}
  void SetProgressRange(std::uint32_t low, std::uint32_t high) override;
  void SetProgressStep(std::uint32_t step) override;
  void StepProgress() override;
  void SetProgressPosition(std::uint32_t position) override;
  void StartTimedStepping(std::chrono::milliseconds period) override;
  void StopTimedStepping() override;
  void Beep() override;
  void ShowMessage(std::string_view text) override;
  MismatchChoice AskMismatch(std::string_view) override { return MismatchChoice::kStop; }
  void RefreshBufferView() override {}
  void ConfigChanged() override {}
  void ShowBufferPosition(int, std::uint32_t) override {}
  void SaveProjectSerial() override {}

  void BuildControls();
  void ShowIdentity();
  void OnStart();
  void StartWorker();
  void OnWorkerEnd(bool ok);
  void ShowStatus(const QString& text, StatusTone tone);

  Workbench& workbench_;
  Notifier& notifier_;
  std::filesystem::path update_file_;
  UpgradeTimings timings_;
  std::optional<FirmwareUpdate> update_;
  std::thread worker_;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* app_version_ = nullptr;
  QLabel* model_ = nullptr;
  QLabel* firmware_ = nullptr;
  QLabel* attention_ = nullptr;
  QLabel* warning_line_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
  qint64 progress_step_ = 1;
};

}  // namespace brenvo::gui
