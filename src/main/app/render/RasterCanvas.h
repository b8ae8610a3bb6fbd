#pragma once

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/render/BlendMode.h"
#include "app/render/CanvasBands.h"
#include "app/render/CanvasShadow.h"
#include "app/render/ClipMask.h"
#include "app/render/ColorF.h"
#include "app/render/ShadowCache.h"
#include "app/render/Stroke.h"
#include "app/render/Transform.h"

namespace marvokel::canvas {

// Device-pixel frame of a tile, so that stroke outlines come out the same in
// every tile of a larger picture.
struct StrokeFrame {
  float origin_x = 0, origin_y = 0, tile_x = 0, tile_y = 0;
};

struct DeviceRegion {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Rectangle of canvas pixels that an opaque layer will cover afterwards.
struct CoveredRect {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};

// The CPU drawing surface: a premultiplied RGBA8 pixmap (QImage,
// Format_RGBA8888_Premultiplied, rows without padding) with a current
// transform, an anti-aliased clip mask, a global alpha, a drop shadow applied
// to every fill, stroke and image draw, and a stack of saved states.
// A canvas belongs to one thread at a time; image draws fork scoped workers
// over disjoint rows and join them before returning. Invisible work (zero
// alpha, empty sizes, degenerate bounds) is skipped silently.
class RasterCanvas {
 public:
  // A transparent canvas of max(width, 1) × max(height, 1); none when the
  // pixels cannot be allocated.
  static std::optional<RasterCanvas> create(std::uint32_t width, std::uint32_t height);
  // Wraps a pixmap (converted to premultiplied RGBA8 if needed).
  static RasterCanvas from_pixmap(QImage pixmap);
  QImage into_pixmap() &&;

  const QImage& pixmap() const { return pixmap_; }
  // For work done on the pixels in place (grain, pixelation); callers keep
  // the size and the premultiplied RGBA8 format.
  QImage& pixels() { return pixmap_; }
  std::uint32_t width() const { return std::uint32_t(pixmap_.width()); }
  std::uint32_t height() const { return std::uint32_t(pixmap_.height()); }

  void save();
  void restore();

  void translate(float tx, float ty);
  void scale(float sx, float sy);
  const Transform& transform() const { return transform_; }
  void set_transform(const Transform& transform) { transform_ = transform; }
  // Mean length of the transform's two axes, at least 2^-23.
  float transform_scale() const;
  // Identity transform, no clip, alpha 1 and no shadow: pixels may be copied directly.
  bool is_plain() const;

  const ClipMask& clip_mask() const { return clip_; }
  void clip_path(const QPainterPath& path, FillRule rule);

  // Sets every pixel to transparent black.
  void clear();

  void fill_path(const QPainterPath& path, const ColorF& color);
  void fill_path_with_blend(const QPainterPath& path, const ColorF& color, BlendMode blend);
  void fill_path_cached(const QPainterPath& path, const ColorF& color, BlendMode blend, ShadowCache* cache);
  void fill_path_plain(const QPainterPath& path, const ColorF& color, FillRule rule, BlendMode blend);
  // Fills with a painter brush (gradients) in path coordinates, honouring
  // the transform, clip and global alpha; no shadow.
  void fill_path_brush(const QPainterPath& path, const QBrush& brush, BlendMode blend);

  void stroke_path(const QPainterPath& path, const ColorF& color, const Stroke& stroke);
  void stroke_path_plain(const QPainterPath& path, const ColorF& color, const Stroke& stroke,
                         bool allow_tile_outline);

  void draw_image(const QImage& image, float x, float y, float w, float h);
  void draw_image_with_quality(const QImage& image, SamplingQuality quality, std::optional<CoveredRect> covered,
                               float x, float y, float w, float h);
  void draw_image_shadow(const QImage& image, const Transform& image_transform, SamplingQuality quality);
  void draw_image_transformed(const QImage& image, const Transform& image_transform, SamplingQuality quality,
                              float opacity);
  void draw_pixmap_rect(const QImage& image, BlendMode blend, float x, float y, float w, float h);

  static std::size_t parallel_chunks(std::uint32_t width, std::uint32_t height) {
    return canvas::parallel_chunks(width, height);
  }

  // Set directly by callers (usually between save and restore).
  std::optional<CanvasShadow> shadow;
  float global_alpha = 1;
  // Document-space position of the image pixel grid (tiles of the preview raster).
  std::optional<std::array<double, 2>> grid_origin;
  std::optional<StrokeFrame> stroke_frame;
  std::optional<DeviceRegion> device_region;
  // Factor on the shadow's blur and offsets; callers rendering at another
  // resolution set the mean of their scale factors, floored at 2^-23.
  float shadow_scale = 1;

 private:
  struct SavedState {
    std::optional<CanvasShadow> shadow;
    Transform transform;
    ClipMask clip;
    float global_alpha;
  };
  struct OffscreenPlacement {
    std::uint32_t width, height;
    std::int64_t ox, oy;
    float sigma;
    Transform transform;
  };

  explicit RasterCanvas(QImage pixmap);

  // Where the shadow offscreen of a shape with these local bounds goes (a
  // stroke's bounds widened by its width); none when there is no visible
  // shadow or its offscreen would be empty or too large.
  std::optional<OffscreenPlacement> shadow_placement(QRectF local_bounds, float stroke_width) const;
  // Renders the shape in opaque black into the offscreen, blurs and tints it.
  std::optional<QImage> render_shadow(const OffscreenPlacement& at,
                                      const std::function<void(RasterCanvas&)>& draw_shape) const;
  void composite_shadow(const QImage& shadow_image, const OffscreenPlacement& at);
  void draw_shadow(QRectF local_bounds, float stroke_width, const std::function<void(RasterCanvas&)>& draw_shape);

  // Runs `draw` with a painter whose device is the pixmap, or (under a clip,
  // or for a blend the painter lacks) a layer over `device_bounds` that is
  // masked and then blended in. `coverage` draws the same shape in opaque
  // white, for the blends that need the shape's coverage apart (modulate).
  void paint(QRectF device_bounds, BlendMode blend, const std::function<void(QPainter&, const QTransform&)>& draw,
             const std::function<void(QPainter&, const QTransform&)>& coverage = {});

  QImage pixmap_;
  Transform transform_;
  ClipMask clip_;
  std::vector<SavedState> saved_states_;
};

}  // namespace marvokel::canvas
