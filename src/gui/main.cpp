// brenvo: the Qt application. Everything but this file is in brenvo_gui.
#include <QApplication>

#include "core/catalogue/catalogue.h"
#include "core/common/paths.h"
#include "core/workbench.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/message_box_notifier.h"
#include "gui/shell/tavolo_view.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Brenvo"));
  QApplication::setApplicationName(QStringLiteral("Brenvo"));
  // The desktop entry's name, so the desktop pairs the window with its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.brenvo.Brenvo"));

  brenvo::Workbench workbench;
  brenvo::gui::MessageBoxNotifier notifier;
  workbench.LanguageFlag = brenvo::LoadLanguage(brenvo::ApplicationDir());
  const std::unique_ptr<brenvo::Catalogue> catalogue =
      brenvo::Catalogue::Load(notifier, workbench.LanguageFlag);

  brenvo::gui::CMainFrame frame(workbench, catalogue.get(), notifier, brenvo::ApplicationDir(), brenvo::DeviceDir());
  notifier.SetParent(&frame);
  frame.show();
  // Open the programmers of the device directory and identify slot 1, as a
  // device event does, before the view applies the remembered chip.
  frame.OnDeviceEvent();
  frame.View()->InitialUpdate();
  return QApplication::exec();
}
