#include "app/render/ShadowCache.h"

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

}  // namespace marvokel::canvas
