#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include <QImage>
#include <QRectF>

namespace marvokel::daemon {

// One display's pixels at freeze time, its area in global points and its pixels per point.
struct FrozenFrame {
  QImage image;
  QRectF rect;
  double scale = 1.0;
};

// The frozen display images, cut by cached area screenshots. Any thread; the
// lock covers only the list, never pixel work.
class FrozenFrameStore {
 public:
  // The process's store.
  static FrozenFrameStore& shared();

  void store(FrozenFrame frame);
  void clear();
  // The frozen pixels of `rect` (global points) at the highest scale among
  // the frames it touches; parts outside every frame are transparent.
  // Nothing when no frame lies under it or the size is absurd.
  std::optional<QImage> crop(const QRectF& rect) const;

 private:
  mutable std::mutex mutex_;  // guards frames_
  std::vector<FrozenFrame> frames_;
};

// `image` with each pixel's coverage multiplied by `mask`'s alpha; unchanged
// without a mask or when the sizes differ.
QImage applyFrozenWindowAlpha(const QImage& image, const std::optional<QImage>& mask);

// Largest side of an image any capture makes (the X protocol's coordinate limit).
inline constexpr double kMaxImageSide = 32767;

}  // namespace marvokel::daemon
