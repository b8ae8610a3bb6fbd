#include "app/editor/actions/EditorControls.h"
#include "app/editor/window/EditorWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/canvas/EditorCanvas.h"
#include "app/editor/export/CompositionGeometry.h"
#include "app/editor/export/EditorCommands.h"
#include "app/editor/export/ImageSources.h"
#include "app/editor/preview_raster/PreviewCaches.h"
#include "app/editor/window/AttachImages.h"
#include "app/editor/window/BackgroundTasks.h"
#include "app/editor/window/BalanceDetection.h"
#include "app/editor/window/EditorViews.h"
#include "app/editor/window/Gestures.h"
#include "app/editor/window/StageRaster.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/system/native/Screens.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Theme.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/windows/registry/WindowSizes.h"
#include "common/log/Log.h"

namespace marvokel::editor {
namespace {

constexpr std::string_view kOpenFailedTitle = "Unable to Open Screenshot";

config::EditorPreferences preferences_of(const state::AppContext& context) {
  if (context.app_state && context.app_state->settings) return context.app_state->settings->store()->snapshot().editor;
  return {};
}

// X11 has one scale for every screen (Xft.dpi over 96, as the toolkit reads
// it): the scale the image was captured at is the one the editor opens on.
double display_scale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return native::usable_scale(screen ? screen->devicePixelRatio() : 1.0);
}

std::optional<QSizeF> main_visible_frame() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().first();
  if (!screen) return std::nullopt;
  return QSizeF(screen->availableGeometry().size());
}

}  // namespace

EditorWindow::EditorWindow(state::AppContext* context, std::string path, QImage image, PersistedEditorState stored,
                           const config::EditorPreferences& preferences, double display_scale, QWidget* parent)
    : QWidget(parent),
      context_(context),
      document_(std::move(path), std::move(image), std::move(stored), preferences, display_scale, this),
      commands_(std::make_unique<EditorCommands>(*this)) {
  setObjectName(QStringLiteral("editor-window"));
  document_.set_view({[this] { return hooks(); }, [this] { render(); }, [this] { relayout_layers(); }});
  build_views();
  document_.refresh_edge_color();
  rebuild_overlays();
  refresh_canvas();
}

EditorWindow::~EditorWindow() { release_on_close(); }

bool EditorWindow::open(state::AppContext& context, std::string path, std::optional<PersistedEditorState> stored,
                        std::expected<QImage, std::string> image) {
  if (!image) {
    log::error("editor", "could not open {}: {}", path, image.error());
    notification::notify(kOpenFailedTitle, fmt::format("The image could not be loaded: {}", image.error()));
    return false;
  }
  if (image->isNull()) {
    notification::notify(kOpenFailedTitle, "The editor window could not be opened: the image is empty");
    return false;
  }
  const QSizeF available = window::available_area(main_visible_frame());
  std::optional<QSizeF> remembered;
  if (auto size = registry::load_window_size(registry::kScreenshotEditorKey)) remembered = QSizeF(size->width, size->height);
  const QSizeF size = window::opening_size(image->width(), image->height(), available, remembered);

  PersistedEditorState document = stored ? std::move(*stored) : PersistedEditorState::load(path);
  auto* editor = new EditorWindow(&context, std::move(path), std::move(*image), std::move(document), preferences_of(context),
                                  display_scale());
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editor->setWindowTitle(QStringLiteral("Marvokel"));
  const QSize window_size = size.toSize();
  editor->resize(window_size);
  editor->setMinimumSize(window::minimum_size(size).toSize());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect bounds(QPoint(), window_size);
    bounds.moveCenter(screen->availableGeometry().center());
    editor->move(bounds.topLeft());
  }
  actions::attach_editor_controls(*editor, context);
  editor->render();
  editor->show();
  editor->raise();
  editor->activateWindow();
  state::DockState::show_for_window(editor, context);
  registry::save_window_size(registry::kScreenshotEditorKey, static_cast<float>(editor->width()),
                             static_cast<float>(editor->height()));
  return true;
}

// ---- Views

