#pragma once

#include <cstdint>
#include <optional>

#include <QSize>

namespace marvokel::video_editor {

// Resolution levels for interactive frames: 0..2 scale the target size,
// 3 is full size.
inline constexpr unsigned kFullPreviewQuality = 3;
inline constexpr int kMinPreviewSide = 320;
// Interactive frames without a measured viewport.
inline constexpr QSize kInteractiveFallbackSize{1920, 1080};
// Consecutive fast frames before the level rises again.
inline constexpr std::uint16_t kFastFramesToRaise = 30;

double preview_quality_factor(unsigned quality);

// The size a frame request asks for: interactive requests always carry one,
// others the viewport size when it is known.
std::optional<QSize> frame_target_size(std::optional<QSize> viewport, bool interactive, unsigned quality);

struct QualityStep {
  unsigned quality = kFullPreviewQuality;
  std::uint16_t fast_frames = 0;
};

// The level after an interactive frame that took `render_seconds` at
// `frame_rate`: a frame over 3/4 of the budget lowers it, 30 frames under
// 0.65 raise it.
QualityStep adapt_preview_quality(QualityStep current, double render_seconds, double frame_rate);

// The frame rate kept by the window: 60 unless positive and finite.
double usable_frame_rate(std::optional<double> loaded);

}  // namespace marvokel::video_editor
