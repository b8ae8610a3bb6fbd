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
#include "app/editor/export/ImageSources.h"
#include "app/editor/preview_raster/PreviewCaches.h"
#include "app/editor/window/AnnotationIds.h"
#include "app/editor/window/AttachImages.h"
#include "app/editor/window/BackgroundTasks.h"
#include "app/editor/window/BalanceDetection.h"
#include "app/editor/window/EditorViews.h"
#include "app/editor/window/Gestures.h"
#include "app/editor/window/PersistScheduler.h"
#include "app/editor/window/StageRaster.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/system/native/Screens.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Theme.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/windows/registry/WindowSizes.h"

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

// RGBA8888, premultiplied: the layout every editor raster works in.
std::shared_ptr<const QImage> editor_image(QImage image) {
  if (image.format() != QImage::Format_RGBA8888_Premultiplied) {
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  }
  return std::make_shared<const QImage>(std::move(image));
}

bool all_opaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(row[x]) != 255) return false;
    }
  }
  return true;
}

}  // namespace

EditorWindow::EditorWindow(state::AppContext* context, std::string path, QImage image, PersistedEditorState stored,
                           const config::EditorPreferences& preferences, double display_scale, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("editor-window"));
  auto& s = state_;
  s.path = std::move(path);
  s.opaque = all_opaque(image);
  s.image = editor_image(std::move(image));
  s.image_width = static_cast<float>(s.image->width());
  s.image_height = static_cast<float>(s.image->height());
  s.nominal_scale = display_scale;
  s.pixel_scale = window::effective_pixel_scale(s.image_width, s.image_height, display_scale);
  std::vector<std::string> ids;
  for (const auto& a : stored.annotations) ids.push_back(a.id());
  s.id_counter = window::id_counter_from(ids);
  s.history = AnnotationHistory(std::move(stored.annotations));
  s.wallpaper = std::move(stored.wallpaper);
  s.layers = std::move(stored.layers);
  s.last_persisted = s.snapshot_document();
  s.style = style_from_preferences(preferences);
  s.tool = tool_from_last_tool(preferences.last_tool);

  persist_ = std::make_unique<PersistScheduler>(s.persistence, [this] { state_.last_persisted.reset(); }, this);
  build_views();
  refresh_edge_color();
  rebuild_overlays();
  refresh_canvas();
}

EditorWindow::~EditorWindow() { release_on_close(); }

