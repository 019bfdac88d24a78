// The firmware-upgrade dialog (156): shows the application's version, the
// programmer's model and firmware, checks and reads update.dat when Reflash is
// pressed, resets the programmer and runs the upgrade worker. The worker
// reports through a CQueuedReporter, whose calls reach the widgets only on
// the user-interface thread; the main frame's device events set LinkState/LinkEventSeen,
// which the worker waits on. The user's buffers are never touched.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/firmware/firmware_upgrade.h"
#include "core/workbench.h"
#include "gui/operations/queued_reporter.h"
#include "gui/widgets/status_tone.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace brenvo::gui {

class CReflashDlg : public QDialog {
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

 protected:
  void reject() override;

 private:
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
  CQueuedReporter* reporter_ = nullptr;
};

}  // namespace brenvo::gui
