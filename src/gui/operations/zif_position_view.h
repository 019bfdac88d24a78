// Where the chip sits in the 40-pin ZIF socket: the socket with its lever and
// two columns of twenty pin cells, and the chip or adapter the top byte of the
// chip's `package` names, drawn into the operation dialog's socket box.
#pragma once

#include <QWidget>
#include <cstdint>

class QPainter;

namespace brenvo::gui {

inline constexpr int kSocketWidth = 90;
inline constexpr int kSocketHeight = 205;
inline constexpr int kPinPitch = 10;

// The socket outline inside a box of that size: centred, at least 10 pixels
// from the left and top edges.
QRect SocketRect(QSize box);

// Draws the socket and what `package` puts into it.
void PaintZifPosition(QPainter& painter, QSize box, std::uint32_t package);

class CZifPositionView : public QWidget {
  Q_OBJECT

 public:
  explicit CZifPositionView(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetPackage(std::uint32_t package) {
    package_ = package;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t package_ = 0;
};

}  // namespace brenvo::gui
