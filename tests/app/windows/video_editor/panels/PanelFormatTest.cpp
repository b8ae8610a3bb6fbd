#include "app/windows/video_editor/panels/PanelFormat.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/capture/MinutesSeconds.h"

namespace marvokel::panels {
namespace {

TEST(PanelFormat, PercentRoundsHalfAwayFromZeroAndSaturates) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1.0, "100%"},  {0.004, "0%"},  {0.005, "1%"},         {0.75, "75%"},
      {-0.005, "-1%"}, {std::nan(""), "0%"}, {1e12, "2147483647%"}, {-1e12, "-2147483648%"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_percent(c.x), c.text) << c.x;
}

TEST(PanelFormat, ProgressPercentMultipliesInThirtyTwoBits) {
  EXPECT_EQ(format_progress_percent(0.005f), "1%");
  EXPECT_EQ(format_progress_percent(0.004f), "0%");
  EXPECT_EQ(format_progress_percent(0.996f), "100%");
  EXPECT_EQ(format_progress_percent(std::nanf("")), "0%");
}

TEST(PanelFormat, SpeedLabelBoundariesBelongToTheFasterLabel) {
  const struct {
    double seconds;
    std::string_view label;
  } cases[] = {
      {0.3, "Very Fast"}, {0.31, "Fast"}, {0.6, "Fast"},      {1.0, "Medium"},
      {1.5, "Slow"},      {1.51, "Very Slow"}, {std::nan(""), "Very Slow"}, {-1, "Very Fast"},
  };
  for (const auto& c : cases) EXPECT_EQ(speed_label(c.seconds), c.label) << c.seconds;
}

TEST(PanelFormat, ElementIdAppendsTheItemSuffix) {
  EXPECT_EQ(element_id("camera-visible"), "camera-visible");
  EXPECT_EQ(element_id("music-volume", "m1"), "music-volume-m1");
}

TEST(PanelFormat, SliderValuesSnapToTheirStep) {
  EXPECT_DOUBLE_EQ(snap_slider_value("zoom-level", 1.37), 1.25);
  EXPECT_NEAR(snap_slider_value("music-volume", 0.333), 0.33, 1e-12);
  EXPECT_DOUBLE_EQ(snap_slider_value("cursor-size", 7.5), 10);  // half away from zero
  EXPECT_DOUBLE_EQ(snap_slider_value("not-a-slider", 0.123), 0.123);
}

TEST(PanelFormat, MinutesAndTwoDigitSeconds) {
  EXPECT_EQ(capture::format_minutes_seconds(5), "0:05");
  EXPECT_EQ(capture::format_minutes_seconds(75), "1:15");
  EXPECT_EQ(capture::format_minutes_seconds(600), "10:00");
  EXPECT_EQ(capture::format_minutes_seconds(727), "12:07");
}

}  // namespace
}  // namespace marvokel::panels
