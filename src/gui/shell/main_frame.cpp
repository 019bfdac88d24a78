#include "gui/shell/main_frame.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

#include "core/common/paths.h"
#include "core/link/identity.h"
#include "core/shell/command_ids.h"
#include "core/shell/device_change.h"
#include "core/shell/settings.h"
#include "core/shell/view_rules.h"
#include "gui/diagrams/connection_dlg.h"
#include "gui/firmware/reflash_dlg.h"
#include "gui/multiprog/multiprog_opener.h"
#include "gui/operations/operation_opener.h"
#include "gui/shell/controls.h"
#include "gui/shell/device_watch.h"
#include "gui/shell/frame_texts.h"
#include "gui/shell/help_page.h"
#include "gui/shell/recent_files.h"
#include "gui/shell/tavolo_view.h"
#include "gui/testers/tester_commands.h"

namespace brenvo::gui {

namespace {

constexpr Bilingual kInterfaceLabel{"接口版本:", "Interface Ver:"};
constexpr Bilingual kNoCalculator{
    "没有找到计算器程序（gnome-calculator、kcalc、galculator 或 xcalc），请先安装其中一个。",
    "No calculator application was found (gnome-calculator, kcalc, galculator or xcalc); please install one."};
constexpr Bilingual kCannotOpen{"无法打开：", "Could not open: "};
constexpr Bilingual kAboutCaption{"关于 Brenvo", "About Brenvo"};
constexpr Bilingual kAboutOk{"确定", "OK"};

// The one setting that names the project's update page.
constexpr const char* kUpdateUrlKey = "update/url";
constexpr const char* kDefaultUpdateUrl = "https://www.brenvo.org/update/";

const std::map<int, const char*>& ToolbarIcons() {
  static const std::map<int, const char*> icons{
      {cmd::kOpenFile, "open_file"},       {cmd::kSaveFile, "save_file"},
      {cmd::kProjectOpen, "open_project"}, {cmd::kProjectSave, "save_project"},
      {cmd::kCalculator, "calculator"},    {cmd::kReadId, "read_id"},
      {cmd::kBlankCheck, "blank_check"},   {cmd::kFlashAutoDetect, "auto_detect"},
      {cmd::kVerify, "verify"},            {cmd::kFillBlock, "fill_block"},
      {cmd::kRead, "read"},                {cmd::kAbout, "about"},
      {cmd::kProgram, "program"},          {cmd::kErase, "erase"},
      {cmd::kTest, "test"},                {cmd::kMultiProgramming, "multi_program"},
      {cmd::kToolbarSpacer, "spacer"},
  };
  return icons;
}

QIcon IconFor(int id) {
  const auto& icons = ToolbarIcons();
  const auto it = icons.find(id);
  if (it == icons.end()) return {};
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(it->second)));
}

// The link's pane texts in the language now chosen: the text was made in the
// language of its identify, and a language switch must not leave it behind.
// The error text goes before the label it begins with.
QString LocalisedPaneText(const QString& text, std::int32_t lang) {
  QString out = text;
  for (const Bilingual* pair : {&kInterfaceErrorText, &kInterfaceVersionLabel, &kNotConnectedText, &kUnknownDeviceText}) {
    const QString other = Text(*pair, IsChinese(lang) ? kLanguageEnglish : kLanguageChinese);
    out.replace(other, Text(*pair, lang));
  }
  return out;
}

}  // namespace

CMainFrame::CMainFrame(Workbench& workbench, const Catalogue* catalogue, Notifier& notifier,
                       std::filesystem::path app_dir, std::filesystem::path device_dir, QWidget* parent)
    : QMainWindow(parent), workbench_(workbench), catalogue_(catalogue), notifier_(notifier),
      app_dir_(std::move(app_dir)) {
  EnsureResources();
  setWindowIcon(QIcon(QStringLiteral(":/icons/brenvo.svg")));
  document_ = new CTavoloDoc(this);
  help_page_ = new CHelpPage(notifier_, this);

  BuildMenus();
  zh_toolbar_ = BuildToolBar(kChineseToolbarId);
  en_toolbar_ = BuildToolBar(kEnglishToolbarId);
  BuildStatusBar();

  workbench_.LanguageFlag = LoadLanguage(app_dir_);

  view_ = new CTavoloView(workbench_, catalogue_, notifier_, app_dir_, this);
  setCentralWidget(view_);
  connect(view_, &CTavoloView::CommandStateChanged, this, &CMainFrame::RefreshCommandEnabling);
  connect(view_, &CTavoloView::CurrentAddressChanged, this, &CMainFrame::SetCurrentAddress);
  connect(view_, &CTavoloView::OperationRequested, new COperationOpener(workbench_, notifier_, view_),
          &COperationOpener::Open);
  connect(view_, &CTavoloView::MultiProgrammingRequested, new CMultiProgOpener(workbench_, notifier_, view_),
          &CMultiProgOpener::Open);
  connect(view_, &CTavoloView::ConnectionDiagramRequested, this,
          [this] { ShowConnectionDiagram(workbench_, notifier_, this); });
  connect(view_, &CTavoloView::CommandRequested, new CTesterCommands(workbench_, catalogue_, notifier_, view_),
          &CTesterCommands::OnCommand);

  if (!device_dir.empty()) {
    auto* watch = new DeviceWatch(device_dir, this);
    connect(watch, &DeviceWatch::DevicesChanged, this, &CMainFrame::OnDeviceEvent);
  }

  InstallShortcuts();
  Relabel();
}

