#include "app/video/composition/cursor/CursorOverlay.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/render/RasterCanvas.h"
#include "app/video/composition/cursor/CursorPicture.h"
#include "app/video/composition/cursor/CursorTrack.h"

namespace marvokel::composition {

namespace {
constexpr double kBlurWindowPerStrength = 0.04 * 0.5;
constexpr double kMinBlurMotion = 1.5;
constexpr int kBlurCopies = 9;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

void draw_cursor_image(canvas::RasterCanvas& canvas, const QImage& picture, double px, double py, double size,
                       double press_scale, double hotspot_x, double hotspot_y, double opacity) {
  canvas.save();
  canvas.global_alpha = static_cast<float>(clamp01(canvas.global_alpha * opacity));
  canvas.translate(static_cast<float>(px), static_cast<float>(py));
  canvas.scale(static_cast<float>(press_scale), static_cast<float>(press_scale));
  canvas.translate(static_cast<float>(-hotspot_x * size), static_cast<float>(-hotspot_y * size));
  canvas.draw_image(picture, 0, 0, static_cast<float>(size), static_cast<float>(size));
  canvas.restore();
}

namespace {

// Where and how the cursor is drawn at one instant, before its picture.
struct CursorPose {
  double px = 0, py = 0;  // the hotspot on the canvas
  double opacity = 1;
  double press = 1;  // press scale
  double size = 0;
  std::string kind;
  // The motion the blur spreads the cursor along; zero without blur.
  double dx = 0, dy = 0;
  bool blurred = false;
};

std::optional<CursorPose> cursor_pose(const CursorContext& context, double tl) {
  if (context.cursor_data == nullptr || context.style == nullptr) return std::nullopt;
  const auto& style = *context.style;
  const auto events = std::span<const recorder::CursorEvent>(context.cursor_data->events);
  const auto u = video_export::output_to_source_time(context.time_map, tl);
  if (!u) return std::nullopt;
  auto state = cursor_state_at(events, *u, style.smoothing);
  if (!state) return std::nullopt;

  CursorPose pose;
  pose.px = state->x * context.source_width + context.offset_x;
  pose.py = state->y * context.source_height + context.offset_y;
  pose.opacity = style.hide_on_idle ? idle_opacity(events, *u, style.hide_on_idle_timeout) : 1.0;
  if (!(pose.opacity > 0)) return std::nullopt;
  pose.press = press_scale(style.show_click_highlight, state->click_progress);
  pose.size = cursor_draw_size(style.size, context.source_height, context.cursor_data->recording_area.height);
  if (!(pose.size > 0)) return std::nullopt;
  pose.kind = std::move(state->kind);
  if (!style.motion_blur) return pose;

  const double h = style.motion_blur_strength * kBlurWindowPerStrength;
  const auto before = cursor_state_at(events, std::max(*u - h, 0.0), style.smoothing);
  const auto after = cursor_state_at(events, *u + h, style.smoothing);
  if (before && after) {
    pose.dx = (after->x - before->x) * context.source_width;
    pose.dy = (after->y - before->y) * context.source_height;
  }
  pose.blurred = std::hypot(pose.dx, pose.dy) >= kMinBlurMotion;
  if (!pose.blurred) pose.dx = pose.dy = 0;
  return pose;
}

}  // namespace

std::optional<CursorBounds> cursor_bounds(const CursorContext& context, double tl) {
  const auto pose = cursor_pose(context, tl);
  if (!pose) return std::nullopt;
  // A picture reaches at most its drawn size from the hotspot (press scale
  // at most 1); the blur spreads copies up to half the motion either way,
  // in a box rounded up by a pixel on each side.
  const double reach_x = pose->size + std::abs(pose->dx) / 2 + 2;
  const double reach_y = pose->size + std::abs(pose->dy) / 2 + 2;
  return CursorBounds{pose->px - reach_x, pose->py - reach_y, pose->px + reach_x, pose->py + reach_y};
}

void draw_cursor(canvas::RasterCanvas& canvas, const CursorContext& context, double tl) {
  const auto pose = cursor_pose(context, tl);
  if (!pose) return;
  const auto& style = *context.style;
  const double px = pose->px, py = pose->py, opacity = pose->opacity, k = pose->press, size = pose->size;

  CursorPicture picture;
  if (style.custom_cursor_image) {
    picture = custom_cursor_picture(*style.custom_cursor_image);
  } else {
    const double raster = std::round(size * canvas.transform_scale());
    const auto n = static_cast<std::uint32_t>(std::clamp(raster, 1.0, double(kMaxCursorRaster)));
    picture = builtin_cursor_picture(pose->kind, style.color, style.border_color, n);
  }
  if (!picture) return;
  const auto& tmpl = cursor_svg_template(pose->kind);

  auto draw_single = [&] {
    draw_cursor_image(canvas, *picture, px, py, size, k, tmpl.hotspot_x, tmpl.hotspot_y, opacity);
  };
  if (!pose->blurred) return draw_single();
  const double dx = pose->dx, dy = pose->dy;

  const double l = k * size;
  const double bw = std::ceil(std::abs(dx) + l) + std::ceil(l);
  const double bh = std::ceil(std::abs(dy) + l) + std::ceil(l);
  const double sigma = canvas.transform_scale();
  const double ow = std::max(std::ceil(bw * sigma), 1.0);
  const double oh = std::max(std::ceil(bh * sigma), 1.0);
  if (!(ow < 65536 && oh < 65536)) return draw_single();
  auto box = canvas::RasterCanvas::create(static_cast<std::uint32_t>(ow), static_cast<std::uint32_t>(oh));
  if (!box) return draw_single();
  box->scale(static_cast<float>(sigma), static_cast<float>(sigma));
  for (int i = 0; i < kBlurCopies; ++i) {
    const double j = (i - 4) * 0.25;
    draw_cursor_image(*box, *picture, bw / 2 + dx * j * 0.5, bh / 2 + dy * j * 0.5, size, k, tmpl.hotspot_x,
                      tmpl.hotspot_y, 1.0 / (i + 1));
  }
  const QImage blurred = std::move(*box).into_pixmap();
  canvas.save();
  canvas.global_alpha = static_cast<float>(clamp01(opacity));
  canvas.draw_image(blurred, static_cast<float>(px - bw / 2), static_cast<float>(py - bh / 2),
                    static_cast<float>(bw), static_cast<float>(bh));
  canvas.restore();
}

}  // namespace marvokel::composition
