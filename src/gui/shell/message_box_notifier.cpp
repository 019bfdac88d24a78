#include "gui/shell/message_box_notifier.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

// A worker thread must never open a window: there the message is handed to
// the user-interface thread and the worker goes on at once.
bool OffTheWindowThread() { return qApp != nullptr && QThread::currentThread() != qApp->thread(); }

}  // namespace

QMessageBox::Icon MessageIcon(const QString& text) {
  // The system's texts carry no severity of their own; their words do.
  static const char* const kFailures[] = {"error", "fail", "错误", "失败", "出错"};
  static const char* const kWarnings[] = {"!", "！", "not ", "cannot", "can't", "无法", "不能", "请先"};
  for (const char* word : kFailures) {
    if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return QMessageBox::Critical;
  }
  for (const char* word : kWarnings) {
    if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return QMessageBox::Warning;
  }
  return QMessageBox::Information;
}

namespace {

void ShowBox(QWidget* parent, const QString& message) {
  QMessageBox box(MessageIcon(message), QStringLiteral("Brenvo"), message, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

void MessageBoxNotifier::ShowMessage(std::string_view text) {
  if (OffTheWindowThread()) {
    QMetaObject::invokeMethod(
        qApp, [parent = parent_, message = Qs(text)] { ShowBox(parent.data(), message); },
        Qt::QueuedConnection);
    return;
  }
  ShowBox(parent_.data(), Qs(text));
}

void MessageBoxNotifier::Beep() {
  if (OffTheWindowThread()) {
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
    return;
  }
  QApplication::beep();
}

}  // namespace brenvo::gui
