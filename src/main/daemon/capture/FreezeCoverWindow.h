#pragma once

#include <QImage>
#include <QWidget>

namespace marvokel::daemon {

// A still picture over one display while the screen is frozen: borderless,
// outside the window manager's care, not taking clicks or focus. Kept hidden
// between freezes and shown again with the next picture, so a freeze finds
// its window (and the window's surface) made.
class FreezeCoverWindow final : public QWidget {
 public:
  FreezeCoverWindow();
  const QImage& picture() const { return picture_; }
  // Takes `picture` for `frame`; shown with the next show().
  void setPicture(const QRect& frame, QImage picture);
  // Unmaps at once (the server has done it on return), then drops the picture.
  void removeNow();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace marvokel::daemon
