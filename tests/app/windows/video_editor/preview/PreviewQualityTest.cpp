// Frame target sizes and the adaptive resolution of interactive frames.
#include <gtest/gtest.h>

#include "app/windows/video_editor/preview/PreviewQuality.h"

namespace marvokel::video_editor {
namespace {

TEST(PreviewQuality, TargetSizes) {
  EXPECT_EQ(frame_target_size(QSize(300, 200), false, 3), QSize(320, 320));
  EXPECT_EQ(frame_target_size(std::nullopt, false, 0), std::nullopt);
  EXPECT_EQ(frame_target_size(std::nullopt, true, 3), QSize(1920, 1080));
  EXPECT_EQ(frame_target_size(std::nullopt, true, 0), QSize(1056, 594));
  EXPECT_EQ(frame_target_size(QSize(1000, 600), true, 1), QSize(700, 420));
  // Scaled sides are raised to 320 but never above the unscaled side.
  EXPECT_EQ(frame_target_size(QSize(400, 330), true, 0), QSize(320, 320));
  // Non-interactive frames are never scaled down by the level.
  EXPECT_EQ(frame_target_size(QSize(1000, 600), false, 0), QSize(1000, 600));
}

TEST(PreviewQuality, SlowFramesDropOneLevelEach) {
  QualityStep step{3, 12};
  for (unsigned expected : {2u, 1u, 0u, 0u}) {
    step = adapt_preview_quality(step, 0.014, 60);
    EXPECT_EQ(step.quality, expected);
    EXPECT_EQ(step.fast_frames, 0);
  }
}

TEST(PreviewQuality, ThirtyFastFramesRaiseOneLevel) {
  QualityStep step{0, 0};
  for (int i = 0; i < 29; ++i) step = adapt_preview_quality(step, 0.009, 60);
  EXPECT_EQ(step.quality, 0u);
  EXPECT_EQ(step.fast_frames, 29);
  step = adapt_preview_quality(step, 0.009, 60);
  EXPECT_EQ(step.quality, 1u);
  EXPECT_EQ(step.fast_frames, 0);
  // A middling frame (between 0.65 and 0.75 of the budget) resets the count only.
  step = adapt_preview_quality({2, 10}, 0.0115, 60);
  EXPECT_EQ(step.quality, 2u);
  EXPECT_EQ(step.fast_frames, 0);
  // At full size fast frames never raise past level 3.
  step = {3, 29};
  step = adapt_preview_quality(step, 0.001, 60);
  EXPECT_EQ(step.quality, 3u);
}

TEST(PreviewQuality, FrameRateFallsBackTo60) {
  EXPECT_DOUBLE_EQ(usable_frame_rate(std::nullopt), 60);
  EXPECT_DOUBLE_EQ(usable_frame_rate(0.0), 60);
  EXPECT_DOUBLE_EQ(usable_frame_rate(-3.0), 60);
  EXPECT_DOUBLE_EQ(usable_frame_rate(30.0), 30);
}

}  // namespace
}  // namespace marvokel::video_editor
