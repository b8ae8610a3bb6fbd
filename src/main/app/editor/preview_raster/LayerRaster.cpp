#include "app/editor/preview_raster/LayerRaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace marvokel::preview_raster {

namespace {

std::uint32_t clamp_pixels(double value) {
  if (!(value > 0)) return 0;
  return value >= 4294967295.0 ? 4294967295u : std::uint32_t(value);
}

std::int32_t floor_i32(double v) {
  return std::isfinite(v) ? std::int32_t(std::clamp(std::floor(v), -2147483648.0, 2147483647.0)) : -2147483647 - 1;
}
std::int32_t ceil_i32(double v) {
  return std::isfinite(v) ? std::int32_t(std::clamp(std::ceil(v), -2147483648.0, 2147483647.0)) : -2147483647 - 1;
}

}  // namespace

std::optional<LayerGeometry> layer_geometry(QRectF bounds, double s) {
  const double x0 = bounds.left(), y0 = bounds.top(), x1 = bounds.right(), y1 = bounds.bottom();
  const double w = std::max(x1 - x0, 1.0);
  const double h = std::max(y1 - y0, 1.0);
  if (!std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  const double area = w * h * s * s;
  if (area > kMaxLayerPixels) s *= std::sqrt(kMaxLayerPixels / area);
  s = std::min({s, kMaxLayerSide / w, kMaxLayerSide / h});
  if (!(s > 0)) return std::nullopt;
  LayerGeometry g;
  g.scale = s;
  g.px0 = std::floor(x0 * s);
  g.py0 = std::floor(y0 * s);
  g.pixel_width = std::max<std::uint32_t>(clamp_pixels(std::ceil(x1 * s) - g.px0), 1);
  g.pixel_height = std::max<std::uint32_t>(clamp_pixels(std::ceil(y1 * s) - g.py0), 1);
  g.rect = QRectF(g.px0 / s, g.py0 / s, g.pixel_width / s, g.pixel_height / s);
  return g;
}

void apply_canvas_context(canvas::RasterCanvas& canvas, const LayerGeometry& g, const RasterContext& context) {
  const QRectF area = context.raster_area();
  const auto& t = canvas.transform();
  const double xs[2] = {area.left(), area.right()}, ys[2] = {area.top(), area.bottom()};
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  for (double x : xs) {
    for (double y : ys) {
      const QPointF d = t.map(QPointF(x, y));
      min_x = std::min(min_x, d.x());
      max_x = std::max(max_x, d.x());
      min_y = std::min(min_y, d.y());
      max_y = std::max(max_y, d.y());
    }
  }
  canvas.device_region = canvas::DeviceRegion{floor_i32(min_x), floor_i32(min_y), ceil_i32(max_x), ceil_i32(max_y)};
  const RasterSource& sampled = context.sampling_source();
  canvas.grid_origin = std::array<double, 2>{sampled.offset_x, sampled.offset_y};
  if (context.stroke_frame) {
    canvas.stroke_frame = canvas::StrokeFrame{float(sampled.offset_x * g.scale), float(sampled.offset_y * g.scale),
                                              float(g.px0), float(g.py0)};
  }
}

std::optional<canvas::RasterCanvas> layer_canvas(const LayerGeometry& g, const RasterContext& context) {
  auto canvas = canvas::RasterCanvas::create(g.pixel_width, g.pixel_height);
  if (!canvas) return std::nullopt;
  canvas->translate(float(-g.px0), float(-g.py0));
  canvas->scale(float(g.scale), float(g.scale));
  apply_canvas_context(*canvas, g, context);
  return canvas;
}

ui_image::SharedUiImage to_screen_image(const QImage& pixmap) {
  if (pixmap.isNull()) return nullptr;
  const QImage rgba = pixmap.format() == QImage::Format_RGBA8888_Premultiplied
                          ? pixmap
                          : pixmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  QImage out(rgba.size(), QImage::Format_ARGB32);
  if (out.isNull()) return nullptr;
  for (int y = 0; y < rgba.height(); ++y) {
    const std::uint8_t* in = rgba.constScanLine(y);
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < rgba.width(); ++x, in += 4) {
      const unsigned a = in[3];
      if (a == 0) {
        row[x] = 0;
      } else if (a == 255) {
        row[x] = qRgba(in[0], in[1], in[2], 255);
      } else {
        const auto un = [a](unsigned c) { return std::min((a / 2 + c * 255) / a, 255u); };
        row[x] = qRgba(int(un(in[0])), int(un(in[1])), int(un(in[2])), int(a));
      }
    }
  }
  return ui_image::make_ui_image(std::move(out));
}

