// The editor window's widget tree: title bar, preview, controls bar,
// timeline strip, sidebar and tab strip, refreshed from the state at every
// render.
#include <chrono>
#include <filesystem>

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/config/ConfigDir.h"
#include "app/history_store/ItemFiles.h"
#include "app/state/AppContext.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Fonts.h"
#include "app/theme/Theme.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/confirmation/ConfirmationLayer.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/TimelineItems.h"
#include "app/windows/video_editor/view/ControlsBar.h"
#include "app/windows/video_editor/view/DataEditorDialog.h"
#include "app/windows/video_editor/view/DrawingOverlay.h"
#include "app/windows/video_editor/view/LayoutMath.h"
#include "app/windows/video_editor/view/PreviewArea.h"
#include "app/windows/video_editor/view/ResizeHandle.h"
#include "app/windows/video_editor/view/SidebarView.h"
#include "app/windows/video_editor/view/TabStrip.h"
#include "app/windows/video_editor/view/TimelineLayout.h"
#include "app/windows/video_editor/view/TimelineTracks.h"
#include "app/windows/video_editor/view/TimelineViewMath.h"
#include "app/windows/video_editor/view/TitleBar.h"
#include "app/windows/video_editor/view/ViewState.h"
#include "common/files/FileIo.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

const theme::ThemeProvider& VideoEditorWindow::theme_provider() {
  state::AppContext& context = panel_context();
  if (!context.theme.provider()) context.theme.init_provider();
  return *context.theme.provider();
}

theme::Palette VideoEditorWindow::theme_palette() { return theme::current_palette(panel_context().theme); }

VideoEditorWindow::ViewState& VideoEditorWindow::view() {
  if (!view_) {
    view_ = std::make_shared<ViewState>();
    view_->key_filter = install_key_filter();
  }
  return *view_;
}

