#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/theme/Palette.h"

namespace marvokel::video_editor {

struct TimelineStripInputs {
  double playhead = 0;
  double duration = 0;
  double pixels_per_second = 100;
  double scroll_offset = 0;
  bool operator==(const TimelineStripInputs&) const = default;
};

// The timeline area while its rows are not built: a plain strip with the
// playhead line and time. The wheel zooms (with Control) or scrolls; the
// pointer previews the time under it and a press seeks there.
class TimelineStrip : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(double amount_percent, double x)> zoom_at;
    std::function<void(double delta, double content_width)> scroll;
    std::function<void(std::optional<double> time)> hover;  // none: the pointer left
    std::function<void(double time)> seek;
  };

  TimelineStrip(const theme::Palette& palette, Callbacks callbacks, QWidget* parent = nullptr);

  void refresh(const TimelineStripInputs& inputs);
  // The playhead line's x in the strip, after scrolling.
  double playhead_x() const;
  double content_width() const;
  // The time under strip x, within the timeline.
  double time_at(double x) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  theme::Palette palette_;
  Callbacks callbacks_;
  TimelineStripInputs inputs_;
};

}  // namespace marvokel::video_editor
