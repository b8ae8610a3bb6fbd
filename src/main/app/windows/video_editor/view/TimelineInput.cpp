// The timeline's pointer input: presses on lanes, items, handles and the
// ruler start a gesture or call one editor operation; the window-wide move
// and release carry the gesture on and finish it as one undo step.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include <QMenu>
#include <QPointer>

#include "app/ui/icon/Icon.h"
#include "app/ui/menu/ContextMenu.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/TimelineEdits.h"
#include "app/windows/video_editor/view/TimelineLayout.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {
namespace {

using model::VideoEditorState;
using ItemDrag = VideoEditorWindow::ViewState::ItemDrag;

constexpr double kHoverStep = 1.0 / 120.0;
constexpr double kReorderThreshold = 5;  // px before a press on a clip becomes a reorder

bool clickable_kind(TrackKind kind) {
  return kind == TrackKind::Zoom || kind == TrackKind::Camera || kind == TrackKind::Drawing;
}

std::vector<double> clip_lengths(const VideoEditorState& state) {
  std::vector<double> lengths;
  for (const model::Segment& clip : state.segments) lengths.push_back(clip.output_duration().first);
  return lengths;
}

int clip_index(const VideoEditorState& state, std::string_view id) {
  for (std::size_t i = 0; i < state.segments.size(); ++i)
    if (state.segments[i].id == id) return static_cast<int>(i);
  return -1;
}

// The item's [start, end) in its track, when it is there.
template <typename Item>
std::optional<std::pair<double, double>> range_of(const std::vector<Item>& items, std::string_view id) {
  for (const Item& item : items)
    if (item.id == id) return std::pair{item.start_time, item.end_time};
  return std::nullopt;
}

std::optional<std::pair<double, double>> item_range(const VideoEditorState& s, TrackKind kind, std::string_view id) {
  switch (kind) {
    case TrackKind::Zoom: return range_of(s.zoom_segments, id);
    case TrackKind::Camera: return range_of(s.camera_segments, id);
    case TrackKind::Drawing: return range_of(s.drawing_segments, id);
    case TrackKind::Music: return range_of(s.music_tracks, id);
    case TrackKind::Clips:
    case TrackKind::All: break;
  }
  return std::nullopt;
}

// Gives a zoom, camera, drawing or music item a new range with its track's rules.
void set_item_range(VideoEditorState& s, TrackKind kind, std::string_view id, double start, double end,
                    double duration) {
  switch (kind) {
    case TrackKind::Zoom: edit::set_zoom_segment_range(s.zoom_segments, id, start, end, duration); return;
    case TrackKind::Camera: edit::set_camera_segment_range(s.camera_segments, id, start, end, duration); return;
    case TrackKind::Drawing: edit::set_drawing_segment_range(s.drawing_segments, id, start, end, duration); return;
    case TrackKind::Music: edit::set_music_track_range(s.music_tracks, id, start, end, duration); return;
    case TrackKind::Clips:
    case TrackKind::All: return;
  }
}

// Moves a whole item: the length is kept and the item stays on the timeline;
// zoom and camera items never move onto another item of their track.
void move_item(VideoEditorState& s, TrackKind kind, std::string_view id, double u, double duration) {
  auto move = [&](auto& items, bool exclusive) {
    for (auto& item : items) {
      if (item.id != id) continue;
      const double length = item.end_time - item.start_time;
      const double start = std::clamp(u, 0.0, std::max(duration - length, 0.0));
      const double end = start + length;
      if (exclusive && edit::overlaps_other(items, id, start, end)) return;
      item.start_time = start;
      item.end_time = end;
      return;
    }
  };
  switch (kind) {
    case TrackKind::Zoom: move(s.zoom_segments, true); return;
    case TrackKind::Camera: move(s.camera_segments, true); return;
    case TrackKind::Drawing: move(s.drawing_segments, false); return;
    case TrackKind::Music: move(s.music_tracks, false); return;
    case TrackKind::Clips:
    case TrackKind::All: return;
  }
}

template <typename Item>
bool overlaps_any(const std::vector<Item>& items, double start, double end) {
  return edit::overlaps_other(items, std::string_view{}, start, end);
}

}  // namespace

