// The editor's keys and the timeline view commands they share with the
// controls bar and the wheel.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/windows/video_editor/EditValues.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/TimelineEdits.h"
#include "app/windows/video_editor/view/EditorKeys.h"
#include "app/windows/video_editor/view/TimelineTracks.h"
#include "app/windows/video_editor/view/TimelineViewMath.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {
namespace {

// The source time a cut at output time t splits the clips at: inside a clip
// its time at the clip's speed, else the last clip's end (which splits nothing).
double source_time_at(const std::vector<model::Segment>& clips, double t) {
  double start = 0;
  for (const auto& clip : clips) {
    const auto [length, speed] = clip.output_duration();
    if (t >= start && t < start + length) return clip.original_start + (t - start) * speed;
    start += length;
  }
  return clips.empty() ? t : clips.back().original_end;
}

// Sends the window's key presses (and those its children pass on) to the
// key table, and renders the window when it is shown.
class KeyFilter : public QObject {
 public:
  explicit KeyFilter(VideoEditorWindow* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    if (event->type() == QEvent::KeyPress) return window_->handle_key(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::Show) window_->notify();
    return false;
  }

 private:
  VideoEditorWindow* window_;
};

bool is_text_field(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
         qobject_cast<const QTextEdit*>(widget);
}

}  // namespace

QObject* VideoEditorWindow::install_key_filter() {
  auto* filter = new KeyFilter(this);
  installEventFilter(filter);
  return filter;
}

SidebarKeys VideoEditorWindow::sidebar_shortcut_keys() const {
  config::VideoEditorSidebarShortcuts keys;
  if (context_) {
    if (const auto settings = state::handles(*context_).settings) {
      keys = settings->store()->snapshot().shortcuts.video_editor_sidebar;
    }
  }
  return {keys.cursor,   keys.zoom,     keys.drawing,  keys.camera,      keys.audio,
          keys.wallpaper, keys.keyboard, keys.subtitle, keys.first_frame, keys.export_panel};
}

bool VideoEditorWindow::text_field_focused() const {
  const QWidget* focused = QApplication::focusWidget();
  return focused && isAncestorOf(focused) && is_text_field(focused);
}

bool VideoEditorWindow::handle_key(QKeyEvent& event) {
  KeyFocus focus;
  const QWidget* focused = QApplication::focusWidget();
  focus.text_field_focused = text_field_focused();
  focus.view_focused = focused == this || focused == nullptr;
  focus.button_focused = focused && isAncestorOf(focused) && qobject_cast<const QAbstractButton*>(focused);
  focus.menu_visible = QApplication::activePopupWidget() != nullptr;
  focus.data_editor_open = data_editor_open();
  const KeyOutcome outcome = resolve_key(key_press_from_event(event), focus, sidebar_shortcut_keys());
  if (!outcome.handled) {
    event.ignore();
    return false;
  }
  event.accept();
  switch (outcome.command) {
    case KeyCommand::None:
      break;
    case KeyCommand::Escape:
      if (focus.text_field_focused) setFocus(Qt::OtherFocusReason);
      document_->set_selection(std::nullopt);
      playback_->set_hover_time(std::nullopt);
      {
        ViewState& v = view();
        v.range_drag.reset();
        v.clip_reorder.reset();
        v.item_drag.reset();
      }
      document_->end_gesture();
      notify();
      break;
    case KeyCommand::DeleteVideo:
      request_delete_video();
      break;
    case KeyCommand::OpenExportTab:
      open_sidebar_tab(SidebarTab(SidebarTab::Export).index());
      break;
    case KeyCommand::Undo:
      document_->undo();
      break;
    case KeyCommand::Redo:
      document_->redo();
      break;
    case KeyCommand::ZoomIn:
      zoom_timeline_in();
      break;
    case KeyCommand::ZoomOut:
      zoom_timeline_out();
      break;
    case KeyCommand::ZoomReset:
      set_timeline_zoom(kDefaultTimelineZoom);
      break;
    case KeyCommand::MoveClipEarlier:
    case KeyCommand::MoveClipLater:
      document_->move_selected_clip(outcome.command == KeyCommand::MoveClipEarlier ? -1 : 1);
      break;
    case KeyCommand::TogglePlayback:
      playback_->toggle_playback();
      break;
    case KeyCommand::ToggleCutTool:
      toggle_cut_tool();
      break;
    case KeyCommand::FitTimeline:
      fit_timeline();
      break;
    case KeyCommand::SeekBy:
      playback_->seek_by(outcome.seek_seconds);
      break;
    case KeyCommand::SeekToStart:
      playback_->seek(0);
      break;
    case KeyCommand::SeekToEnd:
      playback_->seek(std::max(document_->edited_duration() - 0.01, 0.0));
      break;
    case KeyCommand::DeleteSelected:
      delete_selected_item();
      break;
  }
  if (outcome.sidebar_tab) open_sidebar_tab(*outcome.sidebar_tab);
  return true;
}

