#include "app/editor/window/StageRaster.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include <utility>

#include "app/editor/canvas/BackdropPredicates.h"
#include "app/editor/canvas/StageLayout.h"
#include "app/editor/export/CompositionGeometry.h"
#include "app/editor/export/ExportSnapshot.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/export/PixelBytes.h"
#include "app/editor/export/SnapshotEncoding.h"
#include "app/editor/window/EditorWindow.h"
#include "app/render/Shapes.h"

namespace marvokel::window {
namespace {

std::uint32_t side(double value) {
  if (!(value >= 1)) return 1;
  return value >= 4294967295.0 ? 4294967295u : std::uint32_t(value);
}

bool draws_backdrop(const project::WallpaperSettings& wallpaper) {
  return wallpaper.gradient || wallpaper.background_image;
}

// The window's backdrop goes to the retired images when it is replaced or no
// longer wanted.
void retire_backdrop(editor::EditorState& s) {
  if (s.stage.backdrop && s.stage.backdrop->image) s.retired_images.push_back(std::move(s.stage.backdrop->image));
  s.stage.backdrop.reset();
  s.stage.backdrop_for.reset();
}

void install_backdrop(editor::EditorState& s, PreparedBackdrop backdrop, const StageRequest& request) {
  if (!(s.stage.backdrop && s.stage.backdrop->image == backdrop.image)) {
    retire_backdrop(s);
    s.stage.backdrop = std::move(backdrop);
  }
  s.stage.backdrop_for = request;
}

// Only rounded corners around the screenshot on a gradient or picture: the
// stage is the backdrop itself and the screenshot stays the canvas's own.
bool corners_only(const project::WallpaperSettings& p, bool layered) {
  return !layered && draws_backdrop(p) && !p.balance && p.corners > 0 && p.shadow <= 0 && p.inset <= 0 &&
         !names_frame_theme(p.window_frame.style);
}

// Every pixel of a 32-bit image is opaque (its alpha is the fourth byte).
bool fully_opaque(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      break;
    default:
      return !image.hasAlphaChannel();
  }
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* p = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x, p += 4) {
      if (p[3] != 255) return false;
    }
  }
  return true;
}

// Whatever the composition leaves uncovered shows the stage colour.
void fill_under(QImage& image, const std::optional<Rgb>& colour) {
  if (!colour || image.isNull() || fully_opaque(image)) return;
  if (image.format() != QImage::Format_RGBA8888_Premultiplied && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
  painter.fillRect(image.rect(), QColor((*colour)[0], (*colour)[1], (*colour)[2]));
}

bool over_side_limit(std::uint32_t width, std::uint32_t height) {
  return width > image_tiles::kMaxImageSide || height > image_tiles::kMaxImageSide;
}

// The four corners of `content` (stage pixels) cut from the backdrop and
// cleared inside the rounded rectangle the saved image clips the screenshot
// to: drawn over the screenshot they round it off the same way.
std::vector<image_tiles::ImageTile> corner_pieces(const QImage& backdrop, QRectF content, double radius) {
  std::vector<image_tiles::ImageTile> pieces;
  const double r = std::min({radius, content.width() / 2, content.height() / 2});
  const int side = int(std::ceil(r));
  const auto inside = render::rounded_rect_path(float(content.x()), float(content.y()), float(content.width()),
                                                float(content.height()), float(radius));
  if (side <= 0 || !inside) return pieces;
  const int left = int(std::floor(content.left())), top = int(std::floor(content.top()));
  const int right = int(std::ceil(content.right())) - side, bottom = int(std::ceil(content.bottom())) - side;
  for (const QPoint corner : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)}) {
    const QRect area = QRect(corner, QSize(side, side)) & backdrop.rect();
    if (area.isEmpty()) continue;
    QImage piece = backdrop.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&piece);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.translate(-area.topLeft());
    painter.fillPath(*inside, Qt::black);
    painter.end();
    pieces.push_back(image_tiles::ImageTile{ui_image::make_ui_image(std::move(piece)), std::uint32_t(area.x()),
                                            std::uint32_t(area.y()), std::uint32_t(area.width()),
                                            std::uint32_t(area.height()), 0, 0});
  }
  return pieces;
}

// One display image when both sides fit, else tiles.
void deliver(StageResult& result, QImage image) {
  if (std::uint32_t(image.width()) > image_tiles::kMaxImageSide ||
      std::uint32_t(image.height()) > image_tiles::kMaxImageSide) {
    result.tiles = image_tiles::split_tiles(image);
  } else {
    result.raster = ui_image::make_ui_image(std::move(image));
  }
}

}  // namespace

BackdropCacheKey StageRequest::backdrop_key() const {
  return backdrop_key_of(scale_wallpaper(wallpaper, pixel_scale), width, height);
}

bool StageRequest::same_backdrop(const StageRequest& other) const {
  const auto& a = wallpaper;
  const auto& b = other.wallpaper;
  return a.gradient == b.gradient && a.background_image == b.background_image &&
         (a.background_blur > 0) == (b.background_blur > 0) && (a.noise > 0) == (b.noise > 0);
}

bool StageRequest::over_limit() const { return over_side_limit(width, height); }

void StageJobGate::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void StageJobGate::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

void StageJobGate::pass() {
  std::unique_lock lock(mutex_);
  if (!held_) return;
  ++waiting_;
  released_.wait(lock, [this] { return !held_; });
  --waiting_;
}

int StageJobGate::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

StageJobGate& stage_job_gate() {
  static StageJobGate gate;
  return gate;
}