void VideoEditorWindow::on_timeline_lane_press(const TimelineLane& lane, double x, bool shift) {
  const double duration = document_->edited_duration();
  const double t = x_to_time_clamped(x, 0, 0, pixels_per_second_, duration);
  if (cut_tool_) {
    split_at(shift ? lane.kind : TrackKind::All, t);
    return;
  }
  if (!clickable_kind(lane.kind) || !(duration > 0)) {
    playback_->seek(t);
    on_timeline_area_press(x);
    return;
  }
  document_->set_selection(std::nullopt);
  view().range_drag = ViewState::RangeDrag{t, t, lane.kind};
  notify();
}

void VideoEditorWindow::on_timeline_item_press(const TimelineLane& lane, const TimelineItem& item, double x,
                                               bool shift) {
  const double t = x_to_time_clamped(x, 0, 0, pixels_per_second_, document_->edited_duration());
  if (cut_tool_) {
    split_at(shift ? lane.kind : TrackKind::All, t);
    return;
  }
  document_->select_item({lane.kind, item.id});
  if (lane.kind != TrackKind::Clips) {
    document_->set_selection(ItemSelection{lane.kind, item.id});
    view().item_drag = ItemDrag{std::min(std::max(t - item.start, 0.0), item.length), item.id, lane.kind,
                                ItemDrag::Mode::Move};
    document_->begin_gesture();
  } else {
    const int index = std::max(clip_index(document_->state(), item.id), 0);
    view().clip_reorder = ViewState::ClipReorder{item.id, index, x, false, index};
  }
  notify();
}

void VideoEditorWindow::on_timeline_handle_press(const TimelineLane& lane, const TimelineItem& item, bool start_edge,
                                                 double x) {
  const double t = x_to_time(x, 0, 0, pixels_per_second_);
  document_->select_item({lane.kind, item.id});
  document_->set_selection(ItemSelection{lane.kind, item.id});
  const double edge = start_edge ? item.start : item.start + item.length;
  view().item_drag =
      ItemDrag{t - edge, item.id, lane.kind, start_edge ? ItemDrag::Mode::TrimStart : ItemDrag::Mode::TrimEnd};
  document_->begin_gesture();
  notify();
}

void VideoEditorWindow::on_timeline_area_press(double x) {
  playback_->begin_scrub();
  playback_->seek(x_to_time_clamped(x, 0, 0, pixels_per_second_, document_->edited_duration()));
}

void VideoEditorWindow::on_ruler_press(double x) {
  playback_->begin_ruler_seek();
  playback_->seek(x_to_time_clamped(x, 0, 0, pixels_per_second_, document_->edited_duration()));
}

void VideoEditorWindow::on_ruler_drag(double x) {
  if (playback_->ruler_seeking())
    playback_->seek(x_to_time_clamped(x, 0, 0, pixels_per_second_, document_->edited_duration()));
}

