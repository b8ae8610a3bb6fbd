#include "app/render/BackdropShapes.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/render/Blur.h"
#include "app/render/Shapes.h"
#include "app/theme/color/Color.h"

namespace marvokel::canvas {
namespace {

constexpr double kMaxSide = 16384;

double frac(double v) { return v - std::floor(v); }

}  // namespace

bool draw_shadowed_shape(RasterCanvas& canvas, float x, float y, float w, float h, const CanvasShadow& shadow,
                         const ColorF& fill, float radius) {
  const auto body = render::rounded_rect_path(x, y, w, h, radius);
  if (!body) return false;

  const double e = 3.0 * blur::box_radius(shadow.blur * 0.5f);
  const double k = std::ceil(std::max(std::fabs(shadow.offset_x), std::fabs(shadow.offset_y)));
  const double c = std::ceil(std::max(0.0, std::min({double(radius), w / 2.0, h / 2.0})));
  const double slice = e + k + c + 4;

  const double full_w = 2 * (e + k) + std::ceil(w + frac(x)) + 8;
  const double full_h = 2 * (e + k) + std::ceil(h + frac(y)) + 8;
  const bool fits = std::ceil(w + 2 * (e + 2)) <= kMaxSide && std::ceil(h + 2 * (e + 2)) <= kMaxSide;

  const double reduced_w = std::min(double(w), frac(w) + 2 * slice + 1);
  const double reduced_h = std::min(double(h), frac(h) + 2 * slice + 1);
  const double small_w = 2 * (e + k) + std::ceil(frac(x) + reduced_w) + 8;
  const double small_h = 2 * (e + k) + std::ceil(frac(y) + reduced_h) + 8;

  if (!canvas.transform().is_identity() || canvas.shadow_scale != 1.0f ||
      (fits && small_w * small_h * 2 >= full_w * full_h)) {
    canvas.save();
    canvas.shadow = shadow;
    canvas.fill_path(*body, fill);
    canvas.restore();
    return true;
  }

  // Draw the shadow of a reduced shape that keeps the corners and a little of
  // every side, then stretch its middle rows and columns to the full size.
  if (!(small_w < INT_MAX) || !(small_h < INT_MAX) || !(full_w < INT_MAX) || !(full_h < INT_MAX)) return false;
  auto small = RasterCanvas::create(std::uint32_t(small_w), std::uint32_t(small_h));
  if (!small) return false;
  const double o = e + k + 4;
  const auto reduced = render::rounded_rect_path(float(frac(x) + o), float(frac(y) + o), float(reduced_w),
                                                 float(reduced_h), radius);
  if (!reduced) return false;
  small->shadow = shadow;
  small->fill_path(*reduced, ColorF{0, 0, 0, 0});
  const QImage& shadow_image = small->pixmap();

  const int sw = int(small_w), sh = int(small_h);
  const int fw = int(full_w), fh = int(full_h);
  const int a = std::min(sw / 2, int(e + k + slice + 4));
  const int b = std::min(sh / 2, int(e + k + slice + 4));
  const int src_x[4] = {0, a, sw - a, sw};
  const int src_y[4] = {0, b, sh - b, sh};
  const int dst_x[4] = {0, a, fw - a, fw};
  const int dst_y[4] = {0, b, fh - b, fh};
  const double left = std::floor(x) - o, top = std::floor(y) - o;

  struct Cell {
    QImage image;
    QRectF target;
  };
  std::vector<Cell> cells;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const int cw = src_x[col + 1] - src_x[col], ch = src_y[row + 1] - src_y[row];
      const int tw = dst_x[col + 1] - dst_x[col], th = dst_y[row + 1] - dst_y[row];
      if (cw <= 0 || ch <= 0 || tw <= 0 || th <= 0) continue;
      QImage cell = shadow_image.copy(src_x[col], src_y[row], cw, ch);
      if (cell.isNull()) return false;
      cells.push_back({std::move(cell), QRectF(left + dst_x[col], top + dst_y[row], tw, th)});
    }
  }

  canvas.save();
  canvas.shadow.reset();
  for (const Cell& cell : cells) {
    canvas.draw_image(cell.image, float(cell.target.x()), float(cell.target.y()), float(cell.target.width()),
                      float(cell.target.height()));
  }
  canvas.fill_path(*body, fill);
  canvas.restore();
  return true;
}

