#include "app/editor/export/BackdropImages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "app/editor/export/BackdropCache.h"
#include "app/editor/export/ImageSources.h"
#include "app/editor/export/PixelConversions.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"

namespace marvokel::window {

bool is_builtin_wallpaper(std::string_view id) { return wallpaper_svg::find_builtin(id).has_value(); }

namespace {

struct BuiltinRenders {
  std::mutex mutex;
  std::map<std::pair<std::string, std::int64_t>, ui_image::SharedUiImage> rendered;
};

BuiltinRenders& builtin_renders() {
  static BuiltinRenders renders;
  return renders;
}

std::int64_t builtin_height(double scale) {
  const double tall = std::ceil(2 * scale);
  return std::isinf(tall) ? 1 : std::int64_t(std::clamp(std::isnan(tall) ? 1.0 : tall, 1.0, 8192.0));
}

}  // namespace

ui_image::SharedUiImage render_builtin_wallpaper(std::string_view id, double scale) {
  const auto wallpaper = wallpaper_svg::find_builtin(id);
  if (!wallpaper) return nullptr;
  const std::int64_t h = builtin_height(scale);
  const std::int64_t w = std::clamp<std::int64_t>(std::int64_t(std::ceil(double(h) * 800 / 600)), 1, 8192);

  auto& renders = builtin_renders();
  const auto key = std::make_pair(std::string(id), h);
  {
    std::lock_guard lock(renders.mutex);
    if (auto it = renders.rendered.find(key); it != renders.rendered.end()) return it->second;
  }
  ui_image::SharedUiImage image;
  if (auto pixels = wallpaper_svg::render_cached(wallpaper->id, wallpaper->svg, w, h)) {
    image = exporting::render_parallel(pixels->convertToFormat(QImage::Format_RGBA8888_Premultiplied));
  }
  std::lock_guard lock(renders.mutex);
  renders.rendered[key] = image;  // a failure is kept too
  return image;
}

std::optional<ui_image::SharedUiImage> rendered_builtin_wallpaper(std::string_view id, double scale) {
  if (!wallpaper_svg::find_builtin(id)) return ui_image::SharedUiImage{};
  auto& renders = builtin_renders();
  std::lock_guard lock(renders.mutex);
  const auto it = renders.rendered.find(std::make_pair(std::string(id), builtin_height(scale)));
  if (it == renders.rendered.end()) return std::nullopt;
  return it->second;
}

ui_image::SharedUiImage background_display_image(const WallpaperSettings& settings, std::uint32_t width,
                                                 std::uint32_t height) {
  if (!settings.gradient && !settings.background_image) return nullptr;
  if (settings.background_blur <= 0 && settings.noise <= 0) {
    if (settings.background_image && !settings.gradient) {
      auto pixmap = load_cached_pixmap(*settings.background_image);
      return pixmap ? display_image_max_1024(*pixmap) : nullptr;
    }
    if (settings.gradient && (is_builtin_wallpaper(settings.gradient->id) || settings.gradient->colors.size() < 3)) {
      return nullptr;
    }
  }
  std::optional<ImageCacheKey> image;
  if (settings.background_image) image = image_cache_key(*settings.background_image);
  const BackdropCacheKey key{settings.gradient, image, settings.background_blur, settings.noise,
                             std::max(width, 1u), std::max(height, 1u)};
  auto hit = backdrop_cache().find(key);
  return hit ? display_image_max_1024(*hit) : nullptr;
}

}  // namespace marvokel::window