QAction* CMainFrame::MakeCommand(int id) {
  auto* action = new QAction(this);
  action->setProperty(kCommandIdProperty, id);
  action->setIcon(IconFor(id));
  action->setIconVisibleInMenu(false);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  commands_.insert(id, action);
  return action;
}

void CMainFrame::BuildMenus() {
  // Drop-downs are laid out from the relabel table: a position the table
  // does not name is a separator, so the table and the menus cannot drift.
  std::map<int, std::map<int, int>> items;  // position -> sub -> id
  for (const MenuRelabelRow& row : MenuRelabelTable()) {
    if (row.kind == 1) items[row.position][row.sub] = row.id;
    else items[row.position];
  }
  items[kLanguageMenuPosition];
  for (auto& [position, subs] : items) {
    QMenu* menu = menuBar()->addMenu(QString());
    if (position == kLanguageMenuPosition) language_menu_ = menu;
    int next = 0;
    for (const auto& [sub, id] : subs) {
      for (; next < sub; ++next) menu->addSeparator();
      menu->addAction(MakeCommand(id));
      next = sub + 1;
    }
  }
  language_menu_->addAction(MakeCommand(cmd::kEnglishCommand));
  commands_.value(cmd::kChineseCommand)->setCheckable(true);
  commands_.value(cmd::kEnglishCommand)->setCheckable(true);
}

QToolBar* CMainFrame::BuildToolBar(int id) {
  auto* bar = new QToolBar(this);
  bar->setObjectName(id == kChineseToolbarId ? QStringLiteral("toolbar_zh") : QStringLiteral("toolbar_en"));
  bar->setProperty(kControlIdProperty, id);
  bar->setIconSize(QSize(24, 24));
  bar->setMovable(true);
  bar->setFloatable(false);
  for (int command : ToolbarLayout()) {
    if (command == 0) {
      bar->addSeparator();
    } else if (command == cmd::kToolbarSpacer) {
      // Two placeholders that never do anything.
      auto* spacer = new QAction(IconFor(command), QString(), bar);
      spacer->setProperty(kCommandIdProperty, command);
      spacer->setEnabled(false);
      bar->addAction(spacer);
    } else {
      QAction* action = commands_.value(command);
      if (action == nullptr) action = MakeCommand(command);
      bar->addAction(action);
    }
  }
  addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

void CMainFrame::BuildStatusBar() {
  address_pane_ = WithId(new QLabel(statusBar()), cmd::kAddressPane);
  // Wide enough for the widest address at any font size.
  address_pane_->setFixedWidth(
      std::max(100, address_pane_->fontMetrics().horizontalAdvance(QStringLiteral("  DDDD DDDD")) + 12));
  interface_pane_ = WithId(new QLabel(statusBar()), kInterfacePaneId);
  interface_pane_->setMinimumWidth(350);
  statusBar()->addPermanentWidget(interface_pane_);
  statusBar()->addPermanentWidget(address_pane_);
  SetCurrentAddress(0);
}

void CMainFrame::Relabel() {
  const std::int32_t lang = workbench_.LanguageFlag;
  const QList<QAction*> menus = menuBar()->actions();
  for (const MenuRelabelRow& row : MenuRelabelTable()) {
    if (row.position < 0 || row.position >= menus.size()) continue;
    QMenu* menu = menus[row.position]->menu();
    const QString text = Qs(IsChinese(lang) ? row.zh : row.en);
    if (row.kind == 0) {
      menu->setTitle(text);
    } else {
      const QList<QAction*> entries = menu->actions();
      if (row.sub >= 0 && row.sub < entries.size()) entries[row.sub]->setText(text);
    }
  }
  language_menu_->setTitle(Text(kLanguageMenuTitle, lang));
  commands_.value(cmd::kEnglishCommand)->setText(Text(kEnglishItem, lang));
  commands_.value(cmd::kChineseCommand)->setChecked(lang == kLanguageChinese);
  commands_.value(cmd::kEnglishCommand)->setChecked(lang == kLanguageEnglish);

  for (auto it = commands_.cbegin(); it != commands_.cend(); ++it) {
    it.value()->setToolTip(Text(ToolTipText(it.key()), lang));
    it.value()->setStatusTip(Text(StatusTipText(it.key()), lang));
  }
  zh_toolbar_->setVisible(lang == kLanguageChinese);
  en_toolbar_->setVisible(lang != kLanguageChinese);
  SetInterfaceText(interface_text_);
  if (recent_files_ != nullptr) recent_files_->Relabel(lang);
  view_->Relabel();
  RefreshCommandEnabling();
}

void CMainFrame::SetLanguage(std::int32_t language_flag) {
  workbench_.LanguageFlag = language_flag;
  SaveLanguage(app_dir_, language_flag, notifier_);
  Relabel();
}

void CMainFrame::RefreshCommandEnabling() {
  for (auto it = commands_.cbegin(); it != commands_.cend(); ++it) {
    if (const auto enabled = view_->IsCommandEnabled(it.key())) it.value()->setEnabled(*enabled);
  }
}

void CMainFrame::SetCurrentAddress(std::uint32_t address) {
  current_address_ = address;
  address_pane_->setText(AddressPaneText());
}

QString CMainFrame::AddressPaneText() const {
  return Qs(brenvo::AddressPaneText(current_address_, workbench_.chip.protocol));
}

void CMainFrame::SetInterfaceText(const QString& text) {
  interface_text_ = text;
  interface_pane_->setText(InterfacePaneText());
}

QString CMainFrame::InterfacePaneText() const {
  // Until the first identify the pane holds only its label; the link's texts
  // carry their own label where they need one.
  if (interface_text_.isEmpty()) return Text(kInterfaceLabel, workbench_.LanguageFlag);
  return LocalisedPaneText(interface_text_, workbench_.LanguageFlag);
}

void CMainFrame::OnDeviceEvent() {
  SetInterfaceText(Qs(ReopenProgrammersAndIdentify(workbench_, notifier_)));
  RefreshCommandEnabling();
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case cmd::kChineseCommand: SetLanguage(kLanguageChinese); break;
    case cmd::kEnglishCommand: SetLanguage(kLanguageEnglish); break;
    case cmd::kCalculator: OpenCalculator(); break;
    case cmd::kHelp: OpenHelp(); break;
    case cmd::kOnlineUpdate: OpenOnlineUpdate(); break;
    case cmd::kAbout: ShowAbout(); break;
    case cmd::kReflashFirmware: OpenReflashDialog(); break;
    case cmd::kExit: close(); break;
    default: view_->OnCommand(id); break;
  }
}

