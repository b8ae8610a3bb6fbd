#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

namespace marvokel::ui_image {

// An image handed to the screen: straight-alpha BGRA pixels (QImage
// Format_ARGB32 on a little-endian machine) with an id from one process-wide
// counter, so caches can tell images apart without comparing pixels. Shared
// and immutable once made.
struct UiImage {
  std::uint64_t id = 0;
  QImage pixels;

  int width() const { return pixels.width(); }
  int height() const { return pixels.height(); }
};

using SharedUiImage = std::shared_ptr<const UiImage>;

// The next id of the process-wide counter (never 0).
std::uint64_t next_image_id();

// Wraps pixels (converted to Format_ARGB32 when they are in another format)
// with a new id; none for a null image.
SharedUiImage make_ui_image(QImage pixels);

}  // namespace marvokel::ui_image
