// What the timeline draws from a project: rows and items, ruler ticks, item
// places and handle widths, and the pure rules of the timeline gestures.
#include <gtest/gtest.h>

#include "app/windows/video_editor/EditorFixture.h"
#include "app/windows/video_editor/view/TimelineLayout.h"

namespace marvokel::video_editor {
namespace {

using test_support::clip;

model::MusicTrack track(std::string id, std::string group, std::string source, double start, double end) {
  model::MusicTrack t;
  t.id = std::move(id);
  t.group_id = std::move(group);
  t.name = "Song";
  t.source = std::move(source);
  t.start_time = start;
  t.end_time = end;
  return t;
}

std::vector<std::string> names(const std::vector<TimelineLane>& lanes) {
  std::vector<std::string> out;
  for (const auto& lane : lanes) out.push_back(lane.name);
  return out;
}

TEST(TimelineLanes, RowsInOrderWithTheirItems) {
  model::VideoEditorState state;
  state.segments = {clip("a", 0, 4), clip("b", 4, 10, 1.5)};
  model::ZoomSegment zoom;
  zoom.id = "z";
  zoom.start_time = 1;
  zoom.end_time = 2;
  zoom.zoom_level = 1.25;
  state.zoom_segments = {zoom};
  state.camera_segments = {{"c", 0, 1}};
  state.music_tracks = {track("m1", "g", "music", 0, 3), track("sys", "", "system", 0, 10),
                        track("m2", "g", "music", 5, 12)};
  state.music_tracks[1].name = "System";

  LaneInputs inputs;
  inputs.selected_id = "b";
  inputs.audio_enabled = [](std::string_view) { return true; };
  const auto lanes = build_timeline_lanes(state, inputs);
  EXPECT_EQ(names(lanes), (std::vector<std::string>{"video", "zoom", "drawing", "music-g", "music-sys"}));

  const auto& clips = lanes[0].items;
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].label, "4s");
  EXPECT_FALSE(clips[0].selected);
  EXPECT_DOUBLE_EQ(clips[1].start, 4);
  EXPECT_DOUBLE_EQ(clips[1].length, 4);
  EXPECT_EQ(clips[1].badge, "1.5x");
  EXPECT_TRUE(clips[1].selected);
  EXPECT_EQ(lanes[1].items[0].label, "1.3x");
  EXPECT_EQ(lanes[1].items[0].zoom_level, 1.25);
  EXPECT_EQ(lanes[2].empty_hint, std::nullopt);

  // Two pieces of one split track share a row; a track without a group has its own.
  EXPECT_EQ(lanes[3].items.size(), 2u);
  ASSERT_TRUE(lanes[3].music_group);
  EXPECT_TRUE(lanes[3].music_group->removable);
  EXPECT_EQ(lanes[3].items[1].detail, "7s");
  EXPECT_EQ(lanes[4].icon, "volume-2");
  EXPECT_FALSE(lanes[4].music_group->removable);
  // The music reaching past the video lengthens the timeline.
  EXPECT_DOUBLE_EQ(timeline_content_duration(lanes, 8), 12);
}

TEST(TimelineLanes, CameraRowOnlyWithCameraVideoAndOneRowPerDrawing) {
  model::VideoEditorState state;
  state.camera_segments = {{"c", 0, 1}};
  for (const char* id : {"d1", "d2", "d3"}) {
    model::DrawingSegment d;
    d.id = id;
    d.end_time = 1;
    state.drawing_segments.push_back(d);
  }
  LaneInputs inputs;
  EXPECT_EQ(names(build_timeline_lanes(state, inputs)),
            (std::vector<std::string>{"video", "zoom", "drawing-d1", "drawing-d2", "drawing-d3"}));
  inputs.camera_video = true;
  const auto lanes = build_timeline_lanes(state, inputs);
  EXPECT_EQ(lanes[2].name, "camera");
  EXPECT_EQ(lanes[2].items[0].label, "Camera");
  EXPECT_EQ(lanes[3].items[0].label, "Pen");
  EXPECT_EQ(lanes[3].items[0].colour_top, "#2dd4bf");
}

