#include "app/render/canvas_shadow.h"

namespace marvokel::canvas {

bool ShadowKey::operator==(const ShadowKey& other) const {
  if (!(offscreen_transform == other.offscreen_transform && color == other.color && sigma == other.sigma &&
        width == other.width && height == other.height && even_odd == other.even_odd)) {
    return false;
  }
  // Element by element and exactly: the painter path's own operator== is fuzzy.
  if (path.elementCount() != other.path.elementCount()) return false;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto a = path.elementAt(i);
    const auto b = other.path.elementAt(i);
    if (a.type != b.type || a.x != b.x || a.y != b.y) return false;
  }
  return path.controlPointRect() == other.path.controlPointRect();
}

const QImage* ShadowCache::find(const ShadowKey& key) const {
  for (const auto& entry : entries_) {
    if (entry.key == key) return &entry.image;
  }
  return nullptr;
}

const QImage& ShadowCache::insert(ShadowKey key, QImage image) {
  ++renders_;
  if (entries_.size() >= kCapacity) entries_.pop_back();
  entries_.push_front(Entry{std::move(key), std::move(image)});
  return entries_.front().image;
}

void tint_alpha(QImage& pixmap, const ColorF& color) {
  const auto [r8, g8, b8, a8] = color.to_rgba8();
  const int width = pixmap.width(), height = pixmap.height();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* px = pixmap.scanLine(y);
    for (int x = 0; x < width; ++x, px += 4) {
      const std::uint32_t a = std::uint32_t(px[3]) * a8 / 255;
      px[0] = std::uint8_t(a * r8 / 255);
      px[1] = std::uint8_t(a * g8 / 255);
      px[2] = std::uint8_t(a * b8 / 255);
      px[3] = std::uint8_t(a);
    }
  }
}

}  // namespace marvokel::canvas
