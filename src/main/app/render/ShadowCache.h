#pragma once

#include <QImage>
#include <QPainterPath>
#include <cstdint>
#include <deque>

#include "app/render/ColorF.h"
#include "app/render/Transform.h"

namespace marvokel::canvas {

// What a cached shadow image was made from; compared exactly.
struct ShadowKey {
  QPainterPath path;
  Transform offscreen_transform;
  ColorF color;
  float sigma = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool even_odd = false;

  bool operator==(const ShadowKey& other) const;
};

// Caller-owned cache of the two newest shadow images of fill_path_cached, so
// that a shape drawn again under the same transform is blurred only once.
class ShadowCache {
 public:
  static constexpr std::size_t kCapacity = 2;
  // Offscreens above this many pixels are never stored.
  static constexpr std::uint64_t kMaxPixels = 1'048'576;

  // The stored image for the key; a hit does not reorder entries.
  const QImage* find(const ShadowKey& key) const;
  // Puts an entry in front, dropping the oldest when full; returns its image.
  const QImage& insert(ShadowKey key, QImage image);
  std::size_t size() const { return entries_.size(); }
  // Shadow images rendered (not reused) through this cache.
  std::uint64_t renders() const { return renders_; }

 private:
  struct Entry {
    ShadowKey key;
    QImage image;
  };
  std::deque<Entry> entries_;  // newest first
  std::uint64_t renders_ = 0;
};

}  // namespace marvokel::canvas
