#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/theme/Palette.h"
#include "app/windows/video_editor/Labels.h"

class QScrollArea;
class QScrollBar;
class QWheelEvent;

namespace marvokel::video_editor {

class TimelineRuler;
class TimelineLaneWidget;
class TimelinePlayhead;

// The running timeline gestures as the track area draws them.
struct TimelineGestureView {
  std::optional<std::string> moving_item;  // an item dragged whole: grabbing cursor
  struct Reorder {
    std::string clip_id;
    int index = 0;   // the clip's index at the press
    int target = 0;
    bool moved = false;
    bool operator==(const Reorder&) const = default;
  };
  std::optional<Reorder> reorder;
  struct Range {
    double start = 0;
    double end = 0;
    TrackKind kind = TrackKind::Zoom;
    bool operator==(const Range&) const = default;
  };
  std::optional<Range> range;
  bool operator==(const TimelineGestureView&) const = default;
};

struct TimelineInputs {
  std::vector<TimelineLane> lanes;
  double content_duration = 0;  // sets the width
  double duration = 0;          // edited duration
  double shown_time = 0;        // the playhead line (hover time while hovering)
  double pixels_per_second = 100;
  double scroll_offset = 0;
  bool cut_tool = false;
  TimelineGestureView gestures;
  bool operator==(const TimelineInputs&) const = default;
};

// Pointer input, with x in content pixels (seconds x pixels per second,
// scrolling included), not clamped. The window turns each into one editor
// operation; presses on lanes, items and handles are not passed further.
struct TimelineCallbacks {
  std::function<void(const TimelineLane&, double x, Qt::KeyboardModifiers)> lane_press;
  std::function<void(const TimelineLane&, const TimelineItem&, double x, Qt::KeyboardModifiers)> item_press;
  std::function<void(const TimelineLane&, const TimelineItem&, const QPoint& global)> item_menu;
  std::function<void(const TimelineLane&, const TimelineItem&, bool start_edge, double x)> handle_press;
  std::function<void(double x)> area_press;  // below the lanes
  std::function<void(double x, bool primary_held, Qt::KeyboardModifiers)> pointer_move;
  std::function<void()> release;  // the primary button, wherever the press was
  std::function<void()> hover_end;
  std::function<void(double amount_percent, double visible_x)> zoom_at;
  std::function<void(double delta)> scroll_by;
  std::function<void(double offset)> scroll_to;
  std::function<void(double x)> ruler_press;
  std::function<void(double x)> ruler_drag;
  std::function<void()> visible_width_changed;  // the lanes' visible width, by a layout
};

// The timeline below the controls bar ("video-timeline"): the time ruler
// ("timeline-ruler-scroll") over the lanes ("video-timeline-tracks"), each
// lane named after its kind, each item "clip-<id>" with its trim handles
// "clip-handle-<id>-start" and "-end". Rebuilt from TimelineInputs on every
// render; widgets of lanes and items that stay are kept, so a drag keeps its
// pointer grab. UI thread.
class TimelinePanel : public QWidget {
  Q_OBJECT

 public:
  TimelinePanel(const theme::Palette& palette, TimelineCallbacks callbacks, QWidget* parent = nullptr);

  void refresh(const TimelineInputs& inputs);
  const TimelineInputs& inputs() const { return inputs_; }
  // Width of the visible part of the lanes.
  double visible_width() const;
  // The lanes' content widget (x = time x pixels per second - scroll).
  QWidget* content() const { return content_; }

  // Called by the lanes, items and handles.
  const TimelineCallbacks& callbacks() const { return callbacks_; }
  double content_x(const QPointF& global) const;
  const theme::Palette& palette() const { return palette_; }
  void wheel(QWheelEvent* event, double visible_x, bool ruler);

 private:
  void layout_lanes();

  theme::Palette palette_;
  TimelineCallbacks callbacks_;
  TimelineInputs inputs_;
  bool first_ = true;
  TimelineRuler* ruler_ = nullptr;
  QScrollArea* tracks_ = nullptr;
  QWidget* rows_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* viewport_ = nullptr;
  QWidget* content_ = nullptr;
  TimelinePlayhead* playhead_ = nullptr;
  QScrollBar* scrollbar_ = nullptr;
  std::map<std::string, QPointer<TimelineLaneWidget>> lanes_;
  std::vector<QPointer<QWidget>> header_icons_;
  std::vector<std::string> header_icon_names_;
};

}  // namespace marvokel::video_editor
