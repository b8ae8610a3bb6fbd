#include "app/video/composition/ScreenFrame.h"

#include <algorithm>
#include <cmath>

#include "app/render/Shapes.h"

namespace marvokel::composition {
namespace {

const canvas::ColorF kBody = canvas::ColorF::from_rgba8(0x1A, 0x1A, 0x1A, 255);
const canvas::ColorF kEdge = canvas::ColorF::from_rgba8(0x2A, 0x2A, 0x2A, 255);
const canvas::ColorF kOpaqueBlack{0, 0, 0, 1};

std::optional<QPainterPath> rounded(double x, double y, double w, double h, double r) {
  return render::rounded_rect_path(float(x), float(y), float(w), float(h), float(r));
}

}  // namespace

DeviceFrameGeometry device_frame_geometry(double w, double h) {
  const double r = w / h;
  bool wide;
  if (r <= 0.55) {
    wide = false;
  } else if (r >= 0.6) {
    wide = true;
  } else {
    wide = w >= 1400;
  }
  const double bezel_factor = wide ? 0.008 : 0.01;
  const double radius_factor = wide ? 0.025 : 0.055;
  const double longest = std::isnan(h) ? w : std::max(w, h);
  const double bezel = std::round(longest * bezel_factor);
  DeviceFrameGeometry g;
  g.outer_width = w + 2 * bezel;
  g.outer_height = h + 2 * bezel;
  g.bezel_x = g.bezel_y = bezel;
  g.screen_width = w;
  g.screen_height = h;
  g.screen_radius = std::round(std::max(g.outer_width, g.outer_height) * radius_factor);
  g.wide = wide;
  return g;
}

void draw_screen(canvas::RasterCanvas& canvas, const QImage& screen, double x, double y, double width,
                 double height, const std::optional<ShadowParams>& shadow, double radius,
                 canvas::ShadowCache* shadow_cache) {
  std::optional<QPainterPath> path;
  if (radius > 0 || shadow) path = rounded(x, y, width, height, std::max(radius, 0.0));
  canvas.save();
  if (shadow && path) {
    canvas.shadow = *shadow;
    canvas.fill_path_cached(*path, canvas::ColorF{0, 0, 0, 0}, canvas::BlendMode::SourceOver, shadow_cache);
    canvas.shadow.reset();
  }
  if (radius > 0 && path) canvas.clip_path(*path, canvas::FillRule::NonZero);
  canvas.draw_image(screen, float(x), float(y), float(width), float(height));
  canvas.restore();
}

void draw_screen_in_device(canvas::RasterCanvas& canvas, const QImage& screen, double width, double height, double x,
                           double y, double screen_radius) {
  canvas.save();
  if (const auto path = rounded(x, y, width, height, screen_radius)) {
    canvas.clip_path(*path, canvas::FillRule::NonZero);
  }
  canvas.draw_image(screen, float(x), float(y), float(width), float(height));
  canvas.restore();
}

void fill_device_button(canvas::RasterCanvas& canvas, double x, double y, double width, double height) {
  if (const auto path = rounded(x, y, width, height, width / 2)) canvas.fill_path(*path, kEdge);
}

void draw_device_frame(canvas::RasterCanvas& canvas, const DeviceFrameGeometry& g,
                       const std::optional<ShadowParams>& shadow, double x, double y) {
  const double W = g.outer_width, H = g.outer_height, L = std::max(W, H);
  const double a = g.wide ? 0.004 : 0.006;
  const double m = std::round(a * W);
  const double half = m / 2;
  const double R = std::round((g.wide ? 0.035 : 0.065) * L);
  const double Rs = std::round((g.wide ? 0.025 : 0.055) * L);

  // Built at the target's resolution so the edges stay crisp when scaled.
  const double sigma = canvas.transform_scale();
  const double width = std::max(1.0, std::ceil(W + a * W));
  const double height = std::max(1.0, H);
  const double px_w = std::max(1.0, std::ceil(width * sigma)), px_h = std::max(1.0, std::ceil(height * sigma));
  if (!(px_w < 65536) || !(px_h < 65536)) return;
  auto frame = canvas::RasterCanvas::create(std::uint32_t(px_w), std::uint32_t(px_h));
  if (!frame) return;
  frame->scale(float(px_w / width), float(px_h / height));
  frame->translate(float(half), 0);

  if (const auto body = rounded(0, 0, W, H, R)) {
    frame->fill_path(*body, kBody);
    canvas::Stroke edge;
    edge.width = 2;
    edge.miter_limit = 4;
    frame->stroke_path(*body, kEdge, edge);
  }
  fill_device_button(*frame, W - half, R + 0.15 * H, m, 0.1 * H);
  fill_device_button(*frame, -half, R + 0.1 * H, m, 0.03 * H);
  fill_device_button(*frame, -half, R + 0.15 * H, m, 0.06 * H);
  fill_device_button(*frame, -half, R + 0.22 * H, m, 0.06 * H);
  if (const auto opening = rounded(g.bezel_x, g.bezel_y, g.screen_width, g.screen_height, Rs)) {
    frame->fill_path_with_blend(*opening, kOpaqueBlack, canvas::BlendMode::DestinationOut);
  }
  if (!g.wide) {
    const double pw = std::round(0.25 * W), ph = std::round(0.03 * L);
    const double ix = std::round((W - pw) / 2), iy = std::round(0.02 * L) + std::round(0.01 * L);
    if (const auto island = rounded(ix, iy, pw, ph, ph / 2)) frame->fill_path(*island, kOpaqueBlack);
  }

  const QImage picture = std::move(*frame).into_pixmap();
  canvas.save();
  canvas.shadow = shadow;
  canvas.draw_image(picture, float(x - half), float(y), float(width), float(height));
  canvas.restore();
}

}  // namespace marvokel::composition
