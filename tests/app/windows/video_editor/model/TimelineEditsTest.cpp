// Cutting items, stepping a clip's speed and clipping items to a shorter
// timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/windows/video_editor/model/TimelineEdits.h"

namespace marvokel::edit {
namespace {

using model::CameraSegment;
using model::DrawingSegment;
using model::MusicTrack;
using model::Segment;
using model::ZoomSegment;

Segment clip(std::string id, double start, double end, std::optional<double> speed = std::nullopt) {
  return Segment{.id = std::move(id), .original_start = start, .original_end = end, .trim_min_start = start,
                 .trim_max_end = end, .speed = speed};
}
ZoomSegment zoom(std::string id, double start, double end) {
  ZoomSegment z;
  z.id = std::move(id);
  z.start_time = start;
  z.end_time = end;
  return z;
}
DrawingSegment drawing(std::string id, double start, double end) {
  DrawingSegment d;
  d.id = std::move(id);
  d.start_time = start;
  d.end_time = end;
  return d;
}

TEST(Split, ClipCutInTwoWithTheNewPieceRightAfter) {
  std::vector<Segment> clips{clip("a", 0, 10, 1.5), clip("b", 10, 20)};
  split_segments_at(clips, 5);
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].id, "a");
  EXPECT_EQ(clips[0].original_end, 5);
  EXPECT_EQ(clips[0].trim_max_end, 5);
  EXPECT_EQ(clips[1].id, "a-5000");
  EXPECT_EQ(clips[1].original_start, 5);
  EXPECT_EQ(clips[1].trim_min_start, 5);
  EXPECT_EQ(clips[1].original_end, 10);
  EXPECT_EQ(clips[1].trim_max_end, 10);
  EXPECT_EQ(clips[1].speed, 1.5);
  EXPECT_EQ(clips[2].id, "b");
}

TEST(Split, MarginsKeepCutsAwayFromTheEnds) {
  struct Case {
    const char* name;
    double start, end, t;
    bool drawing;
    bool cut;
  } cases[] = {
      {"clip start margin", 0, 10, 0.05, false, false},
      {"clip end margin", 0, 10, 9.95, false, false},
      {"exactly the margin", 0, 10, 0.1, false, true},
      {"outside", 0, 10, 12, false, false},
      {"short zoom, low edge", 0, 0.25, 0.1, false, true},
      {"short zoom, high edge", 0, 0.25, 0.15, false, true},
      {"short zoom, too far", 0, 0.25, 0.16, false, false},
      {"half-second drawing", 0, 0.5, 0.25, true, false},
      {"drawing with room", 0, 1, 0.5, true, true},
  };
  for (const auto& c : cases) {
    if (c.drawing) {
      std::vector<DrawingSegment> items{drawing("d", c.start, c.end)};
      EXPECT_EQ(split_drawing_segment_at(items, c.t), c.cut) << c.name;
      EXPECT_EQ(items.size(), c.cut ? 2u : 1u) << c.name;
    } else {
      std::vector<ZoomSegment> items{zoom("z", c.start, c.end)};
      split_zoom_segments_at(items, c.t);
      EXPECT_EQ(items.size(), c.cut ? 2u : 1u) << c.name;
    }
  }
}

TEST(Split, OnlyTheFirstMatchingItemAndFreshIds) {
  std::vector<ZoomSegment> items{zoom("z", 0, 5), zoom("z-2500", 0, 5), zoom("z-2500-1", 6, 7)};
  split_zoom_segments_at(items, 2.5);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].id, "z-2500-2");  // z-2500 and z-2500-1 are taken
  EXPECT_EQ(items[1].start_time, 2.5);
  EXPECT_EQ(items[1].end_time, 5);
  EXPECT_EQ(items[2].end_time, 5);  // the second overlapping item stays whole

  std::vector<CameraSegment> cameras{{"c", -1, 4}};
  split_camera_segments_at(cameras, 7.25);
  EXPECT_EQ(cameras.size(), 1u);
  split_camera_segments_at(cameras, 0.0015);
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[1].id, "c-2");  // 1.5 ms rounds away from zero
}

