// The "File load Options" dialog (135) that the open command shows for binary
// and Intel HEX files: the file format, the target area, the byte-extraction
// mode, whether the buffer is cleared first and the two hexadecimal offsets.
// Its OK loads the file into the buffers and asks the view to refresh; a start
// address beyond the target keeps it open; Cancel loads nothing.
#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>

#include "core/common/notifier.h"
#include "core/files/file_load.h"
#include "core/workbench.h"

class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace brenvo::gui {

class CHexEntryEdit;

class CLoadOptionsDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 135;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;
  static constexpr int kBinaryId = 1059;
  static constexpr int kIntelHexId = 1060;
  static constexpr int kLoadModeId = 1063;
  static constexpr int kClearModeId = 1064;
  static constexpr int kCodeId = 1065;
  static constexpr int kDataId = 1066;
  static constexpr int kFileStartId = 1067;
  static constexpr int kBufferStartId = 1068;
  static constexpr int kConfigId = 1069;
  static constexpr int kExtraId = 1070;
  static constexpr int kAllMemoryId = 1071;
  static constexpr int kProgressId = 1197;
  // Group boxes and labels, which have no number of their own elsewhere.
  static constexpr int kFormatGroupId = 1180;
  static constexpr int kRegionGroupId = 1181;
  static constexpr int kLoadModeGroupId = 1182;
  static constexpr int kClearGroupId = 1183;
  static constexpr int kFileStartLabelId = 1184;
  static constexpr int kBufferStartLabelId = 1185;

  // Distance between two visible target radios; hidden ones take no place.
  static constexpr int kRegionRadioPitch = 22;

  CLoadOptionsDlg(Workbench& workbench, Notifier& notifier, std::filesystem::path file_name,
                  QWidget* parent = nullptr);

  // The controls read into a load request, as OK reads them.
  LoadRequest Request() const;
  // What OK's load gave; nullopt until a load ran.
  const std::optional<LoadResult>& Result() const { return result_; }

 Q_SIGNALS:
  // Sent after a load (successful or not) before the dialog closes.
  void RefreshBufferViewRequested();
  void ConfigChangedRequested();

 private:
  void BuildControls();
  void Relabel();
  void LayoutRegionRadios();
  void SetUp();
  void OnRadio();
  void OnOk();
  QRadioButton* TargetRadio(int target) const;

  Workbench& workbench_;
  Notifier& notifier_;
  std::filesystem::path file_name_;
  std::optional<LoadResult> result_;

  QRadioButton* binary_ = nullptr;
  QRadioButton* intel_hex_ = nullptr;
  QGroupBox* region_group_ = nullptr;
  QRadioButton* code_ = nullptr;
  QRadioButton* data_ = nullptr;
  QRadioButton* config_ = nullptr;
  QRadioButton* extra_ = nullptr;
  QRadioButton* all_memory_ = nullptr;
  QComboBox* load_mode_ = nullptr;
  QComboBox* clear_mode_ = nullptr;
  CHexEntryEdit* file_start_ = nullptr;
  CHexEntryEdit* buffer_start_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace brenvo::gui
