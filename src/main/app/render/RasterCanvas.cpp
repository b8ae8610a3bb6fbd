#include "app/render/RasterCanvas.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <span>

#include "app/render/Blur.h"
#include "app/render/ScopedWorkers.h"

namespace marvokel::canvas {
namespace {

constexpr float kMinScale = 1.1920929e-7f;  // 2^-23
// Shadow offscreens larger than this on a side are skipped.
constexpr float kMaxShadowSide = 16384;
const ColorF kOpaqueBlack{0, 0, 0, 1};

// Alpha × factor clamped to 0..1; 0 when the product is not finite.
ColorF scale_color_alpha(ColorF color, float factor) {
  const float a = color.a * factor;
  color.a = std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
  return color;
}

QColor to_qcolor(const ColorF& color) {
  const auto [r, g, b, a] = color.to_rgba8();
  return QColor(r, g, b, a);
}

// Bounding box of a rectangle's four corners under a transform.
QRectF device_box(const Transform& t, const QRectF& r) {
  const QPointF corners[4] = {t.map(r.topLeft()), t.map(r.topRight()), t.map(r.bottomLeft()),
                              t.map(r.bottomRight())};
  double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
  for (const auto& c : corners) {
    left = std::min(left, c.x());
    right = std::max(right, c.x());
    top = std::min(top, c.y());
    bottom = std::max(bottom, c.y());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool finite_box(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
         std::isfinite(r.bottom()) && r.right() >= r.left() && r.bottom() >= r.top();
}

std::uint32_t saturate_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= double(UINT32_MAX)) return UINT32_MAX;
  return std::uint32_t(v);
}

Transform image_transform(const QImage& image, float x, float y, float w, float h) {
  return Transform::translation(x, y).concat(
      Transform::scaling(w / float(image.width()), h / float(image.height())));
}

bool valid_dash(const StrokeDash& dash) {
  if (dash.intervals.size() < 2 || dash.intervals.size() % 2 != 0 || !std::isfinite(dash.offset)) return false;
  float total = 0;
  for (float v : dash.intervals) {
    if (!(v >= 0) || !std::isfinite(v)) return false;
    total += v;
  }
  return total > 0;
}

// The painter measures the miter limit from the join point in pen widths;
// ours is the whole miter length over the width, so it is halved.
QPen make_pen(const ColorF& color, const Stroke& stroke) {
  static constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
  static constexpr Qt::PenJoinStyle kJoins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
  QPen pen(QBrush(to_qcolor(color)), stroke.width, Qt::SolidLine, kCaps[int(stroke.cap)], kJoins[int(stroke.join)]);
  pen.setMiterLimit(stroke.miter_limit / 2);
  if (stroke.dash && valid_dash(*stroke.dash)) {
    // The painter's dash lengths are in pen widths.
    QList<qreal> pattern;
    for (float v : stroke.dash->intervals) pattern.push_back(v / stroke.width);
    pen.setDashPattern(pattern);
    pen.setDashOffset(stroke.dash->offset / stroke.width);
  }
  return pen;
}

QPainterPath stroke_outline(const QPainterPath& path, const Stroke& stroke, float resolution_scale) {
  QPainterPathStroker stroker(make_pen(kOpaqueBlack, stroke));
  stroker.setCurveThreshold(0.25 / resolution_scale);
  return stroker.createStroke(path);
}

}  // namespace

RasterCanvas::RasterCanvas(QImage pixmap) : pixmap_(std::move(pixmap)) {}

std::optional<RasterCanvas> RasterCanvas::create(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  if (w > INT_MAX || h > INT_MAX) return std::nullopt;
  QImage pixmap(int(w), int(h), QImage::Format_RGBA8888_Premultiplied);
  if (pixmap.isNull()) return std::nullopt;
  pixmap.fill(0);
  return RasterCanvas(std::move(pixmap));
}

RasterCanvas RasterCanvas::from_pixmap(QImage pixmap) {
  if (pixmap.isNull()) {
    pixmap = QImage(1, 1, QImage::Format_RGBA8888_Premultiplied);
    pixmap.fill(0);
  } else if (pixmap.format() != QImage::Format_RGBA8888_Premultiplied) {
    pixmap.convertTo(QImage::Format_RGBA8888_Premultiplied);
  }
  return RasterCanvas(std::move(pixmap));
}

QImage RasterCanvas::into_pixmap() && { return std::move(pixmap_); }

void RasterCanvas::save() { saved_states_.push_back({shadow, transform_, clip_, global_alpha}); }

void RasterCanvas::restore() {
  if (saved_states_.empty()) return;
  SavedState& top = saved_states_.back();
  shadow = top.shadow;
  transform_ = top.transform;
  clip_ = std::move(top.clip);
  global_alpha = top.global_alpha;
  saved_states_.pop_back();
}

void RasterCanvas::translate(float tx, float ty) { transform_ = transform_.concat(Transform::translation(tx, ty)); }

void RasterCanvas::scale(float sx, float sy) { transform_ = transform_.concat(Transform::scaling(sx, sy)); }

float RasterCanvas::transform_scale() const {
  const Transform& t = transform_;
  const float s = (std::sqrt(t.sx * t.sx + t.ky * t.ky) + std::sqrt(t.kx * t.kx + t.sy * t.sy)) / 2;
  return std::max(s, kMinScale);
}

bool RasterCanvas::is_plain() const {
  return transform_.is_identity() && !clip_ && global_alpha == 1.0f && !shadow;
}

void RasterCanvas::clip_path(const QPainterPath& path, FillRule rule) {
  auto mask = path_mask(pixmap_.size(), path, rule, transform_);
  if (!mask) return;
  if (clip_) intersect_mask(*mask, *clip_);
  clip_ = std::make_shared<const QImage>(std::move(*mask));
}

void RasterCanvas::clear() { pixmap_.fill(0); }

void RasterCanvas::paint(QRectF device_bounds, BlendMode blend,
                         const std::function<void(QPainter&, const QTransform&)>& draw,
                         const std::function<void(QPainter&, const QTransform&)>& coverage) {
  Paint paint{1, blend, SamplingQuality::Bilinear};
  const bool native = composition_mode(blend).has_value();
  if (!clip_ && native) {
    QPainter p(&pixmap_);
    if (setup_painter(p, paint, Edges::Antialiased)) draw(p, QTransform());
    return;
  }
  // The clip scales coverage before the blend, and the painter lacks some
  // blends: draw onto a transparent layer over the shape's bounds, mask it,
  // then blend the layer.
  const QRect area = finite_box(device_bounds)
                         ? device_bounds.toAlignedRect().adjusted(-1, -1, 1, 1) & pixmap_.rect()
                         : pixmap_.rect();
  if (area.isEmpty()) return;
  const auto drawn = [&](const std::function<void(QPainter&, const QTransform&)>& shape) {
    QImage layer(area.size(), QImage::Format_RGBA8888_Premultiplied);
    if (layer.isNull()) return layer;
    layer.fill(0);
    {
      QPainter lp(&layer);
      setup_painter(lp, Paint{}, Edges::Antialiased);
      shape(lp, QTransform::fromTranslate(-area.x(), -area.y()));
    }
    if (clip_) apply_mask(layer, *clip_, area.topLeft());
    return layer;
  };
  const QImage layer = drawn(draw);
  if (layer.isNull()) return;
  if (native) {
    QPainter p(&pixmap_);
    if (setup_painter(p, Paint{1, blend, SamplingQuality::Nearest}, Edges::Aliased)) p.drawImage(area.topLeft(), layer);
    return;
  }
  const QImage covered = coverage ? drawn(coverage) : QImage();
  if (coverage && covered.isNull()) return;
  blend_layer(pixmap_, area.topLeft(), layer, covered, blend);
}

std::optional<RasterCanvas::OffscreenPlacement> RasterCanvas::shadow_placement(QRectF local_bounds,
                                                                               float stroke_width) const {
  if (!shadow || !(shadow->color.a > 0)) return std::nullopt;
  QRectF box = device_box(transform_, local_bounds);
  if (stroke_width > 0) {
    const double widen = double(stroke_width) * transform_scale();
    box.adjust(-widen, -widen, widen, widen);
  }
  if (!finite_box(box)) return std::nullopt;

  const float sigma = shadow->blur * shadow_scale * 0.5f;
  const float pad = std::ceil(3.0f * float(blur::box_radius(sigma))) + 2.0f;
  const float left = float(box.left()), top = float(box.top());
  const std::uint32_t width = saturate_u32(std::ceil(float(box.right()) - left + 2 * pad));
  const std::uint32_t height = saturate_u32(std::ceil(float(box.bottom()) - top + 2 * pad));
  if (width == 0 || height == 0 || width > kMaxShadowSide || height > kMaxShadowSide) return std::nullopt;

  const float ox = std::floor(left - pad);
  const float oy = std::floor(top - pad);
  return OffscreenPlacement{width, height, std::int64_t(ox), std::int64_t(oy), sigma,
                            Transform::translation(-ox, -oy).concat(transform_)};
}

std::optional<QImage> RasterCanvas::render_shadow(const OffscreenPlacement& at,
                                                  const std::function<void(RasterCanvas&)>& draw_shape) const {
  auto offscreen = RasterCanvas::create(at.width, at.height);
  if (!offscreen) return std::nullopt;
  offscreen->transform_ = at.transform;
  draw_shape(*offscreen);
  QImage image = std::move(*offscreen).into_pixmap();
  blur::blur_alpha(std::span<std::uint8_t>(image.bits(), std::size_t(image.sizeInBytes())), at.width, at.height,
                   at.sigma);
  tint_alpha(image, shadow->color);
  return image;
}

// Placed in device space: the offset is not transformed by the canvas transform.
void RasterCanvas::composite_shadow(const QImage& shadow_image, const OffscreenPlacement& at) {
  const Transform placement = Transform::translation(float(at.ox) + shadow->offset_x * shadow_scale,
                                                     float(at.oy) + shadow->offset_y * shadow_scale);
  draw_pixmap_full(pixmap_, shadow_image, Paint{global_alpha, BlendMode::SourceOver, SamplingQuality::Nearest},
                   placement, clip_.get());
}

void RasterCanvas::draw_shadow(QRectF local_bounds, float stroke_width,
                               const std::function<void(RasterCanvas&)>& draw_shape) {
  const auto at = shadow_placement(local_bounds, stroke_width);
  if (!at) return;
  if (const auto image = render_shadow(*at, draw_shape)) composite_shadow(*image, *at);
}

void RasterCanvas::fill_path(const QPainterPath& path, const ColorF& color) {
  fill_path_with_blend(path, color, BlendMode::SourceOver);
}

void RasterCanvas::fill_path_with_blend(const QPainterPath& path, const ColorF& color, BlendMode blend) {
  fill_path_cached(path, color, blend, nullptr);
}

void RasterCanvas::fill_path_cached(const QPainterPath& path, const ColorF& color, BlendMode blend,
                                    ShadowCache* cache) {
  if (path.elementCount() == 0) return;
  auto draw_shape = [&](RasterCanvas& offscreen) {
    offscreen.fill_path_plain(path, kOpaqueBlack, FillRule::NonZero, BlendMode::SourceOver);
  };
  if (const auto at = shadow_placement(path.controlPointRect(), 0)) {
    if (cache && std::uint64_t(at->width) * at->height <= ShadowCache::kMaxPixels) {
      ShadowKey key{path, at->transform, shadow->color, at->sigma, at->width, at->height, false};
      if (const QImage* hit = cache->find(key)) {
        composite_shadow(*hit, *at);
      } else if (auto image = render_shadow(*at, draw_shape)) {
        composite_shadow(cache->insert(std::move(key), std::move(*image)), *at);
      }
    } else if (const auto image = render_shadow(*at, draw_shape)) {
      composite_shadow(*image, *at);
    }
  }
  fill_path_plain(path, color, FillRule::NonZero, blend);
}

void RasterCanvas::fill_path_plain(const QPainterPath& path, const ColorF& color, FillRule rule,
                                   BlendMode blend) {
  const ColorF c = scale_color_alpha(color, global_alpha);
  if (!(c.a > 0) || path.elementCount() == 0) return;
  QPainterPath filled = path;
  filled.setFillRule(rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  const QTransform t = transform_.to_qt();
  paint(
      device_box(transform_, path.controlPointRect()), blend,
      [&](QPainter& p, const QTransform& offset) {
        p.setTransform(t * offset);
        p.fillPath(filled, to_qcolor(c));
      },
      [&](QPainter& p, const QTransform& offset) {
        p.setTransform(t * offset);
        p.fillPath(filled, Qt::white);
      });
}

void RasterCanvas::fill_path_brush(const QPainterPath& path, const QBrush& brush, BlendMode blend) {
  const float alpha = std::isfinite(global_alpha) ? std::clamp(global_alpha, 0.0f, 1.0f) : 0.0f;
  if (!(alpha > 0) || path.elementCount() == 0) return;
  const QTransform t = transform_.to_qt();
  paint(
      device_box(transform_, path.controlPointRect()), blend,
      [&](QPainter& p, const QTransform& offset) {
        p.setTransform(t * offset);
        p.setOpacity(alpha);
        p.fillPath(path, brush);
      },
      [&](QPainter& p, const QTransform& offset) {
        p.setTransform(t * offset);
        p.fillPath(path, Qt::white);
      });
}

void RasterCanvas::stroke_path(const QPainterPath& path, const ColorF& color, const Stroke& stroke) {
  if (path.elementCount() == 0) return;
  const bool had_shadow = shadow.has_value();
  draw_shadow(path.controlPointRect(), stroke.width, [&](RasterCanvas& offscreen) {
    offscreen.stroke_path_plain(path, kOpaqueBlack, stroke, false);
  });
  stroke_path_plain(path, color, stroke, !had_shadow);
}

void RasterCanvas::stroke_path_plain(const QPainterPath& path, const ColorF& color, const Stroke& stroke,
                                     bool allow_tile_outline) {
  const ColorF c = scale_color_alpha(color, global_alpha);
  if (!(c.a > 0) || !(stroke.width > 0) || path.elementCount() == 0) return;
  const Transform& t = transform_;

  if (allow_tile_outline && stroke_frame && !stroke.dash) {
    float resolution = std::max(std::sqrt(t.sx * t.sx + t.kx * t.kx), std::sqrt(t.ky * t.ky + t.sy * t.sy));
    if (!std::isfinite(resolution) || !(resolution > 0)) resolution = 1;
    if (stroke.width * resolution > 1) {
      // The outline is made in path space and placed in the whole-document
      // frame, then moved to this tile, so every tile fills the same shape.
      const StrokeFrame& f = *stroke_frame;
      const QPainterPath outline = stroke_outline(path, stroke, resolution);
      const QTransform to_document(t.sx, t.ky, t.kx, t.sy, t.tx + f.tile_x + f.origin_x,
                                   t.ty + f.tile_y + f.origin_y);
      QPainterPath device = to_document.map(outline);
      device.translate(-(f.origin_x + f.tile_x), -(f.origin_y + f.tile_y));
      device.setFillRule(Qt::WindingFill);
      paint(device.controlPointRect(), BlendMode::SourceOver, [&](QPainter& p, const QTransform& offset) {
        p.setTransform(offset);
        p.fillPath(device, to_qcolor(c));
      });
      return;
    }
  }

  const QPen pen = make_pen(c, stroke);
  QRectF bounds = device_box(t, path.controlPointRect());
  const double reach = double(stroke.width) * std::max(1.0f, stroke.miter_limit / 2) * transform_scale() + 2;
  bounds.adjust(-reach, -reach, reach, reach);
  const QTransform qt = t.to_qt();
  paint(bounds, BlendMode::SourceOver, [&](QPainter& p, const QTransform& offset) {
    p.setTransform(qt * offset);
    p.strokePath(path, pen);
  });
}

void RasterCanvas::draw_image(const QImage& image, float x, float y, float w, float h) {
  draw_image_with_quality(image, SamplingQuality::Bilinear, std::nullopt, x, y, w, h);
}

void RasterCanvas::draw_image_with_quality(const QImage& image, SamplingQuality quality,
                                           std::optional<CoveredRect> covered, float x, float y, float w, float h) {
  if (!(w > 0) || !(h > 0) || image.isNull()) return;
  const Transform local = image_transform(image, x, y, w, h);
  const std::int64_t W = pixmap_.width(), H = pixmap_.height();

  const bool use_covered = covered && !shadow && !clip_ && global_alpha > 0 && covered->x >= 0 && covered->y >= 0 &&
                           covered->x < std::min<std::int64_t>(W, std::int64_t(covered->x) + covered->width) &&
                           covered->y < std::min<std::int64_t>(H, std::int64_t(covered->y) + covered->height);
  if (!use_covered) {
    draw_image_shadow(image, local, quality);
    return;
  }

  // Draw only around the covered rectangle, the four parts at once.
  const Transform full = transform_.concat(local);
  const Paint paint{global_alpha, BlendMode::SourceOver, quality};
  const std::int64_t x0 = covered->x;
  const std::int64_t x_end = std::min<std::int64_t>(W, x0 + covered->width);
  const std::int64_t mid_begin = std::min<std::int64_t>(H, covered->y);
  const std::int64_t mid_end = std::min<std::int64_t>(H, std::int64_t(covered->y) + covered->height);
  std::uint8_t* base = pixmap_.bits();
  const std::size_t stride = std::size_t(W) * 4;

  // A strip is drawn over transparent and replaces the canvas pixels under it.
  auto draw_strip = [&](std::int64_t left, std::int64_t right) {
    const int sw = int(right - left), sh = int(mid_end - mid_begin);
    if (sw <= 0 || sh <= 0) return;
    QImage strip(sw, sh, QImage::Format_RGBA8888_Premultiplied);
    if (strip.isNull()) return;
    strip.fill(0);
    draw_pixmap_full(strip, image, paint, full.moved(-float(left), -float(mid_begin)), nullptr);
    for (int row = 0; row < sh; ++row) {
      std::memcpy(base + std::size_t(mid_begin + row) * stride + std::size_t(left) * 4, strip.constScanLine(row),
                  std::size_t(sw) * 4);
    }
  };
  render::run_scoped(4, [&](std::size_t part) {
    switch (part) {
      case 0:
        if (mid_begin > 0) draw_pixmap_bands(base, std::uint32_t(W), std::uint32_t(mid_begin), 0, image, paint, full, nullptr);
        break;
      case 1:
        if (mid_end < H) {
          draw_pixmap_bands(base + std::size_t(mid_end) * stride, std::uint32_t(W), std::uint32_t(H - mid_end),
                            std::uint32_t(mid_end), image, paint, full, nullptr);
        }
        break;
      case 2:
        if (x0 > 0) draw_strip(0, std::min(W, x0));
        break;
      case 3:
        if (x_end < W) draw_strip(x_end, W);
        break;
    }
  });
}

void RasterCanvas::draw_image_shadow(const QImage& image, const Transform& local, SamplingQuality quality) {
  if (image.isNull()) return;
  draw_shadow(device_box(local, QRectF(0, 0, image.width(), image.height())), 0, [&](RasterCanvas& offscreen) {
    offscreen.draw_image_transformed(image, local, quality, 1);
  });
  draw_image_transformed(image, local, quality, global_alpha);
}

void RasterCanvas::draw_image_transformed(const QImage& image, const Transform& local, SamplingQuality quality,
                                          float opacity) {
  if (!(opacity > 0) || image.isNull()) return;
  draw_pixmap_full(pixmap_, image, Paint{opacity, BlendMode::SourceOver, quality}, transform_.concat(local),
                   clip_.get());
}

void RasterCanvas::draw_pixmap_rect(const QImage& image, BlendMode blend, float x, float y, float w, float h) {
  if (!(w > 0) || !(h > 0) || image.isNull()) return;
  draw_pixmap_full(pixmap_, image, Paint{global_alpha, blend, SamplingQuality::Bilinear},
                   transform_.concat(image_transform(image, x, y, w, h)), clip_.get());
}

}  // namespace marvokel::canvas