void VideoEditorWindow::delete_selected_item() {
  if (!document_->selection()) return;
  const std::string id = document_->selection()->id;
  const auto has = [&](const auto& items) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
  };
  std::optional<TrackKind> kind;
  if (has(document_->state().segments)) kind = TrackKind::Clips;
  else if (has(document_->state().zoom_segments)) kind = TrackKind::Zoom;
  else if (has(document_->state().camera_segments)) kind = TrackKind::Camera;
  else if (has(document_->state().drawing_segments)) kind = TrackKind::Drawing;
  else if (has(document_->state().music_tracks)) kind = TrackKind::Music;
  if (kind) document_->delete_item(*kind, id);
}

double VideoEditorWindow::timeline_viewport_width() {
  ViewState& v = view();
  return v.timeline ? v.timeline->visible_width() : 0;
}

float VideoEditorWindow::widest_timeline_zoom() {
  // Until the timeline is laid out, a narrow one is assumed.
  constexpr double kWidthUntilShown = 400;
  // Read without making the view: the window asks this before it is built.
  const double width = view_ && view_->timeline ? view_->timeline->visible_width() : 0;
  const double content = view_ ? view_->content_duration : 0;
  return video_editor::widest_timeline_zoom(width > 0 ? width : kWidthUntilShown,
                                            content > 0 ? content : document_->edited_duration());
}

void VideoEditorWindow::zoom_timeline_in() { set_timeline_zoom(pixels_per_second_ * kTimelineZoomStep); }

void VideoEditorWindow::zoom_timeline_out() { set_timeline_zoom(pixels_per_second_ / kTimelineZoomStep); }

void VideoEditorWindow::fit_timeline() {
  set_timeline_zoom(fit_timeline_zoom(timeline_viewport_width(), document_->edited_duration()));
}

void VideoEditorWindow::zoom_timeline_at(double amount_percent, double x) {
  ViewState& v = view();
  const ZoomAtResult result =
      video_editor::zoom_timeline_at(static_cast<float>(pixels_per_second_), v.scroll_offset, amount_percent, x,
                                     widest_timeline_zoom());
  set_timeline_zoom(result.zoom);
  v.scroll_offset = result.offset;
  notify();
}

void VideoEditorWindow::scroll_timeline(double delta, double content_width) {
  ViewState& v = view();
  v.scroll_offset = scroll_timeline_offset(v.scroll_offset, delta, content_width, timeline_viewport_width());
  notify();
}

double VideoEditorWindow::timeline_scroll_offset() { return view().scroll_offset; }

void VideoEditorWindow::keep_playhead_visible() {
  ViewState& v = view();
  const double width = timeline_viewport_width();
  const double content = std::max(v.content_duration, document_->edited_duration()) * pixels_per_second_;
  const double playhead = playback_->playhead();
  if (auto offset = playhead_scroll_offset(playhead, pixels_per_second_, v.scroll_offset, width, content)) {
    v.scroll_offset = *offset;
  }
}

void VideoEditorWindow::toggle_cut_tool() {
  cut_tool_ = !cut_tool_;
  document_->set_selection(std::nullopt);
  notify();
}

void VideoEditorWindow::on_timeline_zoom_slider(float value, double step) {
  set_timeline_zoom(snap_slider(value, step));
}

void VideoEditorWindow::set_timeline_zoom(double pixels_per_second) {
  if (std::isnan(pixels_per_second)) return;
  const double clamped = std::clamp(pixels_per_second, double{widest_timeline_zoom()}, double{kMaxTimelineZoom});
  pixels_per_second_ = clamped;
  document_->change_outside_history([clamped](model::VideoEditorState& s) { s.timeline_zoom = clamped; }, true);
  notify();
}

void VideoEditorWindow::split_at(TrackKind tracks, double time) {
  const bool all = static_cast<std::uint8_t>(tracks) > static_cast<std::uint8_t>(TrackKind::Music);
  document_->edit_state([&](model::VideoEditorState& s) {
    if (all || tracks == TrackKind::Clips) {
      edit::split_segments_at(s.segments, source_time_at(s.segments, time));
    }
    if (all || tracks == TrackKind::Zoom) edit::split_zoom_segments_at(s.zoom_segments, time);
    if (all || tracks == TrackKind::Camera) edit::split_camera_segments_at(s.camera_segments, time);
    if (all) {
      // Every drawing and music item over the cut, not only the first.
      while (edit::split_drawing_segment_at(s.drawing_segments, time)) {
      }
      while (edit::split_music_track_at(s.music_tracks, time)) {
      }
    } else if (tracks == TrackKind::Drawing) {
      edit::split_drawing_segment_at(s.drawing_segments, time);
    } else if (tracks == TrackKind::Music) {
      edit::split_music_track_at(s.music_tracks, time);
    }
  });
  playback_->seek(time);
}

}  // namespace marvokel::video_editor
