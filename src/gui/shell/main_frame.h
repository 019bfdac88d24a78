// The main window: menus whose texts follow the language, the Chinese and
// the English toolbar (one shown at a time), the status bar with the message,
// address and programmer-interface panes, and the view. Commands are QActions carrying their command id; the
// frame handles its own (language, calculator, help, online update, About, exit) and passes the rest to the
// view.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <cstdint>
#include <filesystem>

#include "core/catalogue/catalogue.h"
#include "core/common/notifier.h"
#include "core/workbench.h"

class QDialog;
class QLabel;
class QToolBar;

namespace brenvo::gui {

class CHelpPage;
class CRecentFiles;
class CTavoloView;

// The document holds no data of its own; the state is the Workbench.
class CTavoloDoc final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "Brenvo v6.00";
  static constexpr int kChineseToolbarId = 128;
  static constexpr int kEnglishToolbarId = 174;
  static constexpr int kInterfacePaneId = 8024;

  // `catalogue` may be null (library missing). language.dat and config.dat
  // live in `app_dir`; programmers appear in `device_dir` (empty: no watch).
  CMainFrame(Workbench& workbench, const Catalogue* catalogue, Notifier& notifier,
             std::filesystem::path app_dir, std::filesystem::path device_dir = {}, QWidget* parent = nullptr);

  CTavoloView* View() const { return view_; }
  CTavoloDoc* Document() const { return document_; }

  // The menu action of a command (the toolbars share it); nullptr if none.
  QAction* Command(int id) const { return commands_.value(id, nullptr); }
  QToolBar* ChineseToolBar() const { return zh_toolbar_; }
  QToolBar* EnglishToolBar() const { return en_toolbar_; }

  // The language commands: flag 1 Chinese, 0 English.
  void SetLanguage(std::int32_t language_flag);

  void SetCurrentAddress(std::uint32_t address);
  std::uint32_t CurrentAddress() const { return current_address_; }
  QString AddressPaneText() const;

  // The interface pane: the programmer link's text for slot 1 (after
  // start-up and every device event), shown in the current language; only
  // the label while there has been no identify.
  void SetInterfaceText(const QString& text);
  QString InterfacePaneText() const;

  // A programmer arrived or left: re-open the slots, re-identify slot 1 and
  // update the interface pane.
  void OnDeviceEvent();
  void OpenReflashDialog();

  // Routes a command id as a menu or toolbar click would.
  void OnCommand(int id);

  // The About dialog (modal, deleted when closed) with the identity of the
  // programmer in slot 1; its four text lines are labels named "about_line".
  QDialog* CreateAboutDialog();

  // Help Topics' opener (its launcher is what tests replace).
  CHelpPage* HelpPage() const { return help_page_; }
  // Undo (Ctrl+Z) and redo (Ctrl+Shift+Z, Ctrl+Y) of the buffer edits.
  QAction* UndoAction() const { return undo_; }
  QAction* RedoAction() const { return redo_; }
  CRecentFiles* RecentFiles() const { return recent_files_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* MakeCommand(int id);
  void BuildMenus();
  QToolBar* BuildToolBar(int id);
  void BuildStatusBar();
  void Relabel();
  void RefreshCommandEnabling();
  void OpenCalculator();
  void OpenHelp();
  void OpenOnlineUpdate();
  void ShowAbout();
  void InstallShortcuts();
  void UpdateTitle();

  Workbench& workbench_;
  const Catalogue* catalogue_;
  Notifier& notifier_;
  std::filesystem::path app_dir_;
  std::uint32_t current_address_ = 0;
  QString interface_text_;

  CTavoloDoc* document_ = nullptr;
  CTavoloView* view_ = nullptr;
  QHash<int, QAction*> commands_;
  QToolBar* zh_toolbar_ = nullptr;
  QToolBar* en_toolbar_ = nullptr;
  QLabel* address_pane_ = nullptr;
  QLabel* interface_pane_ = nullptr;
  QMenu* language_menu_ = nullptr;
  CHelpPage* help_page_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  CRecentFiles* recent_files_ = nullptr;
};

}  // namespace brenvo::gui
