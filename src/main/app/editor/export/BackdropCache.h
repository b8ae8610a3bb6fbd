#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/config/WallpaperConfig.h"
#include "app/editor/export/ImageSources.h"
#include "app/editor/export/PixmapLru.h"

namespace marvokel::window {

// What a rendered backdrop depends on.
struct BackdropCacheKey {
  std::optional<config::GradientOption> gradient;
  std::optional<ImageCacheKey> image;
  double background_blur = 0;
  double noise = 0;
  std::uint32_t width = 0, height = 0;
  bool operator==(const BackdropCacheKey&) const = default;
};

// Rendered backdrops; an entry over 24 MiB is never stored.
PixmapLru<BackdropCacheKey>& backdrop_cache();

}  // namespace marvokel::window
