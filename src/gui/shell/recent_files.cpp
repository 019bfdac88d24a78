#include "gui/shell/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include "core/common/text.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

constexpr const char* kFilesKey = "recent/files";
constexpr Bilingual kRecentTitle{"最近的文件", "Recent Files"};
constexpr Bilingual kNoRecent{"（无）", "(none)"};

}  // namespace

CRecentFiles::CRecentFiles(std::filesystem::path app_dir, QMenu* menu, QObject* parent)
    : QObject(parent),
      settings_file_(QString::fromStdString((app_dir / "brenvo.conf").string())),
      menu_(menu) {
  const QSettings settings(settings_file_, QSettings::IniFormat);
  files_ = settings.value(QString::fromLatin1(kFilesKey)).toStringList();
  while (files_.size() > kMaxFiles) files_.removeLast();
  Rebuild();
}

void CRecentFiles::Add(const QString& path) {
  if (path.isEmpty()) return;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (!files_.isEmpty() && files_.first() == absolute) return;
  files_.removeAll(absolute);
  files_.prepend(absolute);
  while (files_.size() > kMaxFiles) files_.removeLast();
  Store();
  Rebuild();
}

void CRecentFiles::Relabel(std::int32_t language_flag) {
  language_flag_ = language_flag;
  Rebuild();
}

void CRecentFiles::Store() const {
  QSettings settings(settings_file_, QSettings::IniFormat);
  settings.setValue(QString::fromLatin1(kFilesKey), files_);
}

void CRecentFiles::Rebuild() {
  menu_->clear();
  menu_->setTitle(Text(kRecentTitle, language_flag_));
  if (files_.isEmpty()) {
    menu_->addAction(Text(kNoRecent, language_flag_))->setEnabled(false);
    return;
  }
  for (int i = 0; i < files_.size(); ++i) {
    const QString path = files_[i];
    // "&1 name.bin  (folder)": the number is the entry's key.
    QAction* action = menu_->addAction(
        QStringLiteral("&%1 %2  (%3)")
            .arg(i + 1)
            .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    connect(action, &QAction::triggered, this, [this, path] { Q_EMIT Chosen(path); });
  }
}

}  // namespace brenvo::gui
