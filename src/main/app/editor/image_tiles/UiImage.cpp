#include "app/editor/image_tiles/UiImage.h"

#include <atomic>

namespace marvokel::ui_image {

std::uint64_t next_image_id() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

SharedUiImage make_ui_image(QImage pixels) {
  if (pixels.isNull()) return nullptr;
  if (pixels.format() != QImage::Format_ARGB32) pixels = pixels.convertToFormat(QImage::Format_ARGB32);
  return std::make_shared<const UiImage>(UiImage{next_image_id(), std::move(pixels)});
}

}  // namespace marvokel::ui_image