TEST(Split, Milliseconds) {
  EXPECT_EQ(split_milliseconds(7.25), 7250);
  EXPECT_EQ(split_milliseconds(0.0015), 2);
  EXPECT_EQ(split_milliseconds(0.0004), 0);
  EXPECT_EQ(split_milliseconds(-0.0015), -2);
  EXPECT_EQ(split_milliseconds(std::nan("")), 0);
  EXPECT_EQ(split_milliseconds(1e300), std::numeric_limits<long long>::max());
  EXPECT_EQ(split_milliseconds(-1e300), std::numeric_limits<long long>::min());
}

TEST(Split, MusicKeepsItsSourceRangeAndGroup) {
  MusicTrack track;
  track.id = "m";
  track.group_id = "g";
  track.start_time = 2;
  track.end_time = 12;
  track.trim_start = 1;
  track.trim_end = 0;
  track.speed = 2;
  std::vector<MusicTrack> tracks{track};
  ASSERT_TRUE(split_music_track_at(tracks, 5));
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].end_time, 5);
  EXPECT_EQ(tracks[0].trim_end, 14);
  EXPECT_EQ(tracks[0].trim_start, 1);
  EXPECT_EQ(tracks[1].id, "m-5000");
  EXPECT_EQ(tracks[1].start_time, 5);
  EXPECT_EQ(tracks[1].end_time, 12);
  EXPECT_EQ(tracks[1].trim_start, 7);
  EXPECT_EQ(tracks[1].trim_end, 0);
  EXPECT_EQ(tracks[1].group_id, "g");
  EXPECT_FALSE(split_music_track_at(tracks, 20));
}

TEST(SpeedStep, Table) {
  struct Case {
    double from;
    int step;
    double to;
  } cases[] = {
      {1.0, +1, 1.25}, {1.0, -1, 0.75}, {0.5, -1, 0.5},  {4.0, +1, 4.0},    {1.1, +1, 1.25},
      {1.125, +1, 1.25},  // equally near 1.0 and 1.25: from the lower
      {2.5, +1, 3.0},     // equally near 2 and 3: from 2
      {100, -1, 3.0},  {0.01, +1, 0.75},
  };
  for (const auto& c : cases) EXPECT_EQ(stepped_speed(c.from, c.step), c.to) << c.from << " " << c.step;
}

TEST(SpeedStep, OtherTracksFollowTheClip) {
  // Clip b plays at output [4, 8); slowing it to 0.75 makes it 5.333 s.
  model::VideoEditorState state;
  state.segments = {clip("a", 0, 4), clip("b", 10, 14)};
  state.zoom_segments = {zoom("after", 10, 12), zoom("inside", 5, 7), zoom("before", 2, 3), zoom("over end", 7, 9)};
  state.camera_segments = {{"cam", 8, 12}};
  state.drawing_segments = {drawing("d", 6, 8)};
  MusicTrack music;
  music.id = "m";
  music.start_time = 5;
  music.end_time = 9;
  state.music_tracks = {music};

  ASSERT_TRUE(step_clip_speed(state, "b", -1, 20));
  EXPECT_EQ(state.segments[1].speed, 0.75);
  const double n = 4 / 0.75;
  const auto& z = state.zoom_segments;
  ASSERT_EQ(z.size(), 4u);
  EXPECT_NEAR(z[0].start_time, 10 + n - 4, 1e-9);
  EXPECT_NEAR(z[0].end_time, 12 + n - 4, 1e-9);
  EXPECT_NEAR(z[1].start_time, 4 + 1 * n / 4, 1e-9);
  EXPECT_NEAR(z[1].end_time, 8, 1e-9);
  EXPECT_EQ(z[2].start_time, 2);
  EXPECT_EQ(z[2].end_time, 3);
  EXPECT_NEAR(z[3].start_time, 4 + 3 * n / 4, 1e-9);
  EXPECT_NEAR(z[3].end_time, 9 + n - 4, 1e-9);
  EXPECT_NEAR(state.camera_segments[0].start_time, 8 + n - 4, 1e-9);
  EXPECT_NEAR(state.drawing_segments[0].start_time, 4 + 2 * n / 4, 1e-9);
  EXPECT_EQ(state.music_tracks[0].start_time, 5);  // music stays put
  EXPECT_EQ(state.music_tracks[0].end_time, 9);
}

