// The main view: the chip panel, the information texts, the interface and
// option boxes, the range edits, the area radios with the buffer list and its
// scroll bar, and the places of the configuration and protection panels. It
// applies every chip change (ApplyChipChange) and turns the chip operation
// commands into requests for the operation dialogs.
#pragma once

#include <QHash>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "core/catalogue/catalogue.h"
#include "core/common/notifier.h"
#include "core/operations/chip_operations.h"
#include "core/operations/operation_texts.h"
#include "core/workbench.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace brenvo::gui {

class CBufferEditCommands;
class CConfigEditor;
class CDocumentGuard;
class CFileCommands;
class CSummaryPanes;
class CVoltageOptions;
class ProtectionPanel;
class CHexListCtrl;
enum class BufferViewCommand : int;
class CProjectCommands;

class CTavoloView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFormId = 101;
  static constexpr QSize kFormSize{1048, 596};

  CTavoloView(Workbench& workbench, const Catalogue* catalogue, Notifier& notifier,
              std::filesystem::path app_dir, QWidget* parent = nullptr);

  // Start-up: config.dat, then the remembered chip.
  void InitialUpdate();

  // Applies workbench.settings.selected_mfc/selected_chip to the whole view.
  // `from_user_choice` is set for the selection dialog and the recent list:
  // it ends an open project and opens the tester for SRAMs and logic ICs.
  void ApplyChipChange(bool from_user_choice);

  // The chip-selection dialog (button and menu command 1030).
  void SelectChipFromDialog();

  // The recent-chip pop-up: ten entries (commands 2524 + i) and a greyed
  // title; owned by the view and rebuilt on every opening.
  QMenu* BuildRecentMenu();
  void ChooseRecent(int entry);

  // Commands routed from the frame's menus and toolbars.
  void OnCommand(int command_id);
  // Whether a command is enabled for the current chip and state; nullopt
  // for commands the view does not decide.
  std::optional<bool> IsCommandEnabled(int command_id) const;

  void Relabel();

  // Shows the answer of Read ID in text 1043 in the form its first byte
  // names, or hides the text for any other form.
  void ShowReadId(std::span<const std::uint8_t> reply, int pic14_id_width);
  // The Read ID command: asks the programmer in slot 1 for the chip's ID and
  // shows it in text 1043; a missing or refusing programmer is reported.
  void ReadChipIdFromProgrammer();
  // Clear Buffer on the shown area only.
  void ClearShownArea();
  // Text 1043 as the user sees it (empty while hidden).
  QString ChipIdText() const;

  // Area switching and positioning.
  void SwitchArea(int area);
  int ActiveArea() const { return active_area_; }
  std::uint32_t TopRow() const { return top_row_; }
  std::uint32_t AreaRowCount() const;

  // The programming option boxes as a chip operation reads them (the range
  // is filled by whoever parses the range edits).
  OperationOptions ReadOperationOptions() const;

  CHexListCtrl* BufferList() const { return list_; }
  // The open and save commands (tests answer their file dialogs through it).
  CFileCommands* FileCommands() const { return file_commands_; }
  QScrollBar* BufferScrollBar() const { return scroll_; }
  // Find, go to, block define, fill and save block as text (their dialog
  // runner can be replaced).
  CBufferEditCommands* EditCommands() const { return edit_commands_; }
  // The configuration form while the configuration area has been shown for
  // this chip (nullptr before, and after every chip change).
  CConfigEditor* ConfigEditor() const { return config_editor_; }
  CSummaryPanes* SummaryPanes() const { return summary_panes_; }
  ProtectionPanel* Protection() const { return protection_panel_; }
  // The project menu and the view's project display.
  CProjectCommands* ProjectCommands() const { return project_commands_; }
  // The buffers as a document: file name, unsaved edits, the question
  // before they would be lost.
  CDocumentGuard* Document() const { return document_; }

  // Undo and redo of the buffer edits; the area and rows of the step are
  // shown. false when there was nothing to undo (redo).
  bool Undo();
  bool Redo();
  // A file dropped on the window (asks about unsaved edits first).
  void OpenDroppedFile(const QString& path);

 public Q_SLOTS:
  // The view messages: the hex editor, operations and dialogs call them
  // (queued from worker threads).
  void ScrollBufferRows(int rows);
  void RefreshBufferView();
  void ConfigChanged();
  // The PIC user-ID and word summary after a word edit.
  void UserIdChanged();
  // area 0 code, 1 data, 2 extra.
  void ShowBufferPosition(int area, std::uint32_t address);
  // 0 clear all buffers, 1 clear the active area, 128 position on `address`, 129 refill.
  void BufferCommand(BufferViewCommand command, std::uint32_t address);
  // After an automatically numbered chip: the open project keeps the serial settings.
  void SaveProjectSerial();

 Q_SIGNALS:
  // A chip operation passed the view's checks: operation code 1 read,
  // 2 program, 3 blank check, 4 verify, 5 erase, 6 test, with the range.
  void OperationRequested(brenvo::OperationCode operation, std::uint32_t start, std::uint32_t end);
  void MultiProgrammingRequested(std::uint32_t start, std::uint32_t end);
  // Commands whose dialogs live elsewhere (files, projects, serial numbers,
  // self-test, firmware upgrade, ...), passed on unchanged.
  void CommandRequested(int command_id);
  void CurrentAddressChanged(std::uint32_t address);
  // A left click on the chip picture: the connection diagram.
  void ConnectionDiagramRequested();
  // The chip, project or area changed: command enabling must be refreshed.
  void CommandStateChanged();
  // The buffers' file or their unsaved state changed (the title follows).
  void DocumentChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void BuildControls();
  // The form's design geometry at the font's size (FormScale).
  QRect FormRect(const QRect& design) const;
  QSize FormSize() const;
  void FillRows();
  void LayoutAreaRadios();
  void ShowList(bool shown);
  void SetScrollRange();
  void PositionOnAddress(int area, std::uint32_t address);
  void SetTopRow(std::uint32_t row);
  void UpdateInformationTexts();
  void OnRangeAll(bool all);
  void OnStartEdited();
  void OnEndEdited();
  void OnEndFinished();
  void OnInterfaceChosen(int which);
  void RequestOperation(int command_id);
  void ConnectDocument();
  void ShowHistoryStep(int area, std::uint32_t first);
  std::uint32_t ParseRangeEdit(const QLineEdit* edit) const;
  std::int32_t Language() const { return workbench_.LanguageFlag; }

  Workbench& workbench_;
  const Catalogue* catalogue_;
  Notifier& notifier_;
  std::filesystem::path app_dir_;
  // The indexes of the chip the view shows, once a chip change succeeded.
  std::optional<ChipLocation> applied_chip_;

  int active_area_ = 0;
  std::uint32_t top_row_ = 0;
  std::uint32_t saved_code_row_ = 0;
  std::uint32_t saved_data_row_ = 0;

  QLabel* picture_ = nullptr;
  QPushButton* chip_button_ = nullptr;
  QPushButton* recent_button_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QLabel* type_text_ = nullptr;
  QLabel* capacity_text_ = nullptr;
  QLabel* checksum_text_ = nullptr;
  QLabel* chip_id_label_ = nullptr;
  QLabel* chip_id_text_ = nullptr;
  QRadioButton* zif_ = nullptr;
  QRadioButton* icsp_ = nullptr;
  QCheckBox* icsp_vcc_ = nullptr;
  QGroupBox* area_group_ = nullptr;
  QRadioButton* area_radio_[4] = {};  // by ActiveArea
  CHexListCtrl* list_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QGroupBox* config_frame_ = nullptr;
  QCheckBox* erase_ = nullptr;
  QCheckBox* verify_ = nullptr;
  QCheckBox* skip_ff_ = nullptr;
  QCheckBox* blank_check_ = nullptr;
  QCheckBox* check_id_ = nullptr;
  QCheckBox* serial_ = nullptr;
  QRadioButton* range_all_ = nullptr;
  QRadioButton* range_part_ = nullptr;
  QLineEdit* range_start_ = nullptr;
  QLineEdit* range_end_ = nullptr;
  QCheckBox* unprotect_first_ = nullptr;
  QCheckBox* protect_after_ = nullptr;
  CSummaryPanes* summary_panes_ = nullptr;
  CConfigEditor* config_editor_ = nullptr;
  CVoltageOptions* voltage_options_ = nullptr;
  ProtectionPanel* protection_panel_ = nullptr;
  QLabel* protected_notice_ = nullptr;
  CBufferEditCommands* edit_commands_ = nullptr;
  CFileCommands* file_commands_ = nullptr;
  CProjectCommands* project_commands_ = nullptr;
  CDocumentGuard* document_ = nullptr;
  // Where each control sits in the form at its smallest size.
  QHash<QWidget*, QRect> form_rects_;
  double form_scale_ = 1.0;
};

}  // namespace brenvo::gui
