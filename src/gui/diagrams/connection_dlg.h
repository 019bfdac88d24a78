// The connection diagram: before the user inserts or wires a chip, this
// dialog shows how. With the ICSP port chosen it shows the chip family's ICSP
// wiring picture, for a chip that needs an adapter the adapter's picture, and
// otherwise a drawing of the ZIF socket with the chip (or its adapter board)
// in place and pin 1 marked. The main view and the operation dialog each open
// their own.
#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/notifier.h"
#include "core/common/text.h"

namespace brenvo {
struct Workbench;
}

namespace brenvo::gui {

enum class ConnectionContent { kIcspPicture, kAdapterPicture, kDrawing };

// What the dialog shows for a chip's `package` and the interface byte
// (bit 7: the ICSP port).
ConnectionContent ConnectionContentOf(std::uint32_t package, std::uint8_t interface_byte);

// The picture file for that choice relative to the data directory,
// "img/ICP<byte 1>.JPG" or "img/Adapter<byte 0>.JPG"; empty for the drawing.
std::filesystem::path ConnectionPictureName(std::uint32_t package, std::uint8_t interface_byte);

inline constexpr Bilingual kConnectionDlgCaption{"ICSP连接", "ICSP Connection"};
inline constexpr Bilingual kIcspConnectionCaption{"%s 的ICSP连接", "ICSP connection for  %s"};
inline constexpr Bilingual kAdapterCaption{"%s 的适配器", "Adapter for  %s"};
inline constexpr Bilingual kPlacementCaption{"%s 在锁紧座中的位置", "Socket position for  %s"};
// Followed by the full path of the picture.
inline constexpr Bilingual kPictureNotFound{"找不到文件：", "File not found: "};

class CConnectionDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 169;

  // Takes what the chip selection decides: the chip's name and `package`,
  // and the view's interface byte. Pictures come from `data_dir`/img.
  CConnectionDlg(std::string_view chip_name, std::uint32_t package, std::uint8_t interface_byte,
                 std::int32_t language_flag, const std::filesystem::path& data_dir,
                 QWidget* parent = nullptr);

  ConnectionContent Content() const { return content_; }
  std::uint32_t Package() const { return package_; }
  // The full path of the picture; empty for the drawing.
  const std::filesystem::path& PicturePath() const { return picture_path_; }
  // False when the picture file is missing or cannot be decoded.
  bool PictureLoaded() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }

  // Shows the dialog modally. A picture that could not be loaded is
  // reported through `notifier` instead and the dialog is not shown; only
  // this dialog gives up, the application and the user's buffers stay.
  // Returns whether the dialog was shown.
  bool Run(Notifier& notifier);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t package_;
  ConnectionContent content_;
  std::int32_t language_flag_;
  std::filesystem::path picture_path_;
  QImage picture_;
  QFont font_;
};

// Opens the connection diagram for the workbench's selected chip and
// interface, modal over `parent`.
void ShowConnectionDiagram(const Workbench& workbench, Notifier& notifier, QWidget* parent);

}  // namespace brenvo::gui