void VideoEditorWindow::build_view() {
  ViewState& v = view();
  const theme::ThemeProvider& provider = theme_provider();
  const theme::Palette palette = theme_palette();

  setObjectName(QStringLiteral("video-editor-window"));
  theme::geist_font(this);
  setFocusPolicy(Qt::StrongFocus);
  QPalette window_palette = this->palette();
  window_palette.setColor(QPalette::Window, palette.qcolor(theme::Palette::kBackground));
  setPalette(window_palette);
  setAutoFillBackground(true);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  TitleBarActions title_actions;
  title_actions.project_info = [this](QWidget* trigger) { open_project_popover(trigger); };
  title_actions.export_indicator = [this](QWidget* trigger) { open_export_popover(trigger); };
  title_actions.undo = [this] { document_->undo(); };
  title_actions.redo = [this] { document_->redo(); };
  title_actions.reset = [this] { commands_->reset_to_defaults(); };
  title_actions.delete_video = [this] { request_delete_video(); };
  title_actions.toggle_sidebar = [this] { toggle_sidebar(); };
  title_actions.indicator_content = [this] { return render_export_indicator(); };
  v.title_bar = new VideoTitleBar(provider, palette, std::move(title_actions), this);
  root->addWidget(v.title_bar);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  root->addLayout(body, 1);

  auto* main_column = new QVBoxLayout();
  main_column->setContentsMargins(0, 0, 0, 0);
  main_column->setSpacing(0);
  body->addLayout(main_column, 1);

  v.preview = new PreviewArea(palette, [this](QSize size) { playback_->on_preview_resized(size); }, this);
  DrawingOverlay::Callbacks drawing;
  drawing.press = [this](QPointF at) { on_preview_mouse_down(at.x(), at.y()); };
  drawing.move = [this](QPointF at, bool shift) { on_preview_mouse_move(at.x(), at.y(), shift); };
  drawing.release = [this] { on_preview_mouse_up(); };
  drawing.remember_bounds = [this](const QRectF& bounds) { view().drawing_bounds = bounds; };
  const QColor outline = palette.qcolor(theme::Palette::kAccent);
  drawing.paint = [this, outline](QPainter& painter, const QRectF& bounds) {
    ViewState& s = view();
    if (!playback_->video_size()) return;
    const QSizeF canvas(*playback_->video_size());
    paint_drawing_selection(painter, bounds, canvas, outline);
    if (const editor::Annotation* pending = pending_annotation())
      drawing_overlay::paint_pending_annotation(painter, bounds, *pending, canvas, s.redaction_preview, outline);
  };
  v.drawing_overlay = new DrawingOverlay(std::move(drawing), v.preview);
  v.preview->set_overlay(v.drawing_overlay);
  main_column->addWidget(v.preview, 1);

  ControlsActions controls;
  controls.toggle_playback = [this] { playback_->toggle_playback(); };
  controls.toggle_cut_tool = [this] { toggle_cut_tool(); };
  controls.delete_segment = [this] { document_->delete_selected_clip(); };
  controls.speed_down = [this] { document_->step_selected_clip_speed(-1); };
  controls.speed_up = [this] { document_->step_selected_clip_speed(1); };
  controls.zoom_out = [this] { zoom_timeline_out(); };
  controls.zoom_in = [this] { zoom_timeline_in(); };
  controls.fit = [this] { fit_timeline(); };
  controls.set_zoom = [this](float zoom) { set_timeline_zoom(zoom); };
  controls.set_scrub_audio = [this](bool on) { playback_->set_scrub_audio(on); };
  v.controls = new ControlsBar(provider, palette, std::move(controls), this);
  main_column->addWidget(v.controls);

  ResizeHandle::Callbacks timeline_drag;
  timeline_drag.press = [this](int y) {
    ViewState& s = view();
    s.timeline_drag = true;
    s.timeline_drag_y = y;
    // The measured lanes' height (the ruler above them is not part of it).
    const int measured = s.timeline ? s.timeline->height() - static_cast<int>(kRulerHeight) : 0;
    s.timeline_drag_height = measured > 0 ? measured : static_cast<int>(timeline_height_);
  };
  timeline_drag.move = [this](int y) {
    ViewState& s = view();
    if (!s.timeline_drag) return;
    timeline_height_ = dragged_timeline_height(s.timeline_drag_height, s.timeline_drag_y, y);
    notify();
  };
  timeline_drag.release = [this] {
    ViewState& s = view();
    if (!std::exchange(s.timeline_drag, false)) return;
    document_->change_outside_history([&](model::VideoEditorState& s) { s.ui.timeline_height = timeline_height_; }, true);
    notify();
  };
  v.timeline_handle = new ResizeHandle(QStringLiteral("video-timeline-resize"), ResizeHandle::Axis::Vertical, palette,
                                       std::move(timeline_drag), this);
  main_column->addWidget(v.timeline_handle);

  TimelineCallbacks timeline;
  timeline.lane_press = [this](const TimelineLane& lane, double x, Qt::KeyboardModifiers mods) {
    on_timeline_lane_press(lane, x, mods.testFlag(Qt::ShiftModifier));
  };
  timeline.item_press = [this](const TimelineLane& lane, const TimelineItem& item, double x,
                               Qt::KeyboardModifiers mods) {
    on_timeline_item_press(lane, item, x, mods.testFlag(Qt::ShiftModifier));
  };
  timeline.item_menu = [this](const TimelineLane& lane, const TimelineItem& item, const QPoint& global) {
    show_timeline_item_menu(lane, item, global);
  };
  timeline.handle_press = [this](const TimelineLane& lane, const TimelineItem& item, bool start, double x) {
    on_timeline_handle_press(lane, item, start, x);
  };
  timeline.area_press = [this](double x) { on_timeline_area_press(x); };
  timeline.pointer_move = [this](double x, bool primary, Qt::KeyboardModifiers) { on_window_mouse_move(x, primary); };
  timeline.release = [this] { on_window_mouse_up(); };
  timeline.hover_end = [this] { playback_->set_hover_time(std::nullopt); };
  timeline.zoom_at = [this](double amount, double x) { zoom_timeline_at(amount, x); };
  timeline.scroll_by = [this](double delta) { scroll_timeline_by(delta); };
  timeline.scroll_to = [this](double offset) { scroll_timeline_by(offset - view().scroll_offset); };
  timeline.ruler_press = [this](double x) { on_ruler_press(x); };
  timeline.ruler_drag = [this](double x) { on_ruler_drag(x); };
  // The widest zoom and the scroll range follow the visible width.
  timeline.visible_width_changed = [this] { notify(); };
  v.timeline = new TimelinePanel(palette, std::move(timeline), this);
  main_column->addWidget(v.timeline);

  ResizeHandle::Callbacks sidebar_drag;
  sidebar_drag.press = [this](int x) {
    ViewState& s = view();
    s.sidebar_drag = true;
    s.sidebar_drag_x = x;
    s.sidebar_drag_width = static_cast<int>(sidebar_width_);
  };
  sidebar_drag.move = [this](int x) {
    ViewState& s = view();
    if (!s.sidebar_drag) return;
    sidebar_width_ = dragged_sidebar_width(s.sidebar_drag_width, s.sidebar_drag_x, x);
    notify();
  };
  // The sidebar width is never saved.
  sidebar_drag.release = [this] { view().sidebar_drag = false; };
  auto* sidebar_handle = new ResizeHandle(QStringLiteral("video-sidebar-resize"), ResizeHandle::Axis::Horizontal,
                                          palette, std::move(sidebar_drag));
  v.sidebar = new SidebarView(palette, sidebar_handle, this);
  body->addWidget(v.sidebar);

  v.tabs = new TabStrip(provider, palette, [this](int index) { open_sidebar_tab(index); }, this);
  body->addWidget(v.tabs);

  v.confirmation = new confirmation::ConfirmationLayer(this, QStringLiteral("video-editor-confirmation"), provider);

  DataEditorDialog::Callbacks data;
  data.text_changed = [this](std::string text) { commands_->set_data_editor_text(std::move(text)); };
  data.load_template = [this] { commands_->load_data_editor_template(); };
  data.load_example = [this] { commands_->load_data_editor_example(); };
  data.cancel = [this] { commands_->close_data_editor(); };
  data.save = [this] { commands_->save_data_editor(); };
  v.data_editor = new DataEditorDialog(this, provider, std::move(data));
}

