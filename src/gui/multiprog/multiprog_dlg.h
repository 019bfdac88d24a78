// The multi-programming dialog: four production slots, each with its own
// programmer, start button and key (Z, X, C, V), worker thread, progress bar,
// log list and copy of the buffers, over one set of area boxes. A slot's
// worker reports through its own CQueuedReporter, whose calls reach the
// widgets only on the user-interface thread; no slot ever waits for the user.
#pragma once

#include <QDialog>
#include <QRgb>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/common/notifier.h"
#include "core/operations/chip_operations.h"
#include "core/operations/multi_program.h"
#include "core/operations/operation_runner.h"
#include "core/workbench.h"
#include "gui/operations/area_captions.h"
#include "gui/operations/queued_reporter.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace brenvo::gui {

class CMultiProgDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 185;
  static constexpr std::array<int, kSlotCount> kStartIds = {1242, 1243, 1244, 1245};
  static constexpr std::array<int, kSlotCount> kListIds = {1000, 1001, 1002, 1003};
  static constexpr std::array<int, kSlotCount> kProgressIds = {1237, 1238, 1239, 1240};
  static constexpr std::array<int, kSlotCount> kLabelIds = {1250, 1251, 1252, 1253};
  static constexpr std::array<char, kSlotCount> kKeys = {'Z', 'X', 'C', 'V'};
  static constexpr int kInfoId = 1161;
  static constexpr int kCounterId = 1246;
  static constexpr int kHubTextId = 1247;
  static constexpr int kFocusSinkId = 1248;
  static constexpr int kOptionGroupId = 1249;
  static constexpr std::array<int, 7> kAreaBoxIds = {
      area_box::kCode,   area_box::kData, area_box::kExtra,      area_box::kConfig,
      area_box::kUserId, area_box::kLock, area_box::kCalibration};

  static constexpr QRgb kCounterText = 0x0000FF;
  static constexpr QRgb kCounterBackground = 0xBEBEBE;
  static constexpr QRgb kFailedText = 0xFF0000;

  // `options` are the main view's option boxes, with the range of its range edits.
  // `shared` holds ProgramCount and SerialLock for as long as the window runs.
  CMultiProgDlg(Workbench& workbench, MultiProgramShared& shared, Notifier& notifier,
                const OperationOptions& options, QWidget* parent = nullptr);
  ~CMultiProgDlg() override;

  // Closing (the window's close box, Escape) is refused while a slot runs;
  // QDialog's close event comes here too.
  void reject() override;
  // Slot k (1-4) pressed: its button or key. Ignored while the slot runs.
  void StartSlot(int slot);
  bool Busy() const;
  bool SlotFailed(int slot) const { return slots_.at(static_cast<std::size_t>(slot - 1))->failed(); }
  // The request a slot runs, from the area boxes and the view's options.
  OperationRequest Request() const;

 Q_SIGNALS:
  void RefreshBufferViewRequested();
  // Slot k has ended (its button is back).
  void SlotFinished(int slot, bool failed);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void ApplyTexts();
  void ApplyAreaRules();
  void OnSlotEnd(int slot);
  void SaveProjectSerialLocked();
  void ShowCount();
  void SetFailedLook(int slot, bool failed);
  bool RefuseClose();

  Workbench& workbench_;
  MultiProgramShared& shared_;
  Notifier& notifier_;
  OperationOptions options_;
  std::atomic<bool> stop_requested_{false};

  QGroupBox* option_group_ = nullptr;
  std::array<QCheckBox*, 7> area_boxes_{};
  QLabel* info_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* hub_text_ = nullptr;
  QRadioButton* focus_sink_ = nullptr;
  std::array<QLabel*, kSlotCount> labels_{};
  std::array<QPushButton*, kSlotCount> buttons_{};
  std::array<QProgressBar*, kSlotCount> progress_{};
  std::array<QListWidget*, kSlotCount> lists_{};
  std::array<CQueuedReporter*, kSlotCount> reporters_{};

  std::array<std::unique_ptr<ProgramSlot>, kSlotCount> slots_;
  // Declared last: joined first, before anything a worker uses goes away.
  std::array<OperationRunner, kSlotCount> runners_;
};

}  // namespace brenvo::gui