void EditorWindow::build_views() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  title_area_ = new QWidget(this);
  title_area_->setObjectName(QStringLiteral("editor-title-area"));
  title_area_->setFixedHeight(static_cast<int>(window::kTitleBarHeight));
  column->addWidget(title_area_);
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("editor-body"));
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  canvas_area_ = new QWidget(body);
  canvas_area_->setObjectName(QStringLiteral("canvas-area"));
  row->addWidget(canvas_area_, 1);
  // The wallpaper sheet's slot, beside the canvas; shown while the sheet is.
  sheet_area_ = new QWidget(body);
  sheet_area_->setObjectName(QStringLiteral("editor-sheet-area"));
  sheet_area_->hide();
  row->addWidget(sheet_area_);
  column->addWidget(body, 1);
  views_ = std::make_unique<EditorViews>(*this, canvas_area_);
  window::install_attach_drop_target(canvas_area_);
  canvas_ = views_->canvas();
}

void EditorWindow::follow_size_and_scale() {
  const QSizeF size(state().image_width, state().image_height);
  const double scale = devicePixelRatioF();
  if (rendered_size_ && *rendered_size_ != size) rebuild_overlays();
  if (rendered_scale_ && *rendered_scale_ != scale) {
    preview_raster::clear_scaled_caches();
    rebuild_overlays();
  }
  rendered_size_ = size;
  rendered_scale_ = scale;
}

void EditorWindow::render() {
  auto& s = state();
  follow_size_and_scale();
  if (views_) {
    window::FitMemory inputs{static_cast<double>(views_->viewport_size().width()),
                             static_cast<double>(views_->viewport_size().height()), s.tool == EditorTool::Wallpaper,
                             views_->composed_size().width(), views_->composed_size().height()};
    if (!s.fit_memory || *s.fit_memory != inputs) {
      s.fit_memory = inputs;
      if (auto zoom = window::fit_zoom(inputs)) {
        s.zoom = window::clamp_zoom(*zoom);
        refresh_canvas();
      }
    }
  }
  if (on_render) on_render(*this);
  if (views_) views_->update_from_state();
  render_delete_confirmation();
}

void EditorWindow::set_zoom(float zoom) {
  state().zoom = window::clamp_zoom(zoom);
  refresh_canvas();
  render();
}

QPointF EditorWindow::to_image_point(QPointF window_point) const {
  return window::to_image_point(state().canvas_bounds, window_point, state().zoom);
}

void EditorWindow::record_canvas_bounds(const QRectF& bounds) {
  if (state().canvas_bounds == bounds) return;
  state().canvas_bounds = bounds;
  refresh_canvas();
}

// ---- Gestures

GestureHooks EditorWindow::hooks() {
  GestureHooks h;
  // A finished gesture may have made Undo (or Redo) available: the title bar
  // follows the state as after any command.
  h.refresh = [this] {
    refresh_canvas();
    render();
    update();
  };
  h.sync = [this] { sync_canvas(); };
  h.schedule_flush = [this] { schedule_flush(); };
  h.refresh_redactions = [this] { rebuild_overlays(); };
  if (views_) {
    h.start_text_input = [this](const std::string& text) { return views_->start_text_input(text); };
    h.text_dragging = [this] { return views_->text_input_dragging(); };
    h.text_drag_to = [this](QPointF p) { views_->text_input_drag_to(p); };
    h.text_release = [this] { views_->text_input_release(); };
    h.scroll_offset = [this] { return views_->scroll_offset(); };
    h.set_scroll_offset = [this](QPoint offset) { views_->set_scroll_offset(offset); };
  }
  h.focus_window = [this] { setFocus(Qt::OtherFocusReason); };
  return h;
}

void EditorWindow::on_pointer_down(QPointF window_point, int click_count, bool shift) {
  auto h = hooks();
  gestures::pointer_down(state(), h, window_point, to_image_point(window_point), click_count, shift);
}

void EditorWindow::on_pointer_move(QPointF window_point, bool shift) {
  auto h = hooks();
  gestures::pointer_move(state(), h, window_point, to_image_point(window_point), shift);
}

void EditorWindow::on_pointer_up(QPointF window_point, bool shift) {
  auto h = hooks();
  gestures::pointer_up(state(), h, window_point, to_image_point(window_point), shift);
  update();
}

