#include "app/editor/export/ImageSources.h"

#include <sys/stat.h>

#include <atomic>

#include "app/editor/export/BackdropCache.h"
#include "app/editor/export/PixelConversions.h"
#include "app/render/images/ImageCodec.h"
#include "common/crypto/Digest.h"

namespace marvokel::window {

namespace {

PixmapLru<ImageCacheKey>& image_cache() {
  static PixmapLru<ImageCacheKey> cache(/*store_oversized=*/true);
  return cache;
}

std::atomic<std::uint64_t> decode_count{0};

}  // namespace

std::optional<ImageCacheKey> image_cache_key(std::string_view source) {
  if (images::is_data_url(source)) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    return DataUrlKey{crypto::sha256({bytes, source.size()}), source.size()};
  }
  const std::string path(source);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileKey{path, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                 std::uint64_t(st.st_size)};
}

SharedPixmap load_cached_pixmap(std::string_view source) {
  auto key = image_cache_key(source);
  if (!key) return nullptr;
  if (auto hit = image_cache().find(*key)) return hit;
  decode_count.fetch_add(1, std::memory_order_relaxed);
  auto decoded = images::decode_data_url_upright(source);
  if (!decoded) return nullptr;
  auto converted = image_to_pixmap(*decoded);
  if (!converted) return nullptr;
  auto pixmap = std::make_shared<const QImage>(std::move(converted->pixmap));
  image_cache().insert(*key, pixmap);
  return pixmap;
}

std::optional<QImage> cached_pixmap_copy(std::string_view source) {
  auto pixmap = load_cached_pixmap(source);
  if (!pixmap) return std::nullopt;
  QImage copy = pixmap->copy();
  if (copy.isNull()) return std::nullopt;
  return copy;
}

std::uint64_t image_source_decode_count() { return decode_count.load(std::memory_order_relaxed); }

void clear_pixmap_caches() {
  image_cache().clear();
  backdrop_cache().clear();
}

}  // namespace marvokel::window