bool EditorWindow::open(state::AppContext& context, std::string path, std::optional<PersistedEditorState> stored,
                        std::expected<QImage, std::string> image) {
  if (!image) {
    fmt::print(stderr, "[editor] could not open {}: {}\n", path, image.error());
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
  const QSizeF size(state_.image_width, state_.image_height);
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
  auto& s = state_;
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
  state_.zoom = window::clamp_zoom(zoom);
  refresh_canvas();
  render();
}

QPointF EditorWindow::to_image_point(QPointF window_point) const {
  return window::to_image_point(state_.canvas_bounds, window_point, state_.zoom);
}

void EditorWindow::record_canvas_bounds(const QRectF& bounds) {
  if (state_.canvas_bounds == bounds) return;
  state_.canvas_bounds = bounds;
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
  gestures::pointer_down(state_, h, window_point, to_image_point(window_point), click_count, shift);
}

void EditorWindow::on_pointer_move(QPointF window_point, bool shift) {
  auto h = hooks();
  gestures::pointer_move(state_, h, window_point, to_image_point(window_point), shift);
}

void EditorWindow::on_pointer_up(QPointF window_point, bool shift) {
  auto h = hooks();
  gestures::pointer_up(state_, h, window_point, to_image_point(window_point), shift);
  update();
}

void EditorWindow::on_modifiers_changed(bool secondary_modifier) {
  if (state_.secondary_modifier == secondary_modifier) return;
  state_.secondary_modifier = secondary_modifier;
  render();
}

void EditorWindow::queue_pointer_motion(bool shift, QPointF image_point) {
  auto h = hooks();
  gestures::queue_motion(state_, h, shift, image_point);
}

void EditorWindow::schedule_flush() {
  QTimer::singleShot(0, this, [this] {
    if (state_.motion.flush_scheduled) flush_pointer_motion();
  });
}

void EditorWindow::flush_pointer_motion() {
  auto h = hooks();
  gestures::flush_motion(state_, h);
}

void EditorWindow::end_gesture() {
  auto h = hooks();
  gestures::end_gesture(state_, h);
}

void EditorWindow::finish_gesture() {
  auto h = hooks();
  gestures::finish_gesture(state_, h);
}

void EditorWindow::commit_annotations(AnnotationList list) {
  auto h = hooks();
  gestures::commit_annotations(state_, h, std::move(list));
}

void EditorWindow::commit_drag_snapshot(std::optional<AnnotationList> pre_drag, bool unchanged) {
  gestures::commit_drag_snapshot(state_, std::move(pre_drag), unchanged);
}

void EditorWindow::edit_text_annotation(const std::string& id) {
  auto h = hooks();
  gestures::edit_text_annotation(state_, h, id);
}

void EditorWindow::commit_text_edit() {
  auto h = hooks();
  gestures::commit_text_edit(state_, h);
}

void EditorWindow::discard_text_edit() {
  auto h = hooks();
  gestures::discard_text_edit(state_, h);
}

void EditorWindow::set_edited_text(std::string text) {
  auto h = hooks();
  gestures::set_edited_text(state_, h, std::move(text));
}

std::optional<std::string> EditorWindow::annotation_at(QPointF image_point) const {
  return gestures::annotation_at(state_, image_point);
}

std::optional<std::string> EditorWindow::text_annotation_at(QPointF image_point) const {
  return gestures::text_annotation_at(state_, image_point);
}

void EditorWindow::undo() {
  auto h = hooks();
  gestures::undo(state_, h);
  render();
}

void EditorWindow::redo() {
  auto h = hooks();
  gestures::redo(state_, h);
  render();
}

// ---- Canvas mirror and persistence

void EditorWindow::refresh_canvas() {
  apply_theme_colors();
  window::detect_balance_margins(state_);
  window::ensure_stage_raster(*this);
  window::start_backdrop_tasks(*this);
  if (views_) views_->push_full();
  // The canvas now holds what it shows; images nothing shows any more (an
  // earlier backdrop, a cropped-away image) go, instead of piling up until
  // the window closes.
  state_.retired_images.clear();
  if (auto snapshot = gestures::take_document_to_persist(state_)) persist_->schedule(state_.path, std::move(*snapshot));
  if (on_refreshed) on_refreshed(*this);
}

void EditorWindow::apply_theme_colors() {
  if (!context_) return;
  const auto colors = CanvasColors::from_palette(theme::current_palette(context_->theme));
  state_.stage_rgb = {std::uint8_t(colors.stage.red()), std::uint8_t(colors.stage.green()),
                      std::uint8_t(colors.stage.blue())};
  if (canvas_) canvas_->set_colors(colors);
}

void EditorWindow::sync_canvas() {
  if (views_) views_->push_gesture();
}

void EditorWindow::persist_pending_state() {
  persist_->cancel();
  if (state_.path.empty()) return;
  persist_->write_now(state_.path, state_.snapshot_document());
}

void EditorWindow::rebuild_overlays() {
  if (views_) views_->rebuild_overlays();
}

void EditorWindow::refresh_edge_color() {
  // The detected edge colour only matters to the balanced backdrop; it is
  // worked out by the stage composition when balance is on.
  if (!state_.wallpaper.balance) state_.edge_color.reset();
}

void EditorWindow::relayout_layers() { refresh_canvas(); }

void EditorWindow::add_layer(std::string image_url, double natural_width, double natural_height, AttachEdge edge) {
  const std::string id = fmt::format("layer-{}-{}", state_.layers.size() + 1, ++state_.id_counter);
  state_.layers.push_back(ImageLayer{id, std::move(image_url), natural_width, natural_height, edge});
  relayout_layers();
  render();
}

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
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && state_.secondary_modifier) {
    state_.secondary_modifier = false;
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
  persist_pending_state();
  memory::trim_malloc_heap();
  auto& s = state_;
  s.retired_images.clear();
  s.desktop_thumbnail.reset();
  s.desktop_thumbnail_state = ThumbnailState::NotRequested;
  s.desktop_wallpaper.reset();
  s.background_thumbnails.clear();
  s.custom_background_images.clear();
  s.desktop_wallpaper_image.reset();
  s.background_image_loads.clear();
  s.builtin_picture_renders.clear();
  if (s.crop_undo) s.crop_undo->image.reset();
  s.stage = {};
  if (views_) views_->release_images();
  // The shared caches go with the window: they refill from the next editor.
  preview_raster::reclaim_caches();
  window::clear_pixmap_caches();
}

}  // namespace marvokel::editor