namespace {

// The stage as the export composes it, without the annotations (the canvas
// paints those over it); none when it cannot be composed.
QImage compose_whole(const StageRequest& request, const PreparedBackdrop* backdrop) {
  editor::ExportSnapshot snapshot;
  snapshot.wallpaper = request.wallpaper;
  snapshot.layers = request.layers;
  snapshot.image = request.image;
  snapshot.pixel_scale = request.pixel_scale;
  if (snapshot.image) {
    snapshot.canvas_width = std::uint32_t(snapshot.image->width());
    snapshot.canvas_height = std::uint32_t(snapshot.image->height());
  }
  auto composed = exporting::compose_snapshot(std::move(snapshot), backdrop);
  if (!composed || composed->layout != images::PixelLayout::Rgba8) return {};
  QImage image = exporting::rgba_image(composed->width, composed->height, composed->bytes);
  composed->bytes = {};
  return image;
}

}  // namespace

StageResult compose_stage(const StageRequest& request, std::optional<PreparedBackdrop> backdrop) {
  stage_job_gate().pass();
  StageResult result;
  const auto scaled = scale_wallpaper(request.wallpaper, request.pixel_scale);
  if (backdrop && backdrop->key != request.backdrop_key()) backdrop.reset();
  if (!backdrop && draws_backdrop(scaled)) backdrop = render_backdrop(scaled, request.width, request.height);
  result.backdrop = backdrop;

  if (request.corners_only && backdrop && request.image) {
    const auto layout = editor::stage_layout(scaled, {}, request.image->width(), request.image->height(),
                                             request.pixel_scale, std::nullopt);
    if (layout) {
      const QRectF content(layout->image_x, layout->image_y, request.content_width, request.content_height);
      result.layered = false;
      result.corner_pieces = corner_pieces(*backdrop->image, content, scaled.corners);
      QImage stage = *backdrop->image;
      fill_under(stage, request.stage_color);
      // Too large for the screen as one image, the stage comes in tiles, and
      // nothing whole holds the screenshot with the backdrop around it for
      // what reads the pixels beneath an annotation: the frame layer does.
      if (request.over_limit() && !result.corner_pieces.empty()) {
        QImage framed = compose_whole(request, &*backdrop);
        fill_under(framed, request.stage_color);
        result.frame_layer = ui_image::make_ui_image(std::move(framed));
      }
      deliver(result, std::move(stage));
      return result;
    }
  }

  QImage image = compose_whole(request, backdrop ? &*backdrop : nullptr);
  if (image.isNull()) return result;
  fill_under(image, request.stage_color);
  deliver(result, std::move(image));
  return result;
}

std::optional<StageRequest> stage_request(const editor::EditorState& s) {
  if (!s.image) return std::nullopt;
  const auto scaled = scale_wallpaper(s.wallpaper, s.pixel_scale);
  const auto layout = editor::stage_layout(scaled, layer_records(s.layers), s.image_width, s.image_height,
                                           s.pixel_scale, s.balance_margins);
  if (!layout) return std::nullopt;
  const bool layered = !s.layers.empty();
  StageRequest request{s.image, s.wallpaper, s.layers, s.pixel_scale, s.stage_rgb,
                       side(layout->width), side(layout->height), layout->visible_width, layout->visible_height,
                       corners_only(scaled, layered), s.nominal_scale};
  // A gradient or picture covers the whole stage, unless something of the
  // stage shows around or through what is drawn on it.
  if (draws_backdrop(scaled) && !wallpaper_frame_check(scaled, layered) && !wallpaper_needs_backdrop(scaled, layered) &&
      !(request.over_limit() && editor::needs_frame_layer(scaled, s.layers.size()))) {
    request.stage_color.reset();
  }
  return request;
}

bool apply_stage_result(editor::EditorState& s, const StageRequest& request, StageResult result) {
  s.stage_job_running = false;
  const bool pending = std::exchange(s.stage_dirty, false);
  const auto current = stage_request(s);
  if (current && result.backdrop && result.backdrop->key == current->backdrop_key()) {
    install_backdrop(s, std::move(*result.backdrop), *current);
  }
  if (current && *current == request) {
    s.stage.raster = std::move(result.raster);
    s.stage.tiles = std::move(result.tiles);
    s.stage.corner_pieces = std::move(result.corner_pieces);
    s.stage.frame_layer = std::move(result.frame_layer);
    s.stage.layered = result.layered;
    s.stage.applied = request;
  }
  if (!pending && current && *current == request) return false;
  s.stage.started.reset();
  return true;
}

void ensure_stage_raster(editor::EditorWindow& window) {
  auto& s = window.state();
  auto request = stage_request(s);
  if (!request) {
    s.stage_dirty = s.stage_job_running;
    s.stage.raster.reset();
    s.stage.tiles.clear();
    s.stage.corner_pieces.clear();
    s.stage.frame_layer.reset();
    s.stage.applied.reset();
    s.stage.started.reset();
    retire_backdrop(s);
    return;
  }
  if (!draws_backdrop(s.wallpaper)) retire_backdrop(s);
  if (s.stage.started && *s.stage.started == *request) return;
  if (s.stage_job_running) {
    s.stage_dirty = true;
    return;
  }
  s.stage.started = *request;
  s.stage_job_running = true;
  QPointer<editor::EditorWindow> editor(&window);
  run_output_job(
      &window, [request = *request, backdrop = s.stage.backdrop] { return compose_stage(request, backdrop); },
      [editor, request = *request](StageResult result) {
        if (!editor) return;
        const bool again = apply_stage_result(editor->state(), request, std::move(result));
        if (again) ensure_stage_raster(*editor);
        editor->refresh_canvas();
      });
}

}  // namespace marvokel::window
