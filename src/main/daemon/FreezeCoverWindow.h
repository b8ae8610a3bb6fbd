#pragma once

#include <QImage>
#include <QWidget>

namespace marvokel::daemon {

// A still picture over one display while the screen is frozen: borderless,
// outside the window manager's care, not taking clicks or focus.
class FreezeCoverWindow final : public QWidget {
 public:
  FreezeCoverWindow(const QRect& frame, QImage picture);
  const QImage& picture() const { return picture_; }
  // Unmaps at once (the server has done it on return), then drops the picture.
  void removeNow();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace marvokel::daemon
