// A long video in the live editor window: the timeline zooms out, with the
// zoom-out button, the slider and Fit, until the whole video is in view, at
// every window width; a jump of the playhead brings the view to it.
#include <QScrollBar>

#include <fmt/format.h>

#include "ExportWindowFixture.h"
#include "app/windows/video_editor/WindowPlacement.h"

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
  ASSERT_NEAR(window->document().edited_duration(), seconds, 1.0);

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

// Where the timeline shows things, in window coordinates: its visible lanes,
// the video clip and the playhead.
struct VisibleTimeline {
  int left = 0, right = 0;  // the visible part of the lanes
  int clip_left = 0, clip_right = 0;
  int playhead = 0;
  int scroll_range = 0;
};

VisibleTimeline visible_timeline(VideoEditorWindow& window) {
  settle();
  VisibleTimeline view;
  QWidget* tracks = find(&window, "timeline-tracks-scroll");
  QWidget* clip = clip_item(window, 0);
  auto* scrollbar = find<QScrollBar>(&window, "timeline-tracks-scrollbar");
  EXPECT_TRUE(tracks && clip && scrollbar);
  if (!tracks || !clip || !scrollbar) return view;
  view.left = tracks->mapTo(&window, QPoint(0, 0)).x();
  view.right = tracks->mapTo(&window, QPoint(tracks->width(), 0)).x();
  view.clip_left = clip->mapTo(&window, QPoint(0, 0)).x();
  view.clip_right = clip->mapTo(&window, QPoint(clip->width(), 0)).x();
  view.playhead = timeline_point(window, &window, "video", window.playback().playhead()).x();
  view.scroll_range = scrollbar->maximum();
  return view;
}

::testing::AssertionResult playhead_in_view(VideoEditorWindow& window, const char* after) {
  const VisibleTimeline view = visible_timeline(window);
  if (view.playhead >= view.left && view.playhead <= view.right) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after " << after << " the playhead at " << window.playback().playhead() << " s is at x "
                                       << view.playhead << ", the timeline shows " << view.left << " to " << view.right
                                       << " (scrolled " << window.timeline_scroll_offset() << " px at "
                                       << window.pixels_per_second() << " px/s)";
}

// Two hours at the window's default size and at other widths: with the
// playhead at the end (where the view had scrolled past the content), the
// zoom-out button until it gives no more shows the whole clip; then Home,
// End and seeks, zoomed in, keep the playhead in view.
TEST_F(ExportWindowTest, TwoHoursFitAtEveryWidthAndTheViewFollowsThePlayhead) {
  const fs::path movie = tree / "two-hours.mp4";
  ASSERT_TRUE(test::make_movie(movie, "testsrc2=s=320x240:r=1:d=7200",
                               "-c:v libx264 -preset ultrafast -g 600 -pix_fmt yuv420p"));
  open(movie);
  ASSERT_NEAR(window->document().edited_duration(), 7200, 1.0);
  QWidget* zoom_out = shown("timeline-zoom-out");
  ASSERT_NE(zoom_out, nullptr);

  for (const int width : {kDefaultEditorSize.width(), 900, 1600, 1900}) {
    SCOPED_TRACE(fmt::format("window {} px wide", width));
    window->resize(width, kDefaultEditorSize.height());
    settle();
    ASSERT_EQ(window->width(), width);
    press_times("timeline-zoom-in", 3);
    QTest::keyClick(window, Qt::Key_End);
    for (int i = 0; i < 60 && zoom_out->isEnabled(); ++i) click(zoom_out);
    EXPECT_FALSE(zoom_out->isEnabled());
    const VisibleTimeline widest = visible_timeline(*window);
    EXPECT_GE(widest.clip_left, widest.left) << "at " << window->pixels_per_second() << " px/s";
    EXPECT_LE(widest.clip_right, widest.right) << "at " << window->pixels_per_second() << " px/s";
    // Nearly all of the width: the whole video, not a part of it.
    EXPECT_GT(widest.clip_right - widest.clip_left, (widest.right - widest.left) * 9 / 10);
    EXPECT_EQ(widest.scroll_range, 0);
    EXPECT_TRUE(playhead_in_view(*window, "End at the widest zoom"));
    screenshot(fmt::format("two-hours-widest-{}", width));
  }

  window->resize(kDefaultEditorSize);
  press_times("timeline-zoom-in", 20);
  ASSERT_GT(visible_timeline(*window).scroll_range, 0);
  QTest::keyClick(window, Qt::Key_End);
  EXPECT_TRUE(playhead_in_view(*window, "End"));
  QTest::keyClick(window, Qt::Key_Home);
  EXPECT_TRUE(playhead_in_view(*window, "Home"));
  EXPECT_DOUBLE_EQ(window->timeline_scroll_offset(), 0);
  for (const double t : {5400.0, 1800.0, 7000.0, 60.0}) {
    window->playback().seek(t);
    EXPECT_TRUE(playhead_in_view(*window, fmt::format("a seek to {} s", t).c_str()));
  }
  QTest::keyClick(window, Qt::Key_Home);
  screenshot("two-hours-home-zoomed-in");
}

}  // namespace
}  // namespace marvokel::video_editor::window_test
