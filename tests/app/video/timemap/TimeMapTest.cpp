#include "app/video/timemap/TimeMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace marvokel::video_export {
namespace {

model::Segment clip(double start, double end, std::optional<double> speed = std::nullopt) {
  model::Segment s;
  s.id = "c";
  s.original_start = start;
  s.original_end = end;
  s.trim_min_start = 0;
  s.trim_max_end = end;
  s.speed = speed;
  return s;
}

TEST(TimeMap, EntriesFollowClipOrderAndSpeeds) {
  const std::vector<model::Segment> clips{clip(0, 4), clip(6, 10, 2.0), clip(1, 2, 0.5)};
  const TimeMap map = build_time_map(clips);
  const TimeMap expected{{0, 4, 0, 1}, {6, 10, 4, 2}, {1, 2, 6, 0.5}};
  EXPECT_EQ(map, expected);
}

TEST(TimeMap, OutputTimesMapIntoTheRightClip) {
  const TimeMap map = build_time_map(std::vector<model::Segment>{clip(0, 4), clip(6, 10, 2.0), clip(1, 2, 0.5)});
  struct Case {
    double output;
    std::optional<double> source;
  };
  const Case cases[] = {
      {0, 0},    {3.5, 3.5},  {4, 6},     {5, 8},  {5.999, 9.998},
      {6, 1},    // the third clip starts where the second ends (exclusive end)
      {7, 1.5},  {7.999, 1.9995},
      {8, std::nullopt},  // past the last clip
      {-0.001, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = output_to_source_time(map, c.output);
    ASSERT_EQ(got.has_value(), c.source.has_value()) << "output " << c.output;
    if (c.source) {
      EXPECT_NEAR(*got, *c.source, 1e-9) << "output " << c.output;
    }
  }
}

TEST(TimeMap, EmptyClipListMapsNothing) {
  const TimeMap map = build_time_map(std::vector<model::Segment>{});
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(output_to_source_time(map, 0).has_value());
}

TEST(TimeMap, ZeroSpeedAdvancesByTheFloorButIsLookedUpAtSpeedOne) {
  const TimeMap map = build_time_map(std::vector<model::Segment>{clip(2, 3, 0.0), clip(10, 11)});
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].speed, 0);
  EXPECT_DOUBLE_EQ(map[1].output_start, 100);  // 1 s / 0.01
  EXPECT_DOUBLE_EQ(*output_to_source_time(map, 0.5), 2.5);
  // At speed 1 the first clip ends after one second: the gap up to 100 maps nowhere.
  EXPECT_FALSE(output_to_source_time(map, 50).has_value());
  EXPECT_DOUBLE_EQ(*output_to_source_time(map, 100.25), 10.25);
}

TEST(TimeMap, FirstEntryWinsWhereEntriesOverlap) {
  // A negative-speed clip moves the output position back, so the next clip
  // overlaps the earlier one on the output timeline.
  const TimeMap map{{0, 10, 0, 1}, {20, 30, 5, 1}};
  EXPECT_DOUBLE_EQ(*output_to_source_time(map, 6), 6);
  EXPECT_DOUBLE_EQ(*output_to_source_time(map, 12), 27);
}

TEST(TimeMap, SourceTimesFindTheirPlaceOnTheTimeline) {
  // 0..4 at normal speed, then 8..12 at double speed: 4..6 on the timeline.
  const TimeMap map = build_time_map(std::vector<model::Segment>{clip(0, 4), clip(8, 12, 2.0)});
  struct Case {
    double source;
    std::optional<double> output;
  };
  for (const Case c : {Case{0, 0.0}, Case{3.5, 3.5}, Case{4, std::nullopt}, Case{6, std::nullopt},
                       Case{8, 4.0}, Case{11, 5.5}, Case{12, std::nullopt}}) {
    EXPECT_EQ(source_to_output_time(map, c.source), c.output) << c.source;
    // And back where the time is on the timeline.
    if (c.output) {
      EXPECT_DOUBLE_EQ(*output_to_source_time(map, *c.output), c.source);
    }
  }
}

TEST(TimeMap, NanTimeHasNoAnswer) {
  const TimeMap map{{0, 10, 0, 1}};
  EXPECT_FALSE(output_to_source_time(map, std::nan("")).has_value());
}

}  // namespace
}  // namespace marvokel::video_export