std::optional<std::vector<CornerPatch>> draw_image_rounded(const QImage& destination,
                                                           std::optional<PatchBorder> border, float x, float y,
                                                           float w, float h, float bar, float radius) {
  const auto shape = render::rounded_rect_path(x, y, w, bar + h, radius);
  if (!shape || destination.isNull()) return std::nullopt;
  const double bw = border ? double(border->width) : 0.0;

  const double x0 = std::max(0.0, std::floor(x - bw / 2));
  const double y0 = std::max(0.0, std::floor(y - bw / 2));
  const double x1 = std::min(std::ceil(x + w + bw / 2), double(destination.width()));
  const double y1 = std::min(std::ceil(y + bar + h + bw / 2), double(destination.height()));
  if (!(x1 >= x0) || !(y1 >= y0)) return std::nullopt;
  const int rx0 = int(x0), ry0 = int(y0), rw = int(x1 - x0), rh = int(y1 - y0);
  const int c = int(std::max(1.0, std::ceil(bw + radius + 2)));
  const int T = std::min(rh, c), B = std::min(rh - T, c);
  const int L = std::min(rw, c), R = std::min(rw - L, c);

  struct Rect {
    int x, y, w, h;
  };
  std::vector<Rect> rects;
  if (!border) {
    rects = {{rx0, ry0, L, T}, {rx0 + rw - R, ry0, R, T}, {rx0, ry0 + rh - B, L, B}, {rx0 + rw - R, ry0 + rh - B, R, B}};
  } else {
    rects = {{rx0, ry0, rw, T},
             {rx0, ry0 + rh - B, rw, B},
             {rx0, ry0 + T, L, rh - T - B},
             {rx0 + rw - R, ry0 + T, R, rh - T - B}};
  }
  if (rw <= 0 || rh <= 0) return std::vector<CornerPatch>{};

  // Coverage over the region only: the same as over the whole destination,
  // moved by whole pixels.
  const Transform to_region = Transform::translation(float(-x0), float(-y0));
  const auto shape_mask = path_mask(QSize(rw, rh), *shape, FillRule::NonZero, to_region);
  if (!shape_mask) return std::nullopt;
  std::optional<QImage> border_coverage;
  std::array<std::uint8_t, 4> border8{};
  if (border) {
    auto ring = RasterCanvas::create(std::uint32_t(rw), std::uint32_t(rh));
    if (!ring) return std::nullopt;
    ring->set_transform(to_region);
    Stroke stroke;
    stroke.width = border->width;
    stroke.miter_limit = 4;
    ring->stroke_path(*shape, ColorF{1, 1, 1, 1}, stroke);
    border_coverage = std::move(*ring).into_pixmap();
    border8 = border->color.to_rgba8();
  }

  const double image_left = x, image_right = double(x) + w;
  const double image_top = double(y) + bar, image_bottom = double(y) + bar + h;
  std::vector<CornerPatch> patches;
  for (const Rect& r : rects) {
    if (r.w <= 0 || r.h <= 0) continue;
    QImage patch(r.w, r.h, QImage::Format_RGBA8888_Premultiplied);
    if (patch.isNull()) return std::nullopt;
    for (int py = 0; py < r.h; ++py) {
      const int Y = r.y + py;
      const std::uint8_t* dst = destination.constScanLine(Y);
      const std::uint8_t* cover = shape_mask->constScanLine(Y - ry0);
      const std::uint8_t* ring = border_coverage ? border_coverage->constScanLine(Y - ry0) : nullptr;
      std::uint8_t* out = patch.scanLine(py);
      const bool row_in_image = Y + 1 > image_top && Y < image_bottom;
      for (int px = 0; px < r.w; ++px) {
        const int X = r.x + px;
        const std::uint8_t* P = dst + std::ptrdiff_t(X) * 4;
        if (P[3] != 255) return std::nullopt;
        const bool in_image = row_in_image && X + 1 > image_left && X < image_right;
        const unsigned outside = in_image ? 255u - cover[X - rx0] : 255u;
        const unsigned bc = ring ? ring[(X - rx0) * 4 + 3] : 0u;
        const unsigned keep = ((255 - bc) * outside + 127) / 255;
        const unsigned alpha = std::min(255u, bc + keep);
        for (int ch = 0; ch < 3; ++ch) {
          out[px * 4 + ch] = std::uint8_t(std::min(alpha, (border8[ch] * bc + 127 + P[ch] * keep) / 255));
        }
        out[px * 4 + 3] = std::uint8_t(alpha);
      }
    }
    patches.push_back({std::move(patch), std::uint32_t(r.x), std::uint32_t(r.y)});
  }
  return patches;
}

void stroke_path_color(RasterCanvas& canvas, const QPainterPath& path, std::string_view color, float width) {
  canvas.save();
  Stroke stroke;
  stroke.width = width;
  stroke.miter_limit = 4;
  canvas.stroke_path(path, color::parse_or(color, ColorF{0, 0, 0, 0}), stroke);
  canvas.restore();
}

}  // namespace marvokel::canvas