TEST(TimelineLanes, DisabledAudioIsLeftOut) {
  model::VideoEditorState state;
  state.music_tracks = {track("sys", "", "system", 0, 30), track("m", "", "music", 0, 3)};
  state.music_tracks[1].enabled = false;
  LaneInputs inputs;
  inputs.audio_enabled = [](std::string_view source) { return source != "system"; };
  const auto lanes = build_timeline_lanes(state, inputs);
  EXPECT_EQ(names(lanes), (std::vector<std::string>{"video", "zoom", "drawing"}));
  EXPECT_DOUBLE_EQ(timeline_content_duration(lanes, 5), 5);
}

TEST(Ruler, IntervalKeepsTicksSixtyPixelsApart) {
  const std::pair<double, double> cases[] = {{10, 10}, {500, 0.25}, {100, 1},  {60, 1},
                                             {1, 60},  {0.5, 120},  {0.1, 600}, {0, 3600}};
  for (auto [zoom, interval] : cases) EXPECT_DOUBLE_EQ(ruler_interval(zoom), interval) << zoom;
  EXPECT_EQ(ruler_ticks(2.5, 100), (std::vector<double>{0, 1, 2}));
  EXPECT_TRUE(ruler_ticks(0, 100).empty());
}

TEST(ItemPlacement, GapBetweenTouchingItemsAndMinimumSizes) {
  TimelineItem first;
  first.start = 0;
  first.length = 2;
  TimelineItem touching;
  touching.start = 2.005;
  touching.length = 1;
  const ItemSpan gap = item_span(touching, &first, 100);
  EXPECT_DOUBLE_EQ(gap.x, 202.5);
  EXPECT_DOUBLE_EQ(gap.width, 98);
  TimelineItem apart = touching;
  apart.start = 2.02;
  EXPECT_DOUBLE_EQ(item_span(apart, &first, 100).x, 202);
  EXPECT_DOUBLE_EQ(item_span(first, nullptr, 100).x, 0);

  TimelineItem empty;
  empty.length = 0;
  EXPECT_DOUBLE_EQ(item_span(empty, nullptr, 100).width, 2);
  EXPECT_DOUBLE_EQ(trim_handle_width(0, 100), 1);
  EXPECT_DOUBLE_EQ(trim_handle_width(0.5, 100), 7.5);
  EXPECT_DOUBLE_EQ(trim_handle_width(10, 100), 12);
}

TEST(ClipReorder, TargetByClipMidpoints) {
  const std::vector<double> lengths{2, 4, 2};  // midpoints at 1, 4, 7
  struct Case {
    int dragged;
    double t;
    int target;
  };
  const Case cases[] = {{2, 0.5, 0}, {2, 3, 1}, {0, 3, 0}, {0, 5, 1}, {0, 9, 2}, {1, 100, 2}};
  for (const Case& c : cases) EXPECT_EQ(reorder_target(lengths, c.dragged, c.t), c.target) << c.dragged << " " << c.t;
  EXPECT_EQ(reorder_target({}, 0, 3), 0);
}

TEST(RangeDrag, ClicksDragsAndTooShortRanges) {
  struct Case {
    const char* what;
    double a, b;
    std::optional<std::pair<double, double>> range;
  };
  const Case cases[] = {
      {"a click gives three seconds", 2, 2.05, std::pair{2.0, 5.0}},
      {"a click near the end stops there", 9, 9, std::pair{9.0, 10.0}},
      {"a drag either way", 6, 4, std::pair{4.0, 6.0}},
      {"0.2 s creates nothing", 4, 4.2, std::nullopt},
      {"clamped to the timeline", -1, 3, std::pair{0.0, 3.0}},
      {"a click at the very end is too short", 9.95, 9.95, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(range_from_drag(c.a, c.b, 10), c.range) << c.what;
  EXPECT_EQ(range_from_drag(1, 3, 0), std::nullopt);
}

}  // namespace
}  // namespace marvokel::video_editor
