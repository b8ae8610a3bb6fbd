#include "app/render/WindowFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/render/BackdropShapes.h"
#include "app/render/Shapes.h"
#include "app/theme/color/Color.h"

namespace marvokel::window_frame {
namespace {

using canvas::ColorF;
using canvas::RasterCanvas;

const ColorF kTransparent{0, 0, 0, 0};
const ColorF kWhite{1, 1, 1, 1};

QPainterPath line_path(float x0, float y0, float x1, float y1) {
  QPainterPath path;
  path.moveTo(x0, y0);
  path.lineTo(x1, y1);
  return path;
}

QPainterPath rect_path(float x, float y, float w, float h) {
  QPainterPath path;
  path.moveTo(x, y);
  path.lineTo(x + w, y);
  path.lineTo(x + w, y + h);
  path.lineTo(x, y + h);
  path.closeSubpath();
  return path;
}

canvas::Stroke glyph_stroke(float width) {
  canvas::Stroke stroke;
  stroke.width = width;
  stroke.miter_limit = 4;
  return stroke;
}

// The maximise square drawn at 4 × 4 samples a pixel under an identity
// transform, so its thin outline stays crisp and even; false when that
// cannot be done and the square is to be stroked directly.
bool stroke_square_supersampled(RasterCanvas& canvas, const QPainterPath& square, const ColorF& color,
                                const canvas::Stroke& stroke) {
  const QRectF bounds = square.controlPointRect();
  const double reach = stroke.width / 2.0 + 1;
  const double left = std::max(0.0, std::floor(bounds.left() - reach));
  const double top = std::max(0.0, std::floor(bounds.top() - reach));
  const double right = std::min(double(canvas.width()), std::ceil(bounds.right() + reach));
  const double bottom = std::min(double(canvas.height()), std::ceil(bounds.bottom() + reach));
  constexpr double kLimit = double(1 << 30);
  if (!(left < kLimit && top < kLimit && right < kLimit && bottom < kLimit)) return false;
  if (!(right > left) || !(bottom > top)) return true;  // off the canvas: nothing to draw
  const int w = int(right - left), h = int(bottom - top);
  if (w > INT_MAX / 4 || h > INT_MAX / 4) return false;

  auto big = RasterCanvas::create(std::uint32_t(w) * 4, std::uint32_t(h) * 4);
  if (!big || int(big->width()) != w * 4 || int(big->height()) != h * 4) return false;
  big->scale(4, 4);
  big->translate(float(-left), float(-top));
  big->stroke_path(square, color, stroke);
  const QImage& samples = big->pixmap();

  QImage small(w, h, QImage::Format_RGBA8888_Premultiplied);
  if (small.isNull()) return false;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = small.scanLine(y);
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < 4; ++dy) {
          const std::uint8_t* row = samples.constScanLine(y * 4 + dy) + std::ptrdiff_t(x) * 16 + c;
          sum += row[0] + row[4] + row[8] + row[12];
        }
        out[x * 4 + c] = std::uint8_t((sum + 8) >> 4);
      }
    }
  }
  canvas.draw_image(small, float(left), float(top), float(w), float(h));
  return true;
}

void draw_windows_buttons(RasterCanvas& canvas, const FrameThemeColors& colors, float right, float cy,
                          float scale) {
  const float b = 34 * scale, g = 4 * scale;
  const ColorF color = color::parse_or(colors.text, kTransparent);
  const canvas::Stroke stroke = glyph_stroke(scale);

  canvas.stroke_path(line_path(right - 2.5f * b - g, cy + 0.75f * g, right - 2.5f * b + g, cy + 0.75f * g), color,
                     stroke);

  const QPainterPath square = rect_path(right - 1.5f * b - g, cy - g, 2 * g, 2 * g);
  if (!canvas.transform().is_identity() || !stroke_square_supersampled(canvas, square, color, stroke)) {
    canvas.stroke_path(square, color, stroke);
  }

  const float cx = right - 0.5f * b;
  canvas.stroke_path(line_path(cx - g, cy - g, cx + g, cy + g), color, stroke);
  canvas.stroke_path(line_path(cx + g, cy - g, cx - g, cy + g), color, stroke);
}

