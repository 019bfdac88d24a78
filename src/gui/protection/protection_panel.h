// The protection panel of the main view (group 1020 in the lower right
// corner): per-sector write protection of kinds 2-4 (read, toggle, write,
// clear), the DataFlash protect register of kind 5, the AVR calibration read
// of kind 129 and the PIC18 user-ID field of kind 130. It is rebuilt for
// every chip; the exchanges with the programmer are those of
// core/operations/protection_commands.h and run on the user-interface thread
// (the clear button stays disabled while the chip clears).
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "core/common/notifier.h"
#include "core/workbench.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace brenvo::gui {

class ProtectionPanel : public QObject {
  Q_OBJECT

 public:
  enum : int {
    kGroupId = 1020,
    kReadId = 1025,
    kWriteId = 1026,
    kLockListId = 1027,
    kUserIdLabelId = 1089,
    kClearId = 1094,
    kEditId = 8030,
    kMode98401Id = 8044,
    kMode98403Id = 8045,
    kAddressGroupId = 8065,
    kEnableGroupId = 8069,
    kRegisterDisableId = 8055,
    kRegisterEnableId = 8056,
  };

  ProtectionPanel(Workbench& workbench, Notifier& notifier, QGroupBox* group, QObject* parent = nullptr);

  // BuildProtectionPanel for the selected chip's config_kind.
  void Rebuild();
  void Relabel();
  // ConfigChanged: the PIC18 user-ID field and the protect register's
  // fields follow the configuration block (an undo or redo among others).
  void ConfigChanged();

  // The cell texts of row 0, column 0 first (the sector states shown).
  std::vector<std::string> LockCells() const;

  void Read();
  void Write();
  void ClearProtection();

 Q_SIGNALS:
  // The user-ID field changed the user_id bytes; the summary is rebuilt.
  void UserIdChanged();
  // The user changed the configuration block through the panel (an undo step).
  void ConfigEdited();

 private:
  void Hide();
  void ShowSectorStates(const std::vector<std::uint8_t>& states);
  void FitLockColumns();
  void ShowProtectRegister();
  void OnEdited(const QString& text);
  void SetRegisterEnable(std::uint8_t value, int control_id);
  void OnCellClicked(int row, int column);
  // Keeps a control made for the current chip, with the caption Relabel gives it.
  QWidget* Keep(QWidget* runtime, const Bilingual* caption = nullptr);

  Workbench& workbench_;
  Notifier& notifier_;
  QGroupBox* group_;
  QPushButton* read_;
  QPushButton* write_;
  QPushButton* clear_;
  QTableWidget* lock_list_;
  QLabel* user_id_label_;
  QLineEdit* edit_;
  // The controls of the current chip only, deleted at the next rebuild.
  std::vector<QPointer<QWidget>> runtime_;
  struct RuntimeCaption {
    QPointer<QWidget> widget;
    Bilingual caption;
  };
  std::vector<RuntimeCaption> captions_;
  bool calibration_read_ = false;
  QPointer<QRadioButton> mode_98401_;
  QPointer<QRadioButton> register_disable_;
  QPointer<QRadioButton> register_enable_;
};

}  // namespace brenvo::gui
