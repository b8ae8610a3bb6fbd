// The editor's keys and the timeline view commands they share with the
// controls bar and the wheel.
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
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/EditorKeys.h"
#include "app/windows/video_editor/view/TimelineTracks.h"
#include "app/windows/video_editor/view/TimelineViewMath.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {
namespace {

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
      selection_.reset();
      set_hover_time(std::nullopt);
      {
        ViewState& v = view();
        v.range_drag.reset();
        v.clip_reorder.reset();
        v.item_drag.reset();
      }
      end_gesture();
      notify();
      break;
    case KeyCommand::DeleteVideo:
      request_delete_video();
      break;
    case KeyCommand::OpenExportTab:
      open_sidebar_tab(SidebarTab(SidebarTab::Export).index());
      break;
    case KeyCommand::Undo:
      undo();
      break;
    case KeyCommand::Redo:
      redo();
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
      move_selected_clip(outcome.command == KeyCommand::MoveClipEarlier ? -1 : 1);
      break;
    case KeyCommand::TogglePlayback:
      toggle_playback();
      break;
    case KeyCommand::ToggleCutTool:
      toggle_cut_tool();
      break;
    case KeyCommand::FitTimeline:
      fit_timeline();
      break;
    case KeyCommand::SeekBy:
      seek_by(outcome.seek_seconds);
      break;
    case KeyCommand::SeekToStart:
      seek(0);
      break;
    case KeyCommand::SeekToEnd:
      seek(std::max(edited_duration() - 0.01, 0.0));
      break;
    case KeyCommand::DeleteSelected:
      delete_selected_item();
      break;
  }
  if (outcome.sidebar_tab) open_sidebar_tab(*outcome.sidebar_tab);
  return true;
}

void VideoEditorWindow::delete_selected_item() {
  if (!selection_) return;
  const std::string id = selection_->id;
  const auto has = [&](const auto& items) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
  };
  std::optional<TrackKind> kind;
  if (has(state_.segments)) kind = TrackKind::Clips;
  else if (has(state_.zoom_segments)) kind = TrackKind::Zoom;
  else if (has(state_.camera_segments)) kind = TrackKind::Camera;
  else if (has(state_.drawing_segments)) kind = TrackKind::Drawing;
  else if (has(state_.music_tracks)) kind = TrackKind::Music;
  if (kind) delete_item(*kind, id);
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
                                            content > 0 ? content : edited_duration());
}

void VideoEditorWindow::zoom_timeline_in() { set_timeline_zoom(pixels_per_second_ * kTimelineZoomStep); }

void VideoEditorWindow::zoom_timeline_out() { set_timeline_zoom(pixels_per_second_ / kTimelineZoomStep); }

void VideoEditorWindow::fit_timeline() {
  set_timeline_zoom(fit_timeline_zoom(timeline_viewport_width(), edited_duration()));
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

}  // namespace marvokel::video_editor