TEST(SpeedStep, FasterClipDropsWhatNoLongerFits) {
  model::VideoEditorState state;
  state.segments = {clip("a", 0, 4)};
  state.zoom_segments = {zoom("tail", 3.95, 4)};
  state.drawing_segments = {drawing("d", 3.7, 4)};
  ASSERT_TRUE(step_clip_speed(state, "a", +1, 4));  // 4 s at 1.25: 3.2 s
  EXPECT_TRUE(state.zoom_segments.empty());      // 0.04 s after scaling
  EXPECT_TRUE(state.drawing_segments.empty());   // 0.3 s scaled to 0.24
  EXPECT_FALSE(step_clip_speed(state, "missing", +1, 4));
  EXPECT_FALSE(step_clip_speed(state, "a", +1, std::numeric_limits<double>::infinity()));
}

TEST(Clamp, ItemsPastTheNewEndAreCutOrDropped) {
  ZoomSegment z = zoom("z", 9.5, 11);
  EXPECT_TRUE(clamp_zoom_segment(z, 10));
  EXPECT_EQ(z.end_time, 10);
  CameraSegment c{"c", 9.95, 12};
  EXPECT_FALSE(clamp_camera_segment(c, 10));
  DrawingSegment d = drawing("d", 9.8, 11);
  EXPECT_FALSE(clamp_drawing_segment(d, 10));
  ZoomSegment late = zoom("late", 10, 11);
  EXPECT_FALSE(clamp_zoom_segment(late, 10));
}

TEST(Clamp, ListIsTouchedOnlyWhenSomethingReachesPastTheEnd) {
  std::vector<ZoomSegment> inside{zoom("tiny", 1, 1.05), zoom("ok", 2, 3)};
  EXPECT_FALSE(clamp_zoom_segments(inside, 10));
  EXPECT_EQ(inside.size(), 2u);  // the 0.05 s item survives

  std::vector<ZoomSegment> past{zoom("tiny", 1, 1.05), zoom("ok", 2, 3), zoom("long", 9, 12)};
  EXPECT_TRUE(clamp_zoom_segments(past, 10));
  ASSERT_EQ(past.size(), 2u);
  EXPECT_EQ(past[0].id, "ok");
  EXPECT_EQ(past[1].id, "long");
  EXPECT_EQ(past[1].end_time, 10);

  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    std::vector<ZoomSegment> items{zoom("z", 9, 12)};
    EXPECT_FALSE(clamp_zoom_segments(items, bad)) << bad;
    EXPECT_EQ(items.size(), 1u);
  }
}

TEST(Ids, ExactMatchesOnly) {
  const std::vector<Segment> clips{clip("segment-1", 0, 1)};
  EXPECT_TRUE(segment_id_exists(clips, "segment-1"));
  EXPECT_FALSE(segment_id_exists(clips, "segment"));
  EXPECT_FALSE(music_id_exists({}, "m"));
}

}  // namespace
}  // namespace marvokel::edit

