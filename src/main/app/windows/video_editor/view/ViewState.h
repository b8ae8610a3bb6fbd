#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include "app/state/AppContext.h"
#include "app/theme/ThemeProvider.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/drawing/DrawingPaint.h"

namespace marvokel::confirmation {
class ConfirmationLayer;
}

namespace marvokel::video_editor {

class VideoTitleBar;
class PreviewArea;
class ControlsBar;
class TimelinePanel;
class SidebarView;
class TabStrip;
class ResizeHandle;
class DataEditorDialog;
class DrawingOverlay;

// Which side files the bundle has, for the panels.
struct PanelAvailability {
  bool cursor_data = false;
  bool camera_video = false;
  bool keys_data = false;
  bool mic_audio = false;
  bool operator==(const PanelAvailability&) const = default;
};

// A regular-file test of cursor.json, camera.mov, keys.json and mic.m4a;
// all false without a recording.
PanelAvailability panel_availability_of(const std::optional<std::filesystem::path>& recording);

// Everything a sidebar panel is built from.
struct PanelKey {
  int tab = -1;
  model::VideoEditorState state;
  PanelAvailability available;
  bool exporting = false;
  float export_progress = 0;
  std::optional<ItemSelection> selection;
  // The window fields the panels show besides the state.
  DrawingToolOptions drawing;
  std::string window_fields;
  bool operator==(const PanelKey&) const = default;
};

// The window's widgets and layout fields that the render, the timeline
// input and the keys share. UI thread only.
struct VideoEditorWindow::ViewState {
  // Widgets, built by the first render and children of the window.
  QPointer<VideoTitleBar> title_bar;
  QPointer<PreviewArea> preview;
  QPointer<ControlsBar> controls;
  QPointer<TimelinePanel> timeline;
  QPointer<ResizeHandle> timeline_handle;
  QPointer<SidebarView> sidebar;
  QPointer<TabStrip> tabs;
  // The pending question (Reset to Defaults, Delete Video) over the window.
  QPointer<confirmation::ConfirmationLayer> confirmation;
  // The data editor over the window while it is open.
  QPointer<DataEditorDialog> data_editor;
  QPointer<DrawingOverlay> drawing_overlay;
  QObject* key_filter = nullptr;

  // Timeline view.
  double scroll_offset = 0;
  double content_width = 0;  // of the lanes, as last rendered
  double content_duration = 0;  // seconds the lanes show, as last rendered

  // Timeline gestures: at most one runs, from a press to the primary release.
  struct ItemDrag {
    enum class Mode : std::uint8_t { Move = 0, TrimStart = 1, TrimEnd = 2 };
    double grab_offset = 0;  // seconds from the pointer to the dragged edge or the item's start
    std::string id;
    TrackKind kind = TrackKind::Zoom;
    Mode mode = Mode::Move;
  };
  std::optional<ItemDrag> item_drag;
  struct ClipReorder {
    std::string clip_id;
    int index = 0;  // at the press
    double press_x = 0;
    bool moved = false;
    int target = 0;
  };
  std::optional<ClipReorder> clip_reorder;
  struct RangeDrag {
    double start = 0;
    double end = 0;
    TrackKind kind = TrackKind::Zoom;
  };
  std::optional<RangeDrag> range_drag;

  // Layout drags.
  bool sidebar_drag = false;
  int sidebar_drag_x = 0;
  int sidebar_drag_width = 0;
  bool timeline_drag = false;
  int timeline_drag_y = 0;
  int timeline_drag_height = 0;

  // Drawing on the preview: the running gesture (no annotation yet while a
  // line or arrow waits for the pointer to move), the preview box it maps
  // through, and the pending redaction's preview.
  struct DrawingStroke {
    std::optional<editor::Annotation> annotation;
    std::string tool;
    QPointF origin;  // canvas pixels
  };
  std::optional<DrawingStroke> drawing_stroke;
  QRectF drawing_bounds;
  std::optional<drawing_paint::RedactionPreview> redaction_preview;

  // The tab the sidebar showed last frame; -1 before the first.
  int shown_tab = -1;
  // What the panel was built from: a rebuild follows any change of it.
  PanelKey panel_key;
  bool panel_built = false;

  // The context the panels get when the window has none (tests).
  std::shared_ptr<state::AppContext> fallback_context;
};

}  // namespace marvokel::video_editor
