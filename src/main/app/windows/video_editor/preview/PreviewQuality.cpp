#include "app/windows/video_editor/preview/PreviewQuality.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvokel::video_editor {
namespace {

int raise_small(int side) { return side < kMinPreviewSide + 1 ? kMinPreviewSide : side; }

}  // namespace

double preview_quality_factor(unsigned quality) {
  switch (quality) {
    case 0: return 0.55;
    case 1: return 0.70;
    case 2: return 0.85;
    default: return 1.0;
  }
}

std::optional<QSize> frame_target_size(std::optional<QSize> viewport, bool interactive, unsigned quality) {
  std::optional<QSize> base;
  if (viewport && viewport->width() > 0 && viewport->height() > 0) {
    base = QSize(raise_small(viewport->width()), raise_small(viewport->height()));
  }
  if (!interactive) return base;
  QSize size = base.value_or(kInteractiveFallbackSize);
  if (quality < kFullPreviewQuality) {
    const double factor = preview_quality_factor(quality);
    auto scale = [&](int side) {
      const int scaled = raise_small(static_cast<int>(std::round(side * factor)));
      return std::min(scaled, side);
    };
    size = QSize(scale(size.width()), scale(size.height()));
  }
  return size;
}

QualityStep adapt_preview_quality(QualityStep current, double render_seconds, double frame_rate) {
  const double budget = 1.0 / frame_rate;
  const double elapsed = std::max(render_seconds, 0.0);
  if (current.quality > 0 && elapsed > 0.75 * budget) {
    return {current.quality - 1, 0};
  }
  if (elapsed >= 0.65 * budget) return {current.quality, 0};
  QualityStep next = current;
  if (next.fast_frames < std::numeric_limits<std::uint16_t>::max()) ++next.fast_frames;
  if (next.fast_frames >= kFastFramesToRaise && next.quality + 1 < 4) {
    ++next.quality;
    next.fast_frames = 0;
  }
  return next;
}

double usable_frame_rate(std::optional<double> loaded) {
  if (loaded && std::isfinite(*loaded) && *loaded > 0) return *loaded;
  return 60;
}

}  // namespace marvokel::video_editor
