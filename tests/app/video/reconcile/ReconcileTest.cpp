#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/video/project/ProjectPaths.h"
#include "app/video/reconcile/Reconcile.h"
#include "common/files/FileIo.h"
#include "support/TempTree.h"

namespace marvokel::video_export {
namespace {

using model::CameraSegment;
using model::Segment;
using model::VideoEditorState;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Segment clip(std::string id, double start, double end, std::optional<double> speed = std::nullopt) {
  Segment s;
  s.id = std::move(id);
  s.original_start = start;
  s.original_end = end;
  s.trim_min_start = start;
  s.trim_max_end = end;
  s.speed = speed;
  return s;
}

struct Recording {
  test::TempTree tree;
  std::filesystem::path movie = tree / "plain.mov";
  void camera_json(std::string_view text) const {
    ASSERT_TRUE(files::write_new_file(project::camera_data_path(movie), text));
  }
};

TEST(Reconcile, InvalidMeasuredDurationChangesNothing) {
  VideoEditorState state;
  state.segments = {clip("a", 0, 99)};
  const VideoEditorState before = state;
  for (double d : {0.0, -1.0, kNaN, kInf}) {
    EXPECT_FALSE(camera_segments_from_meta(std::nullopt, state, true, d)) << d;
    EXPECT_EQ(state, before);
  }
  EXPECT_TRUE(camera_segments_from_meta(std::nullopt, state, true, std::numeric_limits<double>::denorm_min()));
}

TEST(Reconcile, SourceDurationIsKeptOnlyWhenUsable) {
  struct Case {
    std::optional<double> stored;
    double expected;
    bool flag;
  } cases[] = {
      {std::nullopt, 12.5, true}, {0.0, 12.5, true}, {-3.0, 12.5, true},
      {kInf, 12.5, true},         {kNaN, 12.5, true}, {12.0, 12.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? *c.stored : -999);
    VideoEditorState state;
    state.source_duration = c.stored;
    state.segments = {clip("a", 0, 5)};
    const auto changes = camera_segments_from_meta(std::nullopt, state, false, 12.5);
    ASSERT_TRUE(changes);
    EXPECT_EQ(state.source_duration, c.expected);
    EXPECT_EQ(changes->source_duration, c.flag);
    EXPECT_FALSE(changes->clips);
  }
}

TEST(Reconcile, ImpossibleClipsAreDroppedNotShortened) {
  struct Case {
    const char* name;
    std::vector<Segment> clips;
    std::vector<Segment> expected;
    bool flag;
  } cases[] = {
      {"past the end", {clip("a", 0, 5), clip("b", 5, 13)}, {clip("a", 0, 5)}, true},
      {"all valid", {clip("a", 0, 5), clip("b", 5, 12)}, {clip("a", 0, 5), clip("b", 5, 12)}, false},
      {"negative start, empty, not a number",
       {clip("a", -1, 4), clip("b", 4, 4), clip("c", kNaN, 6), clip("d", 6, 8)},
       {clip("d", 6, 8)},
       true},
      {"none left: one clip over the recording", {clip("a", 3, 2), clip("b", 0, kInf)}, {timeline::new_segment_at(12)}, true},
      {"no clips at all", {}, {timeline::new_segment_at(12)}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoEditorState state;
    state.source_duration = 12;
    state.segments = c.clips;
    const auto changes = camera_segments_from_meta(std::nullopt, state, true, 20);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->clips, c.flag);
    ASSERT_EQ(state.segments.size(), c.expected.size());
    EXPECT_TRUE(model::segments_equal(state.segments, c.expected));
  }
}

TEST(Reconcile, SegmentsEqualComparesIdsTimesAndSpeeds) {
  const std::vector a{clip("a", 0, 5, 2.0)};
  EXPECT_TRUE(model::segments_equal(a, std::vector{clip("a", 0, 5, 2.0)}));
  EXPECT_FALSE(model::segments_equal(a, std::vector{clip("b", 0, 5, 2.0)}));
  EXPECT_FALSE(model::segments_equal(a, std::vector{clip("a", 0, 5)}));
  EXPECT_FALSE(model::segments_equal(a, std::vector{clip("a", 0, 5.5, 2.0)}));
  const std::vector nan{clip("a", kNaN, 5)};
  EXPECT_FALSE(model::segments_equal(nan, nan));  // a value that is not a number equals nothing
}

TEST(Reconcile, CameraSegmentsFromVisibleRanges) {
  struct Case {
    const char* name;
    const char* camera_json;
    std::vector<Segment> clips;
    std::vector<CameraSegment> expected;
  } cases[] = {
      {"no ranges: one range to the last clip end", R"({"meta": {"deviceId": "x"}})",
       {clip("a", 0, 4), clip("b", 6, 10)},
       {{"camera-0-0", 0, 4}, {"camera-1-0", 4, 8}}},
      {"overlap below 0.1 s is skipped; speed 2 halves the time", R"({"visibleRanges": [{"start": 3.95, "end": 4.04}, {"start": 2, "end": 9}]})",
       {clip("a", 0, 4), clip("b", 6, 10, 2.0)},
       {{"camera-0-0", 2, 4}, {"camera-1-0", 4, 5.5}}},
      {"unsorted ranges take their sorted index", R"({"meta": {"visibleRanges": [{"start": 5, "end": 6}, {"start": 1, "end": 2}]}})",
       {clip("a", 0, 10)},
       {{"camera-0-0", 1, 2}, {"camera-0-1", 5, 6}}},
      {"an empty range list counts as none", R"({"visibleRanges": []})", {clip("a", 2, 5)}, {{"camera-0-0", 0, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recording rec;
    rec.camera_json(c.camera_json);
    VideoEditorState state;
    state.source_duration = 12;
    state.segments = c.clips;
    const auto changes = camera_segments_from_meta(rec.movie, state, true, 12);
    ASSERT_TRUE(changes);
    EXPECT_TRUE(changes->camera);
    ASSERT_EQ(state.camera_segments.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(state.camera_segments[i].id, c.expected[i].id);
      EXPECT_NEAR(state.camera_segments[i].start_time, c.expected[i].start_time, 1e-12);
      EXPECT_NEAR(state.camera_segments[i].end_time, c.expected[i].end_time, 1e-12);
    }
    // Running again changes nothing.
    const auto again = camera_segments_from_meta(rec.movie, state, true, 12);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, ReconcileChanges{});
  }
}

TEST(Reconcile, CameraFileIsReadOnlyWhenDerivingIsAllowed) {
  Recording rec;
  rec.camera_json(R"({"visibleRanges": [{"start": 0, "end": 3}]})");
  VideoEditorState state;
  state.source_duration = 12;
  state.segments = {clip("a", 0, 10)};

  auto changes = camera_segments_from_meta(rec.movie, state, false, 12);

  ASSERT_TRUE(changes);
  EXPECT_FALSE(changes->camera);
  EXPECT_TRUE(state.camera_segments.empty());
  changes = camera_segments_from_meta(std::nullopt, state, true, 12);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(state.camera_segments.empty());

  // Existing camera segments are kept (only clamped).
  state.camera_segments = {{"mine", 1, 2}};
  changes = camera_segments_from_meta(rec.movie, state, true, 12);
  ASSERT_TRUE(changes);
  EXPECT_FALSE(changes->camera);
  ASSERT_EQ(state.camera_segments.size(), 1u);
  EXPECT_EQ(state.camera_segments[0].id, "mine");
}

TEST(Reconcile, UnreadableCameraFilesDeriveNothing) {
  for (const char* text : {"not json", R"({"meta": 1, "meta": 2})", R"({"visibleRanges": "no"})", "\xff\xfe"}) {
    SCOPED_TRACE(text);
    Recording rec;
    rec.camera_json(text);
    VideoEditorState state;
    state.source_duration = 12;
    state.segments = {clip("a", 0, 10)};
    const auto changes = camera_segments_from_meta(rec.movie, state, true, 12);
    ASSERT_TRUE(changes);
    EXPECT_FALSE(changes->camera);
    EXPECT_TRUE(state.camera_segments.empty());
  }
  Recording missing;
  VideoEditorState state;
  state.segments = {clip("a", 0, 10)};
  ASSERT_TRUE(camera_segments_from_meta(missing.movie, state, true, 12));
  EXPECT_TRUE(state.camera_segments.empty());
}

TEST(Reconcile, CameraSegmentsAreClampedToTheOutput) {
  VideoEditorState state;
  state.source_duration = 12;
  state.segments = {clip("a", 0, 6)};
  state.camera_segments = {{"keep", 0, 3}, {"trim", 5, 9}, {"late", 6, 8}, {"tiny", 5.95, 7}};
  auto changes = camera_segments_from_meta(std::nullopt, state, true, 12);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->camera);
  ASSERT_EQ(state.camera_segments.size(), 2u);
  EXPECT_EQ(state.camera_segments[0], (CameraSegment{"keep", 0, 3}));
  EXPECT_EQ(state.camera_segments[1], (CameraSegment{"trim", 5, 6}));

  // The first-frame still adds one frame to the limit.
  state.first_frame.enabled = true;
  state.first_frame.image_data = "data:image/png;base64,AAAA";
  state.export_settings.frame_rate = "4";
  state.camera_segments = {{"c", 5, 6.25}};
  changes = camera_segments_from_meta(std::nullopt, state, true, 12);
  ASSERT_TRUE(changes);
  EXPECT_FALSE(changes->camera);
  EXPECT_EQ(state.camera_segments[0].end_time, 6.25);  // not past 6 + 0.25
  state.camera_segments = {{"c", 5, 6.5}};
  changes = camera_segments_from_meta(std::nullopt, state, true, 12);
  ASSERT_TRUE(changes);
  EXPECT_EQ(state.camera_segments[0].end_time, 6.25);
}

}  // namespace
}  // namespace marvokel::video_export
