#pragma once

#include <functional>

#include <QWidget>

#include "app/theme/Palette.h"

namespace marvokel::video_editor {

// A 6 px strip across an edge with a centred 32 x 2 grip. It grabs the
// pointer from press to release and reports the pointer's coordinate along
// its drag axis in window coordinates. UI thread.
class ResizeHandle : public QWidget {
  Q_OBJECT

 public:
  enum class Axis { Horizontal, Vertical };  // the axis the pointer moves along
  struct Callbacks {
    std::function<void(int)> press, move;
    std::function<void()> release;
  };

  ResizeHandle(const QString& id, Axis axis, const theme::Palette& palette, Callbacks callbacks,
               QWidget* parent = nullptr);

  bool active() const { return active_; }
  bool hovered() const { return hovered_; }
  QColor grip_color() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int coordinate(const QMouseEvent& event) const;

  Axis axis_;
  theme::Palette palette_;
  Callbacks callbacks_;
  bool active_ = false;
  bool hovered_ = false;
};

}  // namespace marvokel::video_editor
