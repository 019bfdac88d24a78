// The chip selection dialog: a type filter, a search box that refills the
// lists on every keystroke, the manufacturers that match, and the chosen
// manufacturer's matching chips. All matching is the catalogue's; the dialog
// shows its answers and remembers its state in ChipDialogState, which it
// writes back only when a chip is selected.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/shell/settings.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;

namespace brenvo::gui {

class CChipSelectDlg : public QDialog {
  Q_OBJECT

 public:
  // The type filter's radio buttons: this id plus the filter (0 all types,
  // 1 ROM/FLASH/NVRAM ... 5 logic).
  static constexpr int kFirstTypeId = 1222;
  static constexpr int kDialogId = 183;
  static constexpr int kSearchId = 1033;
  static constexpr int kMfcListId = 1219;
  static constexpr int kChipListId = 1220;
  static constexpr int kLogoId = 1228;
  static constexpr int kFullNameId = 1229;
  static constexpr int kTotalId = 1230;
  static constexpr int kTotalLabelId = 1232;
  static constexpr int kSelectId = 1;
  static constexpr int kCancelId = 2;

  // `catalogue` may be null (library not loaded): the lists stay empty.
  CChipSelectDlg(const Catalogue* catalogue, ChipDialogState& state, std::int32_t language_flag,
                 QWidget* parent = nullptr);

  void Relabel(std::int32_t language_flag);
  // The dialog's working copy (what a select would store).
  const ChipDialogState& WorkingState() const { return working_; }

  // The neutral badge shown for a manufacturer (its short name on a plain
  // plate), and the picture shown when no manufacturer matches.
  static QPixmap ManufacturerBadge(const QString& short_name);
  static QPixmap DefaultPicture();

 public Q_SLOTS:
  void accept() override;

  // Selects the chip in use when the current filter lists it (the
  // remembered list positions may belong to another choice, made before a
  // recent-list pick or a project changed the chip).
  void PreselectChip(std::int32_t mfc, std::int32_t chip);

 private:
  void ShowTotal();
  void FillLists();
  void FillChips();
  void ShowManufacturer(int position);
  void OnTypeChanged(int id);
  void OnSearchEdited(const QString& text);
  void OnManufacturerChanged(int row);
  std::string SearchKey() const;

  const Catalogue* catalogue_;
  ChipDialogState& state_;
  ChipDialogState working_;
  std::vector<std::int32_t> mfcs_;
  std::vector<std::int32_t> chips_;
  bool filling_ = false;

  QLineEdit* search_ = nullptr;
  QButtonGroup* types_ = nullptr;
  QListWidget* mfc_list_ = nullptr;
  QListWidget* chip_list_ = nullptr;
  QLabel* logo_ = nullptr;
  QLabel* full_name_ = nullptr;
  QLabel* total_ = nullptr;
};

}  // namespace brenvo::gui