void EditorWindow::on_modifiers_changed(bool secondary_modifier) {
  if (state().secondary_modifier == secondary_modifier) return;
  state().secondary_modifier = secondary_modifier;
  render();
}

void EditorWindow::queue_pointer_motion(bool shift, QPointF image_point) {
  auto h = hooks();
  gestures::queue_motion(state(), h, shift, image_point);
}

void EditorWindow::schedule_flush() {
  QTimer::singleShot(0, this, [this] {
    if (state().motion.flush_scheduled) flush_pointer_motion();
  });
}

void EditorWindow::flush_pointer_motion() {
  auto h = hooks();
  gestures::flush_motion(state(), h);
}

void EditorWindow::end_gesture() {
  auto h = hooks();
  gestures::end_gesture(state(), h);
}

// ---- Canvas mirror and persistence

void EditorWindow::refresh_canvas() {
  apply_theme_colors();
  window::detect_balance_margins(state());
  window::ensure_stage_raster(*this);
  window::start_backdrop_tasks(*this);
  if (views_) views_->push_full();
  // The canvas now holds what it shows; images nothing shows any more (an
  // earlier backdrop, a cropped-away image) go, instead of piling up until
  // the window closes.
  state().retired_images.clear();
  document_.schedule_persist_if_changed();
  if (on_refreshed) on_refreshed(*this);
}

void EditorWindow::apply_theme_colors() {
  if (!context_) return;
  const auto colors = CanvasColors::from_palette(theme::current_palette(context_->theme));
  state().stage_rgb = {std::uint8_t(colors.stage.red()), std::uint8_t(colors.stage.green()),
                       std::uint8_t(colors.stage.blue())};
  if (canvas_) canvas_->set_colors(colors);
}

void EditorWindow::sync_canvas() {
  if (views_) views_->push_gesture();
}

void EditorWindow::rebuild_overlays() {
  if (views_) views_->rebuild_overlays();
}

void EditorWindow::relayout_layers() { refresh_canvas(); }

// ---- Window events

void EditorWindow::keyPressEvent(QKeyEvent* event) {
  on_modifiers_changed(event->modifiers().testFlag(Qt::ControlModifier) || event->key() == Qt::Key_Control);
  QWidget::keyPressEvent(event);
}

void EditorWindow::keyReleaseEvent(QKeyEvent* event) {
  on_modifiers_changed(event->key() == Qt::Key_Control ? false : event->modifiers().testFlag(Qt::ControlModifier));
  QWidget::keyReleaseEvent(event);
}

void EditorWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && state().secondary_modifier) {
    state().secondary_modifier = false;
    render();
  }
  QWidget::changeEvent(event);
}

bool EditorWindow::event(QEvent* event) {
  if (event->type() == theme::appearance_changed_event()) {
    // The canvas takes its colours on refresh, the title bar and the sheet
    // on render; the icons were tinted when made.
    if (views_) views_->restyle();
    refresh_canvas();
    render();
    update();
    return true;
  }
  const bool handled = QWidget::event(event);
  // Moved to a screen of another scale.
  if (event->type() == QEvent::ScreenChangeInternal) render();
  return handled;
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) remember_size();
  render();
}

void EditorWindow::moveEvent(QMoveEvent* event) { QWidget::moveEvent(event); }

void EditorWindow::remember_size() {
  // A window filling its screen is not a size the user chose to keep.
  if (QScreen* s = screen(); s && size() == s->availableGeometry().size()) return;
  registry::save_window_size(registry::kScreenshotEditorKey, static_cast<float>(width()), static_cast<float>(height()));
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  release_on_close();
  QWidget::closeEvent(event);
}

void EditorWindow::release_on_close() {
  if (closed_) return;
  closed_ = true;
  document_.persist_pending_state();
  memory::trim_malloc_heap();
  document_.release_images();
  if (views_) views_->release_images();
  // The shared caches go with the window: they refill from the next editor.
  preview_raster::reclaim_caches();
  window::clear_pixmap_caches();
}

}  // namespace marvokel::editor