void CMainFrame::OpenReflashDialog() {
  if (!FirmwareUpgradeAllowed(workbench_.programmers, workbench_.identity)) return;
  CReflashDlg dialog(workbench_, notifier_, this);
  dialog.exec();
  RefreshCommandEnabling();
}

void CMainFrame::OpenCalculator() {
  for (const char* name : {"gnome-calculator", "kcalc", "galculator", "xcalc"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty() && QProcess::startDetached(path, {})) return;
  }
  notifier_.ShowMessage(Pick(kNoCalculator, workbench_.LanguageFlag));
}

void CMainFrame::OpenHelp() {
  const QString page = QString::fromStdString((DataDir() / "help" / "index.html").string());
  help_page_->Open(page, workbench_.LanguageFlag);
}

void CMainFrame::OpenOnlineUpdate() {
  QSettings settings;
  const QString url = settings.value(QString::fromLatin1(kUpdateUrlKey), QString::fromLatin1(kDefaultUpdateUrl)).toString();
  if (!QDesktopServices::openUrl(QUrl(url))) {
    notifier_.ShowMessage((Text(kCannotOpen, workbench_.LanguageFlag) + url).toStdString());
  }
}

QDialog* CMainFrame::CreateAboutDialog() {
  const AboutLines texts =
      AboutDialogLines(workbench_.programmers, workbench_.identity, workbench_.LanguageFlag);
  auto* dialog = new QDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(Text(kAboutCaption, workbench_.LanguageFlag));
  auto* layout = new QVBoxLayout(dialog);
  auto* icon = new QLabel(dialog);
  icon->setPixmap(QIcon(QStringLiteral(":/icons/brenvo.svg")).pixmap(48, 48));
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  for (const std::string* line : {&texts.title, &texts.contact, &texts.programmer, &texts.identity}) {
    auto* label = new QLabel(Qs(*line), dialog);
    label->setObjectName(QStringLiteral("about_line"));
    layout->addWidget(label);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(Text(kAboutOk, workbench_.LanguageFlag));
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  layout->addWidget(buttons);
  return dialog;
}

void CMainFrame::ShowAbout() { CreateAboutDialog()->exec(); }

}  // namespace brenvo::gui