void VideoEditorWindow::on_window_mouse_move(double x, bool primary_held) {
  ViewState& v = view();
  const double duration = document_->edited_duration();
  const double t = x_to_time(x, 0, 0, pixels_per_second_);
  if (!primary_held) {
    const double clamped = x_to_time_clamped(x, 0, 0, pixels_per_second_, duration);
    playback_->set_hover_time(std::floor(std::max(clamped, 0.0) / kHoverStep) * kHoverStep);
    return;
  }
  if (v.item_drag && playback_->is_dragging()) {
    const ItemDrag drag = *v.item_drag;
    const double u = t - drag.grab_offset;
    if (drag.kind == TrackKind::Clips) {
      const VideoEditorState snapshot = *document_->gesture_snapshot();
      const double snapshot_duration = model::VideoEditorState::edited_duration_of(snapshot);
      document_->edit_state([&](VideoEditorState& s) {
        // Every step starts from the press, so repeated moves never pile up clamps.
        s.segments = snapshot.segments;
        edit::trim_clip_edge(s.segments, drag.id,
                             drag.mode == ItemDrag::Mode::TrimStart ? edit::ClipEdge::Start : edit::ClipEdge::End, u);
        s.zoom_segments = snapshot.zoom_segments;
        s.camera_segments = snapshot.camera_segments;
        s.drawing_segments = snapshot.drawing_segments;
        const double now = model::VideoEditorState::edited_duration_of(s);
        if (now != snapshot_duration && std::isfinite(now) && now > 0) {
          edit::clamp_zoom_segments(s.zoom_segments, now);
          edit::clamp_camera_segments(s.camera_segments, now);
          edit::clamp_drawing_segments(s.drawing_segments, now);
        }
      });
    } else if (drag.mode == ItemDrag::Mode::Move) {
      document_->edit_state([&](VideoEditorState& s) { move_item(s, drag.kind, drag.id, u, duration); });
    } else {
      document_->edit_state([&](VideoEditorState& s) {
        const auto range = item_range(s, drag.kind, drag.id);
        if (!range) return;
        const bool start = drag.mode == ItemDrag::Mode::TrimStart;
        set_item_range(s, drag.kind, drag.id, start ? u : range->first, start ? range->second : u, duration);
      });
    }
    notify();
    return;
  }
  if (v.range_drag) {
    v.range_drag->end = t;
    notify();
    return;
  }
  if (v.clip_reorder) {
    ViewState::ClipReorder& reorder = *v.clip_reorder;
    if (!reorder.moved && std::abs(x - reorder.press_x) < kReorderThreshold) return;
    reorder.moved = true;
    reorder.target = reorder_target(clip_lengths(document_->state()), reorder.index, t);
    notify();
    return;
  }
  if (playback_->ruler_seeking()) {
    playback_->seek(x_to_time_clamped(x, 0, 0, pixels_per_second_, duration));
    return;
  }
  if (playback_->scrubbing() && !playback_->is_dragging())
    playback_->seek(x_to_time_clamped(x, 0, 0, pixels_per_second_, duration));
}

void VideoEditorWindow::on_window_mouse_up() {
  ViewState& v = view();
  if (auto range = std::exchange(v.range_drag, std::nullopt)) {
    const double duration = document_->edited_duration();
    if (const auto made = range_from_drag(range->start, range->end, duration)) {
      const auto [start, end] = *made;
      std::optional<std::string> id;
      switch (range->kind) {
        case TrackKind::Zoom:
          if (overlaps_any(document_->state().zoom_segments, start, end)) break;
          id = document_->new_item_id("zoom");
          document_->edit_state([&](VideoEditorState& s) {
            model::ZoomSegment zoom;
            zoom.id = *id;
            zoom.start_time = start;
            zoom.end_time = end;
            zoom.zoom_level = 1.5;
            s.zoom_segments.push_back(std::move(zoom));
          });
          break;
        case TrackKind::Camera:
          if (overlaps_any(document_->state().camera_segments, start, end)) break;
          id = document_->new_item_id("camera");
          document_->edit_state([&](VideoEditorState& s) { s.camera_segments.push_back({*id, start, end}); });
          break;
        case TrackKind::Drawing: {
          id = document_->new_item_id("drawing");
          model::DrawingSegment drawing;
          drawing.id = *id;
          drawing.start_time = start;
          drawing.end_time = end;
          if (const auto size = playback_->video_size()) {
            drawing.canvas_width = size->width();
            drawing.canvas_height = size->height();
          }
          document_->edit_state([&](VideoEditorState& s) { s.drawing_segments.push_back(std::move(drawing)); });
          break;
        }
        case TrackKind::Clips:
        case TrackKind::Music:
        case TrackKind::All: break;
      }
      if (id) document_->set_selection(ItemSelection{range->kind, *id});
    }
    notify();
  } else if (auto reorder = std::exchange(v.clip_reorder, std::nullopt)) {
    if (reorder->moved) {
      const int from = clip_index(document_->state(), reorder->clip_id);
      if (from >= 0) document_->move_clip(from, reorder->target);
    }
    notify();
  } else if (auto drag = std::exchange(v.item_drag, std::nullopt)) {
    if (drag->kind == TrackKind::Clips) {
      // A trimmed clip shows from its (new) first frame.
      const int index = clip_index(document_->state(), drag->id);
      if (index >= 0) {
        const std::span<const model::Segment> before(document_->state().segments.data(), static_cast<std::size_t>(index));
        playback_->seek(edit::total_output_duration(before));
      }
    }
    document_->end_gesture();
    notify();
  }
  playback_->end_scrub();
}

