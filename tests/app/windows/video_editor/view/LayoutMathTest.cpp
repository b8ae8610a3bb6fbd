// Timeline zoom, fit, scroll and playhead-follow arithmetic, and the resize
// and sidebar-animation values of the editor layout.
#include <gtest/gtest.h>

#include "app/windows/video_editor/view/LayoutMath.h"
#include "app/windows/video_editor/view/TimelineViewMath.h"

namespace marvokel::video_editor {
namespace {

TEST(TimelineViewMath, ZoomClampsAndFits) {
  EXPECT_FLOAT_EQ(clamp_timeline_zoom(450 * kTimelineZoomStep), 500);
  EXPECT_FLOAT_EQ(clamp_timeline_zoom(10 / kTimelineZoomStep), 10);
  EXPECT_FLOAT_EQ(fit_timeline_zoom(800, 0), 100);
  EXPECT_FLOAT_EQ(fit_timeline_zoom(0, 10), 100);
  EXPECT_FLOAT_EQ(fit_timeline_zoom(800, 10), 80);
  EXPECT_FLOAT_EQ(fit_timeline_zoom(8000, 1), 500);
  // A long video fits below the usual widest zoom, its whole length in view.
  for (const double duration : {1000.0, 7200.0, 86400.0 * 2}) {
    const float fit = fit_timeline_zoom(800, duration);
    EXPECT_LE(fit * duration, 800) << duration;
    EXPECT_GT(fit * duration, 799) << duration;
  }
}

TEST(TimelineViewMath, TheWidestZoomShowsTheWholeContent) {
  EXPECT_FLOAT_EQ(widest_timeline_zoom(800, 60), 10);  // a short video keeps the usual widest zoom
  EXPECT_FLOAT_EQ(widest_timeline_zoom(0, 7200), 10);  // no width yet
  EXPECT_FLOAT_EQ(widest_timeline_zoom(800, 0), 10);
  const float two_hours = widest_timeline_zoom(1000, 7200);
  EXPECT_LE(two_hours * 7200.0, 1000.0);
  EXPECT_NEAR(two_hours, 1000.0 / 7200, 1e-6);
  EXPECT_FLOAT_EQ(widest_timeline_zoom(1, 1e12), kSmallestTimelineZoom);
  // Clamping, the zoom-out step and the wheel stop there, not at 10.
  EXPECT_FLOAT_EQ(clamp_timeline_zoom(0.01f, two_hours), two_hours);
  EXPECT_FLOAT_EQ(clamp_timeline_zoom(1, two_hours), 1);
  EXPECT_FLOAT_EQ(zoom_timeline_at(0.2f, 0, 90, 0, two_hours).zoom, two_hours);
}

TEST(TimelineViewMath, WheelZoomKeepsTheTimeUnderThePointer) {
  // 2 s under x = 100 at 100 px/s with offset 100; zooming in 50 % puts
  // the same 2 s at 150 px/s under x = 100 again.
  const ZoomAtResult r = zoom_timeline_at(100, 100, -50, 100);
  EXPECT_FLOAT_EQ(r.zoom, 150);
  EXPECT_DOUBLE_EQ((r.offset + 100) / r.zoom, 2.0);
  // Zooming out past the start never scrolls below 0.
  const ZoomAtResult out = zoom_timeline_at(100, 0, 50, 300);
  EXPECT_FLOAT_EQ(out.zoom, 50);
  EXPECT_DOUBLE_EQ(out.offset, 0);
}

TEST(TimelineViewMath, ScrollStaysInsideTheContent) {
  EXPECT_DOUBLE_EQ(scroll_timeline_offset(0, -30, 1000, 400), 0);
  EXPECT_DOUBLE_EQ(scroll_timeline_offset(500, 300, 1000, 400), 600);
  EXPECT_DOUBLE_EQ(scroll_timeline_offset(100, 50, 300, 400), 0);
}

TEST(TimelineViewMath, AJumpBringsThePlayheadIntoView) {
  EXPECT_EQ(playhead_scroll_offset(5, 100, 0, 0, 2000), std::nullopt);
  EXPECT_EQ(playhead_scroll_offset(5, 100, 0, 800, 2000), std::nullopt);  // x 500 <= 700
  EXPECT_EQ(playhead_scroll_offset(7, 100, 0, 800, 2000), std::nullopt);  // exactly at the margin
  EXPECT_EQ(playhead_scroll_offset(9, 100, 0, 800, 2000), 200.0);
  // Near the end the view stops at the content's end instead of the margin.
  EXPECT_EQ(playhead_scroll_offset(19.9, 100, 0, 800, 2000), 1200.0);
  // All of the content in view: nothing to scroll, even with the playhead
  // within the margin of the end.
  EXPECT_EQ(playhead_scroll_offset(19.9, 40, 0, 800, 800), std::nullopt);
  // Left of the view (Home, a seek back): the view comes back to it.
  EXPECT_EQ(playhead_scroll_offset(0, 100, 1200, 800, 2000), 0.0);
  EXPECT_EQ(playhead_scroll_offset(5, 100, 1200, 800, 2000), 400.0);
  EXPECT_EQ(playhead_scroll_offset(12, 100, 1200, 800, 2000), std::nullopt);  // at the left edge
}

TEST(LayoutMath, ResizeDragsClamp) {
  EXPECT_EQ(dragged_sidebar_width(288, 500, -500), 560);
  EXPECT_EQ(dragged_sidebar_width(288, 500, 1500), 240);
  EXPECT_EQ(dragged_sidebar_width(288, 500, 480), 308);
  EXPECT_EQ(dragged_timeline_height(132, 600, -1000), 300);
  EXPECT_EQ(dragged_timeline_height(132, 600, 2000), 84);
  EXPECT_EQ(initial_timeline_height(std::nullopt), 132);
  EXPECT_EQ(initial_timeline_height(1000.0), 300);
  EXPECT_EQ(initial_timeline_height(20.0), 84);
}

TEST(LayoutMath, SidebarAnimationFrames) {
  EXPECT_EQ(sidebar_frame(300, 0, true, 0).width, 300);
  EXPECT_DOUBLE_EQ(sidebar_frame(300, 0, true, 0).opacity, 1);
  EXPECT_EQ(sidebar_frame(300, 0, false, 1).width, 0);
  EXPECT_EQ(sidebar_frame(300, 2, true, 0.5).width, 150);
  EXPECT_EQ(sidebar_frame(300, 2, false, 0.25).width, 225);
  EXPECT_DOUBLE_EQ(sidebar_frame(300, 2, false, 1).opacity, 0);
}

}  // namespace
}  // namespace marvokel::video_editor