void draw_traffic_lights(RasterCanvas& canvas, float x, float cy, float outer_width, float scale) {
  const float fit = outer_width / 66;
  const float s = std::isnan(fit) ? scale : std::min(scale, fit);
  for (int i = 0; i < 3; ++i) {
    if (const auto circle = render::circle_path(x + 13 * s + float(i) * 20 * s, cy, 6 * s)) {
      canvas.fill_path(*circle, color::parse_or(kTrafficLights[i], kTransparent));
    }
  }
}

}  // namespace

std::optional<FrameThemeColors> theme_colors(std::string_view id) {
  if (id == "macos-light") return FrameThemeColors{"#E8E8E8", "#D1D1D1", "#FFFFFF", "#A8A8A8", "#262626"};
  if (id == "macos-dark") return FrameThemeColors{"#3A3A3C", "#2A2A2C", "#1C1C1E", "#606064", "#F5F5F5"};
  if (id == "windows-light") return FrameThemeColors{"#F3F3F3", "#D6D6D6", "#FFFFFF", "#8A8A8A", "#1A1A1A"};
  if (id == "windows-dark") return FrameThemeColors{"#202020", "#3A3A3A", "#121212", "#707070", "#FFFFFF"};
  return std::nullopt;
}

bool is_windows_theme(std::string_view id) { return id == "windows-light" || id == "windows-dark"; }

float corner_radius(std::string_view id) { return is_windows_theme(id) ? 8 : 10; }

void draw_window_frame(RasterCanvas& canvas, std::string_view theme, const std::optional<canvas::CanvasShadow>& shadow,
                       std::optional<std::string_view> inset_color, float x, float y, float w, float h, float scale,
                       float inset, const QImage* image, bool outline) {
  const auto colors = theme_colors(theme);
  if (!colors) return;
  const float bar = kBarHeight * scale;
  const float radius = corner_radius(theme) * scale;
  const float outer_w = w + 2 * inset;
  const float outer_h = h + bar + 2 * inset;
  const auto body = render::rounded_rect_path(x, y, outer_w, outer_h, radius);
  if (!body) return;

  canvas.save();
  if (shadow) {
    const ColorF fill = color::parse_or(colors->content, kWhite);
    if (!canvas::draw_shadowed_shape(canvas, x, y, outer_w, outer_h, *shadow, fill, radius)) {
      canvas.shadow = shadow;
      canvas.fill_path(*body, fill);
    }
    canvas.shadow.reset();
  }
  canvas.clip_path(*body, canvas::FillRule::NonZero);

  canvas.fill_path(rect_path(x, y, outer_w, bar), color::parse_or(colors->title_bar, kTransparent));
  canvas.stroke_path(line_path(x, y + bar, x + outer_w, y + bar), color::parse_or(colors->border, kTransparent),
                     glyph_stroke(0.5f * scale));

  const float cy = y + bar / 2;
  if (is_windows_theme(theme)) {
    draw_windows_buttons(canvas, *colors, x + outer_w, cy, scale);
  } else {
    draw_traffic_lights(canvas, x, cy, outer_w, scale);
  }

  if (inset > 0 && inset_color) {
    canvas.fill_path(rect_path(x, y + bar, outer_w, outer_h - bar), color::parse_or(*inset_color, kTransparent));
  }
  if (image && !image->isNull()) canvas.draw_image(*image, x + inset, y + bar + inset, w, h);
  canvas.restore();

  if (outline) canvas::stroke_path_color(canvas, *body, colors->secondary, scale);
}

void draw_window_frame_default(RasterCanvas& canvas, std::string_view theme,
                               const std::optional<canvas::CanvasShadow>& shadow,
                               std::optional<std::string_view> inset_color, float x, float y, float w, float h,
                               float scale, float inset, const QImage* image) {
  draw_window_frame(canvas, theme, shadow, inset_color, x, y, w, h, scale, inset, image, true);
}

}  // namespace marvokel::window_frame
