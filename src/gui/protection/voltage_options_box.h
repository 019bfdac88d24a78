// The programming-voltage and pulse lists (config_kind 6), the protect-chip
// box with its VPP list (config_kind 7) and the protect-chip box alone for
// programmable logic, drawn into the configuration panel of the main view.
// A choice goes straight into the selected chip's record, from where the next
// operation sends it in the transaction header; the protect-chip box is read
// by the program operation (the security fuse of a logic chip).
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "core/workbench.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace brenvo::gui {

class CVoltageOptions : public QObject {
  Q_OBJECT

 public:
  CVoltageOptions(Workbench& workbench, QWidget* panel, QObject* parent = nullptr);

  // Removes the controls of the previous chip and builds those of the
  // selected one, each list on the entry that matches the chip's values.
  void Rebuild();
  void Relabel();

  // Whether the chip has the protect-chip box and it is ticked.
  bool ProtectChipTicked() const;

 Q_SIGNALS:
  // A choice was made; the view takes the focus back.
  void FocusToView();

 private:
  void OnChosen(int list_id, int index);

  Workbench& workbench_;
  QWidget* panel_;
  std::vector<QPointer<QWidget>> controls_;
  std::vector<std::pair<QLabel*, int>> captions_;  // caption label and its list id
  QPointer<QCheckBox> protect_box_;
};

}  // namespace brenvo::gui
