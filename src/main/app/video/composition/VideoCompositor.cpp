#include "app/video/composition/VideoCompositor.h"

#include <QPainterPath>
#include <algorithm>
#include <bit>
#include <climits>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app/render/Shapes.h"
#include "app/video/composition/Background.h"
#include "app/video/composition/Drawings.h"
#include "app/video/composition/ScreenFrame.h"
#include "app/video/composition/camera/CameraBubble.h"
#include "app/video/composition/cursor/CursorOverlay.h"
#include "app/video/composition/overlays/KeyboardOverlay.h"
#include "app/video/composition/overlays/SubtitleOverlay.h"

namespace marvokel::composition {

namespace {

constexpr double kMinScale = 1.1920929e-7;  // 2^-23

std::uint32_t output_side(double v) {
  const double r = std::round(v);
  if (!(r >= 1)) return 1;  // NaN included
  if (r >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return std::uint32_t(r);
}

// Where the screen sits and how it is dressed for this frame.
struct ScreenPlacement {
  CanvasLayout layout;
  double radius = 0;
  std::optional<ShadowParams> shadow;
  std::optional<DeviceFrameGeometry> device;
};

ScreenPlacement place_screen(const CompositorInput& input) {
  const model::VideoWallpaperSettings& wp = input.state.wallpaper;
  ScreenPlacement p;
  if (!wp.enabled) {
    p.layout = layout_canvas(std::nullopt, input.source_width, input.source_height, 0);
    return p;
  }
  double cw = input.source_width, ch = input.source_height;
  if (wp.device_frame) {
    p.device = device_frame_geometry(input.source_width, input.source_height);
    cw = p.device->outer_width;
    ch = p.device->outer_height;
  }
  p.layout = layout_canvas(read_width_height(wp), cw, ch, wp.padding);
  p.radius = wp.corners;
  p.shadow = shadow_from_strength(wp.shadow);
  return p;
}

std::expected<canvas::RasterCanvas, std::string> new_canvas(std::uint32_t width, std::uint32_t height) {
  auto canvas = canvas::RasterCanvas::create(width, height);
  if (!canvas) return std::unexpected(fmt::format("a {}x{} canvas could not be allocated", width, height));
  return std::move(*canvas);
}

}  // namespace

std::optional<QImage> picture_of(const decoder::DecodedFrame& frame) {
  static_assert(std::endian::native == std::endian::little, "BGRA bytes are ARGB32 words only on little-endian");
  if (!frame.pixels || frame.width == 0 || frame.height == 0 || frame.width > INT_MAX / 4 || frame.height > INT_MAX)
    return std::nullopt;
  if (frame.pixels->size() / frame.stride() < frame.height) return std::nullopt;
  // The image's clean-up drops this extra reference to the shared buffer.
  auto* keep = new std::shared_ptr<const decoder::PixelBytes>(frame.pixels);
  QImage image(
      frame.pixels->data(), int(frame.width), int(frame.height), qsizetype(frame.stride()),
      QImage::Format_ARGB32_Premultiplied,
      [](void* held) { delete static_cast<std::shared_ptr<const decoder::PixelBytes>*>(held); }, keep);
  if (image.isNull()) {
    delete keep;  // a null image never runs its clean-up
    return std::nullopt;
  }
  return image;
}

VideoCompositor::VideoCompositor(CompositorInput input)
    : input_(std::move(input)),
      time_map_(video_export::build_time_map(input_.state.segments)),
      output_(output_size(input_)) {}

VideoCompositor::~VideoCompositor() = default;
VideoCompositor::VideoCompositor(VideoCompositor&&) noexcept = default;
VideoCompositor& VideoCompositor::operator=(VideoCompositor&&) noexcept = default;

OutputSize VideoCompositor::output_size(const CompositorInput& input) {
  const CanvasLayout layout = place_screen(input).layout;
  return {output_side(layout.canvas_width), output_side(layout.canvas_height)};
}

double VideoCompositor::frame_rate_of(const model::ExportSettings& settings) {
  const std::string& text = settings.frame_rate;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) value = 60;
  return double(std::max<std::uint32_t>(value, 1));
}

void VideoCompositor::replace_input(CompositorInput input) {
  input_ = std::move(input);
  time_map_ = video_export::build_time_map(input_.state.segments);
  output_ = output_size(input_);
}

double VideoCompositor::lead_in_duration() const {
  const model::FirstFrameSettings& first = input_.state.first_frame;
  if (!first.enabled || !first.image_data) return 0;
  return 1 / std::max(input_.frame_rate, 1.0);
}

VideoCompositor::OverScreen VideoCompositor::drawn_over_screen(bool has_camera_video) const {
  const model::VideoEditorState& state = input_.state;
  if (lead_in_duration() > 0 || state.wallpaper.enabled) return OverScreen::more;
  if (output_.width != input_.source_width || output_.height != input_.source_height) return OverScreen::more;
  // A level of exactly 1 never gives a view.
  for (const model::ZoomSegment& segment : state.zoom_segments)
    if (segment.zoom_level != 1) return OverScreen::more;
  if (has_camera_video && state.camera_style.visible && !state.camera_segments.empty()) return OverScreen::more;
  if (input_.subtitle_data && state.subtitle_style.visible && !input_.subtitle_data->segments.empty())
    return OverScreen::more;
  if (input_.keyboard_data && !input_.keyboard_data->events.empty() && state.keyboard_style.visible)
    return OverScreen::more;
  for (const model::DrawingSegment& segment : state.drawing_segments)
    if (!segment.annotations.empty()) return OverScreen::more;
  if (input_.cursor_data && !input_.cursor_data->events.empty() && state.cursor_style.enabled)
    return OverScreen::cursor;
  return OverScreen::nothing;
}

CursorContext VideoCompositor::plain_cursor_context() const {
  return {input_.cursor_data ? &*input_.cursor_data : nullptr,
          &input_.state.cursor_style,
          time_map_,
          input_.source_width,
          input_.source_height,
          0,
          0};
}

bool VideoCompositor::camera_visible_at(double t) const {
  return model::VideoEditorState::camera_segment_at(input_.state, t, lead_in_duration());
}

ZoomView VideoCompositor::zoom_at(double tl) {
  const ZoomInputs inputs{input_.state.zoom_segments, &input_.state.zoom_settings,
                          input_.cursor_data ? &*input_.cursor_data : nullptr, time_map_, input_.source_width,
                          input_.source_height};
  return zoom_view_at(inputs, focus_cache_, follow_paths_, tl);
}

std::expected<QImage, std::string> VideoCompositor::render_frame_at(const FrameSources& sources, double t) {
  auto canvas = new_canvas(output_.width, output_.height);
  if (!canvas) return std::unexpected(canvas.error());
  compose_layers(*canvas, sources, t);
  return std::move(*canvas).into_pixmap();
}

std::expected<QImage, std::string> VideoCompositor::compose_frame(const FrameSources& sources, std::uint32_t width,
                                                                  std::uint32_t height, double t) {
  const std::uint32_t W = output_.width, H = output_.height;
  if (width == W && height == H) return render_frame_at(sources, t);

  auto low = new_canvas(width, height);
  if (!low) return std::unexpected(low.error());
  const double sx = double(width) / W, sy = double(height) / H;
  low->shadow_scale = float(std::max((sx + sy) / 2, kMinScale));
  low->scale(float(sx), float(sy));
  compose_layers(*low, sources, t);
  if (width == 0 || height == 0) return std::move(*low).into_pixmap();

  std::optional<PixelBox> camera_box;
  const double tl = t - lead_in_duration();
  if (sources.camera && camera_visible_at(t)) {
    const ZoomView zoom = zoom_at(tl);
    const CameraRect r = camera_rect(input_.state.camera_style, 0, W, H, zoom.level);
    const auto shadow = shadow_from_strength(input_.state.camera_style.shadow);
    const double b = std::max(shadow ? double(shadow->blur) : 0.0, 0.0);
    camera_box = PixelBox{std::max<std::int64_t>(std::int64_t(std::floor(r.x - b)) - 1, 0),
                          std::max<std::int64_t>(std::int64_t(std::floor(r.y - b)) - 1, 0),
                          std::min<std::int64_t>(std::int64_t(std::ceil(r.x + r.width + b)) + 1, W),
                          std::min<std::int64_t>(std::int64_t(std::ceil(r.y + r.height + b)) + 1, H)};
  }

  const double rx = sx, ry = sy;
  for (const PatchRegion& region : redaction_patch_regions(input_.state, W, H, width, height, t, camera_box)) {
    const PixelBox& o = region.box;
    auto full = new_canvas(std::uint32_t(o.x1 - o.x0), std::uint32_t(o.y1 - o.y0));
    if (!full) return std::unexpected(full.error());
    full->translate(-float(o.x0), -float(o.y0));
    compose_layers(*full, sources, t);
    const QImage full_pixels = std::move(*full).into_pixmap();
    for (const PixelBox& target : region.targets) {
      auto patch = new_canvas(std::uint32_t(target.x1 - target.x0), std::uint32_t(target.y1 - target.y0));
      if (!patch) return std::unexpected(patch.error());
      patch->translate(-float(target.x0), -float(target.y0));
      patch->draw_pixmap_rect(full_pixels, canvas::BlendMode::SourceOver, float(o.x0 * rx), float(o.y0 * ry),
                              float((o.x1 - o.x0) * rx), float((o.y1 - o.y0) * ry));
      const QImage patch_pixels = std::move(*patch).into_pixmap();
      // Device pixels: the low render's scale does not apply to the paste,
      // and the patch replaces what the reduced render drew there.
      low->save();
      low->set_transform(canvas::Transform::identity());
      low->draw_pixmap_rect(patch_pixels, canvas::BlendMode::Source, float(target.x0), float(target.y0),
                            float(patch_pixels.width()), float(patch_pixels.height()));
      low->restore();
    }
  }
  return std::move(*low).into_pixmap();
}

void VideoCompositor::compose_layers(canvas::RasterCanvas& canvas, const FrameSources& sources, double t) {
  const model::VideoEditorState& state = input_.state;
  const double W = output_.width, H = output_.height;
  const double lead_in = lead_in_duration();
  const double tl = t - lead_in;

  // The first-frame still: black, the picture, the drawings; nothing else.
  if (lead_in > 0 && t < lead_in) {
    QPainterPath whole;
    whole.addRect(QRectF(0, 0, W, H));
    canvas.fill_path(whole, canvas::ColorF{0, 0, 0, 1});
    if (const auto& still = input_.first_frame_image; still && still->width() > 0 && still->height() > 0) {
      if (state.first_frame.fit == "stretch") {
        canvas.draw_image(*still, 0, 0, float(W), float(H));
      } else {
        const double a = double(still->width()) / still->height();
        const double dw = a > W / H ? H * a : W;
        const double dh = a > W / H ? H : W / a;
        canvas.draw_image(*still, float((W - dw) / 2), float((H - dh) / 2), float(dw), float(dh));
      }
    }
    draw_drawings(canvas, state, output_.width, output_.height, t);
    return;
  }

  // Background.
  const ScreenPlacement placement = place_screen(input_);
  const CanvasLayout& layout = placement.layout;
  canvas.clear();
  if (state.wallpaper.enabled) {
    const auto gradient = parse_wallpaper_gradient(state.wallpaper.gradient);
    if (gradient && wallpaper_is_available(*gradient)) {
      draw_wallpaper(canvas, *gradient, layout.canvas_width, layout.canvas_height);
    } else if (input_.background_image) {
      draw_image_cover(canvas, *input_.background_image, canvas::SamplingQuality::Bicubic, layout.canvas_width,
                       layout.canvas_height);
    }
  }

  // Zoom, then the screen under it. Source point p lands at
  // content origin + z × p + (tx, ty).
  const ZoomView zoom = zoom_at(tl);
  const double z = zoom.level;
  const double sw = input_.source_width, sh = input_.source_height;
  const auto& device = placement.device;
  // A device frame under zoom shifts the translation by the zoomed bezel.
  const double tx = device ? zoom.tx + (z - 1) * device->bezel_x : zoom.tx;
  const double ty = device ? zoom.ty + (z - 1) * device->bezel_y : zoom.ty;
  const auto apply_zoom = [&] {
    canvas.translate(float(layout.content_x), float(layout.content_y));
    canvas.scale(float(z), float(z));
    canvas.translate(float(tx / z), float(ty / z));
  };
  if (sources.screen) {
    const QImage& screen = *sources.screen;
    const float base_shadow_scale = canvas.shadow_scale;
    canvas.save();
    if (z != 1) {
      apply_zoom();
      // The shadow grows with the zoomed screen.
      canvas.shadow_scale = base_shadow_scale * float(z);
    }
    const double origin_x = z != 1 ? 0 : layout.content_x, origin_y = z != 1 ? 0 : layout.content_y;
    if (device) {
      draw_screen_in_device(canvas, screen, sw, sh, origin_x + device->bezel_x, origin_y + device->bezel_y,
                            device->screen_radius);
      draw_device_frame(canvas, *device, placement.shadow, origin_x, origin_y);
    } else {
      draw_screen(canvas, screen, origin_x, origin_y, sw, sh, placement.shadow, placement.radius,
                  &screen_shadow_cache_);
    }
    canvas.shadow_scale = base_shadow_scale;
    canvas.restore();
  }

  // Cursor, in the screen's own transform so that it stays on the recorded
  // position (with a device frame: inside the bezel).
  if (input_.cursor_data && !input_.cursor_data->events.empty() && state.cursor_style.enabled) {
    CursorContext context = plain_cursor_context();
    canvas.save();
    if (z != 1) apply_zoom();
    const double origin_x = z != 1 ? 0 : layout.content_x, origin_y = z != 1 ? 0 : layout.content_y;
    context.offset_x = origin_x + (device ? device->bezel_x : 0);
    context.offset_y = origin_y + (device ? device->bezel_y : 0);
    if (!device && placement.radius > 0) {
      if (const auto clip = render::rounded_rect_path(float(origin_x), float(origin_y), float(sw), float(sh),
                                                      float(placement.radius))) {
        canvas.clip_path(*clip, canvas::FillRule::NonZero);
      }
    }
    draw_cursor(canvas, context, tl);
    canvas.restore();
  }

  // Camera bubble, shrunk while zoomed and faded under the cursor.
  if (sources.camera && state.camera_style.visible && model::camera_segment_index_at(state.camera_segments, tl)) {
    const CameraRect rect = camera_rect(state.camera_style, 0, W, H, z);
    const CameraZoomView view{zoom.computed, zoom.offsets.x, zoom.offsets.y, z};
    const double opacity = camera_opacity(input_.cursor_data, time_map_, tl, rect, view, W, H);
    if (opacity > 0) {
      draw_camera_bubble(canvas, *sources.camera, rect, state.camera_style, opacity, &camera_shadow_cache_);
    }
  }

  // Subtitles, then the keyboard pills (which keep clear of bottom subtitles).
  const subtitles::SubtitleData* subtitle_data = input_.subtitle_data ? &*input_.subtitle_data : nullptr;
  if (subtitle_data && state.subtitle_style.visible && !subtitle_data->segments.empty()) {
    canvas.save();
    draw_subtitles(canvas, *subtitle_data, state.subtitle_style, time_map_, tl, W, H);
    canvas.restore();
  }
  if (input_.keyboard_data && !input_.keyboard_data->events.empty() && state.keyboard_style.visible) {
    canvas.save();
    draw_keyboard_overlay(canvas, *input_.keyboard_data, state.keyboard_style,
                          subtitle_zone_top(subtitle_data, state.subtitle_style, H), time_map_, tl, W, H);
    canvas.restore();
  }

  draw_drawings(canvas, state, output_.width, output_.height, t);
}

}  // namespace marvokel::composition
