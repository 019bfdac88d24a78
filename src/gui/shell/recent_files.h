// The files most recently loaded or saved, newest first, kept in the
// application directory next to config.dat and language.dat (brenvo.conf)
// and offered in a submenu of the File menu.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>

class QMenu;

namespace brenvo::gui {

class CRecentFiles : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxFiles = 8;

  CRecentFiles(std::filesystem::path app_dir, QMenu* menu, QObject* parent);

  // `path` to the top (once); the list is written at once.
  void Add(const QString& path);
  QStringList Files() const { return files_; }
  // The submenu's title and entries in the language now chosen.
  void Relabel(std::int32_t language_flag);

 Q_SIGNALS:
  void Chosen(const QString& path);

 private:
  void Rebuild();
  void Store() const;

  QString settings_file_;
  QMenu* menu_;
  QStringList files_;
  std::int32_t language_flag_ = 0;
};

}  // namespace brenvo::gui
