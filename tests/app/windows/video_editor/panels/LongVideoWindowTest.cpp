// A long video in the live editor window: the timeline zooms out, with the
// zoom-out button, the slider and Fit, until the whole video is in view.
#include <QScrollBar>

#include <fmt/format.h>

#include "ExportWindowFixture.h"

namespace marvokel::video_editor::window_test {
namespace {

class LongVideoTest : public ExportWindowTest, public ::testing::WithParamInterface<int> {};

// The timeline's right end and the video clip's right edge, in the
// timeline's own coordinates, and the scroll range left.
struct TimelineView {
  int visible_right = 0;
  int clip_right = 0;
  int scroll_range = 0;
};

TEST_P(LongVideoTest, TheWidestZoomShowsTheWholeVideo) {
  const int seconds = GetParam();
  const fs::path movie = tree / "long.mp4";
  // One frame a second keeps the fixture quick to make; the editor reads it
  // as any other movie of that length.
  ASSERT_TRUE(test::make_movie(movie, fmt::format("testsrc2=s=320x240:r=1:d={}", seconds),
                               "-c:v libx264 -preset ultrafast -g 600 -pix_fmt yuv420p"));
  open(movie);
  ASSERT_NEAR(window->edited_duration(), seconds, 1.0);

  const auto view_now = [&] {
    settle();
    TimelineView view;
    QWidget* tracks = find(window, "timeline-tracks-scroll");
    QWidget* clip = clip_item(*window, 0);
    auto* scrollbar = find<QScrollBar>(window, "timeline-tracks-scrollbar");
    EXPECT_TRUE(tracks && clip && scrollbar);
    if (!tracks || !clip || !scrollbar) return view;
    view.visible_right = tracks->mapTo(window, QPoint(tracks->width(), 0)).x();
    view.clip_right = clip->mapTo(window, QPoint(clip->width(), 0)).x();
    view.scroll_range = scrollbar->maximum();
    return view;
  };

  // The zoom-out button until it gives no more.
  QWidget* zoom_out = shown("timeline-zoom-out");
  ASSERT_NE(zoom_out, nullptr);
  for (int i = 0; i < 60 && zoom_out->isEnabled(); ++i) click(zoom_out);
  EXPECT_FALSE(zoom_out->isEnabled());
  TimelineView widest = view_now();
  EXPECT_LE(widest.clip_right, widest.visible_right) << "at " << window->pixels_per_second() << " px/s";
  EXPECT_EQ(widest.scroll_range, 0);
  screenshot("long-video-" + std::to_string(seconds) + "-widest");

  // Zoomed in, then the slider dragged to its left end: the same.
  press_times("timeline-zoom-in", 3);
  ASSERT_GT(view_now().scroll_range, 0);
  drag_slider(shown<QSlider>("timeline-zoom"), 0);
  widest = view_now();
  EXPECT_LE(widest.clip_right, widest.visible_right) << "at " << window->pixels_per_second() << " px/s";
  EXPECT_EQ(widest.scroll_range, 0);

  // Zoomed in, then Fit: the video fills the timeline's width.
  press_times("timeline-zoom-in", 3);
  click(shown("timeline-fit"));
  const TimelineView fit = view_now();
  EXPECT_LE(fit.clip_right, fit.visible_right);
  EXPECT_GT(fit.clip_right, fit.visible_right - 40);
  EXPECT_EQ(fit.scroll_range, 0);
}

// Twenty minutes and two hours.
INSTANTIATE_TEST_SUITE_P(Lengths, LongVideoTest, ::testing::Values(1200, 7200),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "s"; });

}  // namespace
}  // namespace marvokel::video_editor::window_test