bool VideoEditorWindow::event(QEvent* event) {
  if (event->type() == theme::appearance_changed_event()) {
    rebuild_view();
    return true;
  }
  return QWidget::event(event);
}

void VideoEditorWindow::rebuild_view() {
  ViewState& v = view();
  // Not built yet: the first show builds it in the current palette.
  if (!v.title_bar) return;
  // The parts keep the palette they were built with; everything they show
  // comes from the window's fields, so they are built again and refreshed.
  delete layout();
  const QList<QPointer<QWidget>> parts{v.title_bar.data(), v.preview.data(),      v.controls.data(),
                                       v.timeline_handle.data(), v.timeline.data(), v.sidebar.data(),
                                       v.tabs.data(),      v.confirmation.data(), v.data_editor.data()};
  for (const QPointer<QWidget>& part : parts) delete part.data();
  v.panel_built = false;
  build_view();
  render();
}

void VideoEditorWindow::render() {
  ViewState& v = view();
  if (!v.title_bar) {
    // A hidden window builds its widgets when it is first shown.
    if (!isVisible()) return;
    build_view();
  }
  const double duration = document_->edited_duration();
  const auto now = std::chrono::steady_clock::now();

  TitleBarInputs title;
  std::string name;
  if (document_->recording_path()) name = model::project_display_name(*document_->recording_path());
  title.title = name.empty() ? QStringLiteral("Untitled") : QString::fromStdString(name);
  title.has_project = document_->recording_path().has_value();
  title.exporting = commands_->exporting();
  title.export_progress = export_progress_fraction();
  const auto completed = export_completed_at();
  title.export_indicator =
      commands_->exporting() || (completed && now - *completed < std::chrono::milliseconds(kExportBadgeMs));
  title.can_undo = !document_->undo_stack().empty();
  title.can_redo = !document_->redo_stack().empty();
  title.sidebar_open = document_->state().ui.sidebar_open;
  v.title_bar->refresh(title);
  if (completed && !commands_->exporting() && title.export_indicator) {
    // Hide the badge on the first frame after its time.
    const auto left = std::chrono::milliseconds(kExportBadgeMs) - (now - *completed);
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(left) + std::chrono::milliseconds(1),
                       this, [this] { notify(); });
  }

  PreviewInputs preview;
  preview.frame = playback_->current_frame();
  preview.output_size = playback_->video_size();
  preview.load = playback_->preview_load_state() == 1   ? PreviewLoad::Loading
                 : playback_->preview_load_state() == 3 ? PreviewLoad::Failed
                                                        : PreviewLoad::Loaded;
  if (document_->recording_path()) {
    preview.project_path = qpath(*document_->recording_path());
    const fs::path config_dir = config::config_dir();
    const fs::path thumbnail = history_store::plain_thumbnail_path(config_dir, document_->recording_path()->string());
    if (files::is_regular_file(thumbnail)) preview.thumbnail_path = qpath(thumbnail);
  }
  v.preview->refresh(std::move(preview));
  // Drawing on the frame while the Drawing tab is open.
  const bool drawing_tab = document_->state().ui.sidebar_open && active_sidebar_tab().value == SidebarTab::Drawing;
  const bool drawable = drawing_tab && playback_->video_size() && v.preview->content() == PreviewContent::Frame;
  if (!drawable && v.drawing_stroke) {
    v.drawing_stroke.reset();
    v.redaction_preview.reset();
  }
  v.drawing_overlay->setVisible(drawable);
  v.drawing_overlay->setCursor(document_->drawing_options().tool == "select" ? Qt::ArrowCursor : Qt::CrossCursor);
  if (drawable) v.drawing_overlay->raise();

  ControlsInputs controls;
  controls.playing = playback_->playing();
  controls.cut_tool = cut_tool_;
  controls.clip_count = document_->state().segments.size();
  if (const auto index = document_->selected_segment_index()) {
    controls.clip_selected = true;
    controls.speed = document_->state().segments[*index].speed.value_or(1.0);
  }
  controls.playhead = playback_->playhead();
  controls.duration = duration;
  controls.zoom = static_cast<float>(pixels_per_second_);
  controls.widest_zoom = widest_timeline_zoom();
  controls.scrub_audio = document_->state().ui.scrub_audio_enabled;
  v.controls->refresh(controls);

  TimelineInputs timeline;
  LaneInputs lane_inputs;
  if (document_->selection()) lane_inputs.selected_id = document_->selection()->id;
  lane_inputs.camera_video = panel_availability_of(document_->recording_path()).camera_video;
  // A recording's own track shows while its kind is switched on.
  lane_inputs.audio_enabled = [this](std::string_view source) {
    if (source == "system" && !document_->state().audio_style.system_audio_enabled) return false;
    if (source == "mic" && !document_->state().audio_style.mic_audio_enabled) return false;
    return playback_->audio_track_enabled(source);
  };
  timeline.lanes = build_timeline_lanes(document_->state(), lane_inputs);
  timeline.content_duration = timeline_content_duration(timeline.lanes, duration);
  v.content_duration = timeline.content_duration;
  timeline.duration = duration;
  timeline.shown_time = playback_->hover_time().value_or(playback_->playhead());
  timeline.pixels_per_second = pixels_per_second_;
  v.content_width = std::max(timeline.content_duration * pixels_per_second_, 0.0);
  // A zoom, a shorter timeline or a wider window can leave the view past the
  // content's end: it stops there, as the wheel does.
  v.scroll_offset = scroll_timeline_offset(v.scroll_offset, 0, v.content_width, v.timeline->visible_width());
  timeline.scroll_offset = v.scroll_offset;
  timeline.cut_tool = cut_tool_;
  if (v.item_drag && v.item_drag->mode == ViewState::ItemDrag::Mode::Move)
    timeline.gestures.moving_item = v.item_drag->id;
  if (v.clip_reorder)
    timeline.gestures.reorder = TimelineGestureView::Reorder{v.clip_reorder->clip_id, v.clip_reorder->index,
                                                             v.clip_reorder->target, v.clip_reorder->moved};
  if (v.range_drag)
    timeline.gestures.range = TimelineGestureView::Range{v.range_drag->start, v.range_drag->end, v.range_drag->kind};
  v.timeline->setFixedHeight(static_cast<int>(kRulerHeight + timeline_height_));
  v.timeline->refresh(timeline);

  const bool open = document_->state().ui.sidebar_open;
  v.sidebar->set_layout(static_cast<int>(sidebar_width_), static_cast<unsigned>(sidebar_generation_), open);
  const int tab = active_sidebar_tab().index();
  if (open || sidebar_closing_) {
    refresh_sidebar_panel(tab);
  } else {
    v.sidebar->set_panel(nullptr);
    v.panel_built = false;
  }

  TabStripInputs tabs;
  tabs.current = tab;
  tabs.sidebar_open = open;
  tabs.shortcut_keys = sidebar_shortcut_keys();
  v.tabs->refresh(tabs);

  v.data_editor->render(commands_->data_editor());
  if (v.data_editor->is_open()) return;

  v.confirmation->render(pending_confirmation_);
  if (v.confirmation->is_open()) {
    v.confirmation->raise();
    return;
  }

  // The editor's keys work without a click first. A popup open over the
  // window keeps the focus: taken away, a button held down in it would be
  // let go before its release.
  if (QApplication::activePopupWidget()) return;
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !isAncestorOf(focused)) {
    if (focused != this) setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace marvokel::video_editor