QImage to_premultiplied_rgba(const QImage& bgra, QRect window, bool rounding) {
  QImage out(window.size(), QImage::Format_RGBA8888_Premultiplied);
  if (out.isNull()) return out;
  const unsigned bias = rounding ? 127 : 0;
  for (int y = 0; y < window.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(bgra.constScanLine(window.y() + y)) + window.x();
    std::uint8_t* o = out.scanLine(y);
    for (int x = 0; x < window.width(); ++x, o += 4) {
      const QRgb p = in[x];
      const unsigned a = unsigned(qAlpha(p));
      if (a == 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
      } else if (a == 255) {
        o[0] = std::uint8_t(qRed(p)), o[1] = std::uint8_t(qGreen(p)), o[2] = std::uint8_t(qBlue(p)), o[3] = 255;
      } else {
        o[0] = std::uint8_t((unsigned(qRed(p)) * a + bias) / 255);
        o[1] = std::uint8_t((unsigned(qGreen(p)) * a + bias) / 255);
        o[2] = std::uint8_t((unsigned(qBlue(p)) * a + bias) / 255);
        o[3] = std::uint8_t(a);
      }
    }
  }
  return out;
}

namespace {

void draw_one_source(canvas::RasterCanvas& canvas, const RasterSource& source, QRectF r, bool rounding) {
  if (!source.has_pixels()) return;
  const QImage& pixels = source.image->pixels;
  if (pixels.format() != QImage::Format_ARGB32) return;
  if (std::uint64_t(pixels.width()) * std::uint64_t(pixels.height()) <
      std::uint64_t(source.width) * std::uint64_t(source.height)) {
    return;
  }
  const double wx0 = std::max(std::floor(r.left() + source.offset_x) - 1, 0.0);
  const double wy0 = std::max(std::floor(r.top() + source.offset_y) - 1, 0.0);
  const double wx1 = std::min(std::ceil(r.right() + source.offset_x) + 1, double(source.width));
  const double wy1 = std::min(std::ceil(r.bottom() + source.offset_y) + 1, double(source.height));
  if (!(wx1 > wx0) || !(wy1 > wy0)) return;
  const QRect window(int(wx0), int(wy0), int(wx1 - wx0), int(wy1 - wy0));
  const QImage piece = to_premultiplied_rgba(pixels, window, rounding);
  if (piece.isNull()) return;
  canvas.draw_pixmap_rect(piece, canvas::BlendMode::DestinationOver, float(wx0 - source.offset_x),
                          float(wy0 - source.offset_y), float(window.width()), float(window.height()));
}

}  // namespace

void draw_source_beneath(canvas::RasterCanvas& canvas, const RasterContext& context, QRectF r) {
  draw_one_source(canvas, context.source, r, context.rounding);
  if (context.backdrop) draw_one_source(canvas, *context.backdrop, r, context.rounding);
}

void apply_stage_tile_mask(QImage& pixmap, const LayerGeometry& g, const RasterContext& context) {
  if (!context.stage_tiles) return;
  const auto& stage = *context.stage_tiles;
  if (std::ranges::any_of(stage.tiles, [](const auto& t) { return !t.image || t.image->pixels.isNull(); })) return;
  const int w = pixmap.width(), h = pixmap.height();
  std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h));
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const double dx = std::floor((col + 0.5 + g.px0) / g.scale);
      const double dy = std::floor((row + 0.5 + g.py0) / g.scale);
      const double px = dx + double(stage.offset_x), py = dy + double(stage.offset_y);
      std::uint8_t m = 0;
      if (px >= 0 && py >= 0 && px < stage.width && py < stage.height) {
        m = 255;
        for (const auto& tile : stage.tiles) {
          if (px < tile.x || py < tile.y || px >= double(tile.x) + tile.width || py >= double(tile.y) + tile.height) {
            continue;
          }
          const auto tx = std::int64_t(px) - tile.x + tile.overlap_x;
          const auto ty = std::int64_t(py) - tile.y + tile.overlap_y;
          if (tx < 0 || ty < 0 || tx >= tile.image->width() || ty >= tile.image->height()) return;
          m = std::uint8_t(255 - qAlpha(tile.image->pixels.pixel(int(tx), int(ty))));
          break;
        }
      }
      mask[std::size_t(row) * std::size_t(w) + std::size_t(col)] = m;
    }
  }
  for (int row = 0; row < h; ++row) {
    std::uint8_t* p = pixmap.scanLine(row);
    for (int col = 0; col < w; ++col, p += 4) {
      const unsigned m = mask[std::size_t(row) * std::size_t(w) + std::size_t(col)];
      if (m == 255) continue;
      for (int c = 0; c < 4; ++c) p[c] = std::uint8_t((p[c] * m + 127) / 255);
    }
  }
}

}  // namespace marvokel::preview_raster
