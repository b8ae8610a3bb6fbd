#include "app/editor/export/BackdropCache.h"

namespace marvokel::window {

PixmapLru<BackdropCacheKey>& backdrop_cache() {
  static PixmapLru<BackdropCacheKey> cache(/*store_oversized=*/false);
  return cache;
}

}  // namespace marvokel::window
