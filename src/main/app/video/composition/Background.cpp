#include "app/video/composition/Background.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <numbers>

#include "app/editor/export/BackdropImages.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"
#include "app/theme/color/Color.h"
#include "common/json/RecordFields.h"
#include "common/json/RecordReaders.h"

namespace marvokel::composition {
namespace {

using json::Json;

struct CachedWallpaper {
  std::string id;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const QImage> picture;
};

// Shared by every compositor: export and preview may render at once.
struct WallpaperCache {
  std::mutex lock;
  std::list<CachedWallpaper> entries;  // most recently used first
  std::size_t total_bytes = 0;
  std::size_t renders = 0;
};

WallpaperCache& wallpaper_cache() {
  static WallpaperCache cache;
  return cache;
}

std::size_t byte_size(const QImage& image) { return std::size_t(image.sizeInBytes()); }

std::uint32_t render_side(double v) { return std::uint32_t(std::clamp(std::ceil(v), 1.0, 65535.0)); }

std::shared_ptr<const QImage> builtin_picture(const wallpaper_svg::BuiltinWallpaper& wallpaper, std::uint32_t w,
                                              std::uint32_t h) {
  WallpaperCache& cache = wallpaper_cache();
  std::lock_guard guard(cache.lock);
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->id == wallpaper.id && it->width == w && it->height == h) {
      cache.entries.splice(cache.entries.begin(), cache.entries, it);
      return cache.entries.front().picture;
    }
  }
  auto rendered = wallpaper_svg::render_cached(wallpaper.id, wallpaper.svg, w, h);
  if (!rendered) return nullptr;
  ++cache.renders;
  auto picture = std::make_shared<const QImage>(std::move(*rendered));
  const std::size_t size = byte_size(*picture);
  while (!cache.entries.empty() &&
         (cache.entries.size() >= 2 || cache.total_bytes + size > kWallpaperCacheBudget)) {
    cache.total_bytes -= byte_size(*cache.entries.back().picture);
    cache.entries.pop_back();
  }
  cache.entries.push_front({std::string(wallpaper.id), w, h, picture});
  cache.total_bytes += size;
  return picture;
}

void fill_linear_gradient(canvas::RasterCanvas& canvas, const WallpaperGradient& gradient, double w, double h) {
  const double theta =
      std::isfinite(gradient.angle) ? (gradient.angle - 90) * std::numbers::pi / 180 : -std::numbers::pi / 2;
  const double d = std::sqrt(w * w + h * h) / 2;
  const QPointF start(w / 2 - std::cos(theta) * d, h / 2 - std::sin(theta) * d);
  const QPointF end(w / 2 + std::cos(theta) * d, h / 2 + std::sin(theta) * d);
  if (!std::isfinite(start.x()) || !std::isfinite(start.y()) || !std::isfinite(end.x()) || !std::isfinite(end.y()))
    return;
  QLinearGradient paint(start, end);
  paint.setSpread(QGradient::PadSpread);
  const std::size_t n = gradient.colors.size();
  for (std::size_t i = 0; i < n; ++i) {
    const canvas::ColorF c = color::parse_or(gradient.colors[i], canvas::ColorF{0, 0, 0, 0});
    double position = double(i) / double(n - 1);
    position = std::isfinite(position) && position > 0 ? std::min(position, 1.0) : 0.0;
    const auto [r, g, b, a] = c.to_rgba8();
    paint.setColorAt(position, QColor(r, g, b, a));
  }
  QPainterPath area;
  area.addRect(QRectF(0, 0, w, h));
  canvas.fill_path_brush(area, QBrush(paint), canvas::BlendMode::SourceOver);
}

}  // namespace

std::optional<AspectPair> read_width_height(const model::VideoWallpaperSettings& wallpaper) {
  if (!wallpaper.aspect_ratio || !wallpaper.aspect_ratio->is_object()) return std::nullopt;
  const Json& value = *wallpaper.aspect_ratio;
  const auto w = value.find("width");
  const auto h = value.find("height");
  if (w == value.end() || h == value.end() || !w->is_number() || !h->is_number()) return std::nullopt;
  const double aw = w->get<double>(), ah = h->get<double>();
  // Both zero means "no aspect ratio"; one zero (or a negative or non-finite
  // ratio) would give a canvas side that cannot be allocated: no aspect either.
  const double ratio = aw / ah;
  if (!std::isfinite(ratio) || !(ratio > 0)) return std::nullopt;
  return AspectPair{aw, ah};
}