void VideoEditorWindow::scroll_timeline_by(double delta) {
  scroll_timeline(delta, view().content_width);
}

// ---- Item menus ----

namespace {
constexpr int kMenuIconSize = 14;
}  // namespace

void VideoEditorWindow::show_timeline_item_menu(const TimelineLane& lane, const TimelineItem& item,
                                                const QPoint& global) {
  document_->select_item({lane.kind, item.id});
  if (lane.kind == TrackKind::Clips) return;
  if (lane.kind == TrackKind::Music && !lane.music_group) return;
  auto* menu = new menu::ContextMenu(this);
  menu->setObjectName(QStringLiteral("timeline-item-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<VideoEditorWindow> self(this);
  const std::string id = item.id;
  // Entries that delete something show their icon and text in the danger colour.
  const QColor tint = menu->palette().color(QPalette::WindowText);
  const QColor danger = menu->palette().color(QPalette::BrightText);
  auto icon_of = [&](std::string_view name) { return icon::tinted_icon(name, kMenuIconSize, tint); };
  auto destructive = [&](QAction* entry) {
    entry->setIcon(icon::tinted_icon("trash-2", kMenuIconSize, danger));
    menu::ContextMenu::mark_destructive(entry);
  };
  auto add = [&](QMenu* into, const QString& text, std::function<void(VideoEditorWindow&)> action) {
    QAction* entry = into->addAction(text);
    QObject::connect(entry, &QAction::triggered, this, [self, action = std::move(action)] {
      if (self) action(*self);
    });
    return entry;
  };
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  switch (lane.kind) {
    case TrackKind::Zoom: {
      QMenu* levels = menu->addMenu(icon_of("zoom-in"), QStringLiteral("Zoom Level"));
      levels->setObjectName(QStringLiteral("timeline-item-menu-zoom-level"));
      for (double level : {1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0}) {
        QAction* entry = add(levels, QString::fromStdString(format_trimmed_number(level)),
                             [id, level](VideoEditorWindow& w) { w.document().set_zoom_segment_level(id, level); });
        entry->setCheckable(true);
        entry->setChecked(item.zoom_level && std::abs(*item.zoom_level - level) < kEpsilon);
      }
      menu->addSeparator();
      QAction* apply = add(menu, QStringLiteral("Apply zoom to All"), [id](VideoEditorWindow& w) { w.document().apply_zoom_to_all(id); });
      apply->setIcon(icon_of("copy"));
      apply->setEnabled(lane.items.size() >= 2);
      menu->addSeparator();
      destructive(add(menu, QStringLiteral("Delete"),
                      [id](VideoEditorWindow& w) { w.document().remove_track_item(TrackKind::Zoom, id); }));
      QAction* others = add(menu, QStringLiteral("Delete Others"), [id](VideoEditorWindow& w) { w.document().delete_other_zooms(id); });
      others->setIcon(icon_of("trash-2"));
      others->setEnabled(lane.items.size() >= 2);
      break;
    }
    case TrackKind::Camera:
    case TrackKind::Drawing:
      destructive(add(menu, QStringLiteral("Delete"),
                      [id, kind = lane.kind](VideoEditorWindow& w) { w.document().remove_track_item(kind, id); }));
      break;
    case TrackKind::Music: {
      const MusicGroup group = *lane.music_group;
      QMenu* speeds = menu->addMenu(icon_of("gauge"), QStringLiteral("Speed"));
      speeds->setObjectName(QStringLiteral("timeline-item-menu-speed"));
      for (double speed : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0}) {
        QAction* entry = add(speeds, QString::fromStdString(format_two_decimals(speed)),
                             [key = group.group_key, speed](VideoEditorWindow& w) { w.document().set_music_group_speed(key, speed); });
        entry->setCheckable(true);
        entry->setChecked(std::abs(group.speed - speed) < kEpsilon);
      }
      if (group.removable) {
        menu->addSeparator();
        destructive(add(menu, QStringLiteral("Remove"),
                        [key = group.group_key](VideoEditorWindow& w) { w.document().remove_music_group(key); }));
      }
      break;
    }
    case TrackKind::Clips:
    case TrackKind::All: break;
  }
  menu->popup(global);
}

}  // namespace marvokel::video_editor