namespace marvokel::edit {
namespace {

TEST(TrimClipEdge, EdgesFollowThePointerWithinTheLimits) {
  struct Case {
    const char* what;
    ClipEdge edge;
    double pointer;  // output time
    double start, end;
  };
  // Clip "b" plays second: output [4, 9) at speed 2 shows source [10, 20) of
  // limits [8, 24]; the first clip lasts 4 s.
  const Case cases[] = {
      {"start moves to the source under the pointer", ClipEdge::Start, 5, 12, 20},
      {"start stops at its limit", ClipEdge::Start, 0, 8, 20},
      {"start past the end keeps half a second", ClipEdge::Start, 20, 19.5, 20},
      {"end moves to the source under the pointer", ClipEdge::End, 8, 10, 18},
      {"end stops at its limit", ClipEdge::End, 30, 10, 24},
      {"end before the start keeps half a second", ClipEdge::End, 0, 10, 10.5},
  };
  for (const Case& c : cases) {
    std::vector<Segment> clips{clip("a", 0, 4), clip("b", 10, 20, 2.0)};
    clips[1].trim_min_start = 8;
    clips[1].trim_max_end = 24;
    trim_clip_edge(clips, "b", c.edge, c.pointer);
    EXPECT_DOUBLE_EQ(clips[1].original_start, c.start) << c.what;
    EXPECT_DOUBLE_EQ(clips[1].original_end, c.end) << c.what;
    EXPECT_EQ(clips[0], clip("a", 0, 4)) << c.what;
  }
}

TEST(TrimClipEdge, AMissingEndLimitNeitherShrinksNorGrowsTheClip) {
  std::vector<Segment> clips{clip("a", 2, 7)};
  clips[0].trim_max_end = 0;  // stored without the key
  trim_clip_edge(clips, "a", ClipEdge::End, 8);
  EXPECT_DOUBLE_EQ(clips[0].original_end, 7);
  trim_clip_edge(clips, "a", ClipEdge::End, 3);
  EXPECT_DOUBLE_EQ(clips[0].original_end, 5);
  trim_clip_edge(clips, "missing", ClipEdge::Start, 1);
  EXPECT_DOUBLE_EQ(clips[0].original_start, 2);
}

TEST(ItemRange, ClampedToTheTimelineWithAMinimumLength) {
  struct Case {
    const char* what;
    double start, end;
    double want_start, want_end;
  };
  const Case cases[] = {
      {"inside", 2, 4, 2, 4},
      {"too short grows to 0.3 s", 2, 2.1, 2, 2.3},
      {"before 0", -1, 1, 0, 1},
      {"past the end", 9, 12, 9, 10},
      {"starting at the end keeps 0.3 s inside", 10, 11, 9.7, 10},
  };
  for (const Case& c : cases) {
    std::vector<DrawingSegment> drawings{drawing("d", 5, 6)};
    set_drawing_segment_range(drawings, "d", c.start, c.end, 10);
    EXPECT_DOUBLE_EQ(drawings[0].start_time, c.want_start) << c.what;
    EXPECT_DOUBLE_EQ(drawings[0].end_time, c.want_end) << c.what;
  }
}

TEST(ItemRange, ZoomAndCameraNeverOverlapDrawingsAndMusicMay) {
  std::vector<ZoomSegment> zooms{zoom("a", 1, 2), zoom("b", 3, 4)};
  EXPECT_FALSE(set_zoom_segment_range(zooms, "a", 2.5, 3.5, 10));
  EXPECT_EQ(zooms[0].start_time, 1);
  EXPECT_TRUE(set_zoom_segment_range(zooms, "a", 0.5, 3, 10));  // touching is no overlap
  EXPECT_EQ(zooms[0].end_time, 3);

  std::vector<CameraSegment> cameras{{"a", 1, 2}, {"b", 3, 4}};
  EXPECT_FALSE(set_camera_segment_range(cameras, "b", 1.5, 3, 10));
  EXPECT_EQ(cameras[1].start_time, 3);

  std::vector<DrawingSegment> drawings{drawing("a", 1, 2), drawing("b", 3, 4)};
  EXPECT_TRUE(set_drawing_segment_range(drawings, "a", 2.5, 3.5, 10));
  MusicTrack one;
  one.id = "m";
  one.start_time = 0;
  one.end_time = 5;
  std::vector<MusicTrack> music{one, one};
  music[1].id = "n";
  EXPECT_TRUE(set_music_track_range(music, "m", 1, 4, 10));
  EXPECT_FALSE(set_music_track_range(music, "missing", 1, 4, 10));
}

}  // namespace
}  // namespace marvokel::edit