CanvasLayout layout_canvas(std::optional<AspectPair> aspect, double content_width, double content_height,
                           double padding) {
  CanvasLayout layout{content_width + 2 * padding, content_height + 2 * padding, padding, padding};
  if (aspect && (aspect->first != 0 || aspect->second != 0)) {
    const double r = aspect->first / aspect->second;
    if (r > layout.canvas_width / layout.canvas_height) {
      layout.canvas_width = std::round(r * layout.canvas_height);
    } else {
      layout.canvas_height = std::round(layout.canvas_width / r);
    }
    layout.content_x = std::round((layout.canvas_width - content_width) / 2);
    layout.content_y = std::round((layout.canvas_height - content_height) / 2);
  }
  return layout;
}

std::optional<ShadowParams> shadow_from_strength(double s) {
  if (s == 0) return std::nullopt;
  const double alpha = std::min(s / 300, 0.5);
  ShadowParams shadow;
  shadow.color = canvas::ColorF{0, 0, 0, std::isfinite(alpha) && alpha > 0 ? float(alpha) : 0.0f};
  shadow.blur = float(std::round(0.25 * s));
  shadow.offset_x = 0;
  shadow.offset_y = float(std::round(0.25 * s * 0.3));
  return shadow;
}

std::optional<WallpaperGradient> parse_wallpaper_gradient(const std::optional<json::Json>& value) {
  if (!value || !(value->is_object() || value->is_array())) return std::nullopt;
  static constexpr std::array<std::string_view, 4> kKeys{"id", "name", "colors", "angle"};
  auto f = json::RecordFields::read(*value, "struct WallpaperGradient", kKeys);
  if (!f) return std::nullopt;
  WallpaperGradient g;
  auto read_colors = [](const Json& v) {
    return json::read_list<std::string>(v, [](const Json& e) -> std::expected<std::string, std::string> {
      if (!e.is_string()) return std::unexpected(json::invalid_type(e, "a string"));
      return e.get<std::string>();
    });
  };
  if (!json::first_error({json::read_text((*f)[0], g.id), json::read_text((*f)[1], g.name),
                          json::read_nested((*f)[2], g.colors, read_colors), json::read_number((*f)[3], g.angle)}))
    return std::nullopt;
  return g;
}

bool wallpaper_is_available(const WallpaperGradient& gradient) {
  return gradient.colors.size() >= 2 || window::is_builtin_wallpaper(gradient.id);
}

void draw_wallpaper(canvas::RasterCanvas& canvas, const WallpaperGradient& gradient, double w, double h) {
  if (!(w > 0) || !(h > 0)) return;
  if (const auto wallpaper = wallpaper_svg::find_builtin(gradient.id)) {
    constexpr double kAspect = 4.0 / 3.0;
    const bool taller = w / h < kAspect;
    const std::uint32_t rw = render_side(taller ? kAspect * h : w);
    const std::uint32_t rh = render_side(taller ? h : w / kAspect);
    if (const auto picture = builtin_picture(*wallpaper, rw, rh)) {
      draw_image_cover(canvas, *picture, canvas::SamplingQuality::Bicubic, w, h);
      return;
    }
  }
  if (gradient.colors.size() >= 2) fill_linear_gradient(canvas, gradient, w, h);
}

void draw_image_cover(canvas::RasterCanvas& canvas, const QImage& picture, canvas::SamplingQuality quality,
                      double w, double h) {
  if (!(w > 0) || !(h > 0) || picture.width() <= 0 || picture.height() <= 0) return;
  const double a = double(picture.width()) / picture.height();
  const double dw = a > w / h ? a * h : w;
  const double dh = a > w / h ? h : w / a;
  canvas.draw_image_with_quality(picture, quality, std::nullopt, float((w - dw) / 2), float((h - dh) / 2), float(dw),
                                 float(dh));
}

WallpaperCacheStats wallpaper_cache_stats() {
  WallpaperCache& cache = wallpaper_cache();
  std::lock_guard guard(cache.lock);
  return {cache.entries.size(), cache.total_bytes, cache.renders};
}

}  // namespace marvokel::composition
