#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/windows/video_editor/model/TimelineItems.h"
#include "common/json/Json.h"

namespace marvokel::model {
namespace {

using json::Json;

TEST(TimelineItems, ClipOutputDurationFloorsTheSpeed) {
  struct Case {
    double start, end;
    std::optional<double> speed;
    double duration, rate;
  } cases[] = {
      {2, 7, std::nullopt, 5, 1},   {2, 7, 2.0, 2.5, 2},     {2, 7, 0.0, 500, 0.01},
      {2, 7, 0.001, 500, 0.01},     {7, 2, std::nullopt, 0, 1},
  };
  for (const auto& c : cases) {
    Segment s{"s", c.start, c.end, 0, 0, c.speed};
    auto [duration, rate] = s.output_duration();
    EXPECT_DOUBLE_EQ(duration, c.duration) << c.start << ".." << c.end;
    EXPECT_DOUBLE_EQ(rate, c.rate);
  }
  EXPECT_EQ(edit::total_output_duration({}), 0.0);
  const std::vector<Segment> clips{{"a", 0, 4, 0, 0, std::nullopt}, {"b", 10, 12, 0, 0, 0.5}};
  EXPECT_DOUBLE_EQ(edit::total_output_duration(clips), 8.0);
  EXPECT_DOUBLE_EQ(timeline_duration(clips, 100), 8.0);
  EXPECT_EQ(timeline_duration({}, 12.5), 12.5);
  EXPECT_EQ(timeline_duration({}, -3), 0.0);
  EXPECT_EQ(timeline_duration({}, std::nan("")), 0.0);
}

TEST(TimelineItems, WholeRecordingClipIdIsTheDurationsBitPattern) {
  Segment s = timeline::new_segment_at(10.0);
  EXPECT_EQ(s, (Segment{"segment-4621819117588971520", 0, 10.0, 0, 10.0, std::nullopt}));
  EXPECT_EQ(timeline::new_segment_at(0.5).id, "segment-4602678819172646912");
}

TEST(TimelineItems, ItemsReadWithTheirDefaultsAndOptionalKeysStayOut) {
  auto zoom = ZoomSegment::deserialize(Json::parse(R"({"id": "z", "startTime": 1, "endTime": 2, "x": 0})"));
  ASSERT_TRUE(zoom) << zoom.error();
  EXPECT_EQ(zoom->zoom_level, 1.2);
  EXPECT_EQ(zoom->serialize().dump(), R"({"id":"z","startTime":1.0,"endTime":2.0,"zoomLevel":1.2})");

  auto music = MusicTrack::deserialize(Json::parse(R"({"id": "m"})"));
  ASSERT_TRUE(music) << music.error();
  MusicTrack only_id;
  only_id.id = "m";
  EXPECT_EQ(*music, only_id);
  EXPECT_EQ(music->source, "music");
  EXPECT_EQ(music->volume, 0.8);
  EXPECT_TRUE(music->enabled);
  EXPECT_EQ(music->speed, 1.0);

  auto clip = Segment::deserialize(Json::parse(R"(["c", 0, 4])"));
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ(*clip, (Segment{"c", 0, 4, 0, 0, std::nullopt}));
  EXPECT_EQ(clip->serialize().dump(),
            R"({"id":"c","originalStart":0.0,"originalEnd":4.0,"trimMinStart":0.0,"trimMaxEnd":0.0})");

  auto drawing = DrawingSegment::deserialize(Json::parse(R"({"id": "d", "startTime": 0, "endTime": 1})"));
  ASSERT_TRUE(drawing) << drawing.error();
  EXPECT_TRUE(drawing->annotations.empty());
  EXPECT_EQ(drawing->serialize().dump(),
            R"({"id":"d","startTime":0.0,"endTime":1.0,"canvasWidth":0.0,"canvasHeight":0.0,"annotations":[]})");
}

TEST(TimelineItems, RequiredKeysAndTypesAreChecked) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"id": "c", "originalStart": 0})", "missing field `originalEnd`"},
      {R"(["c", 0])", "invalid length 2, expected struct Segment with 6 elements"},
      {R"({"originalStart": 0, "originalEnd": 1})", "missing field `id`"},
      {R"({"id": 5, "originalStart": 0, "originalEnd": 1})", "expected a string"},
      {R"({"id": "c", "originalStart": 0, "originalEnd": 1, "speed": "2"})", "expected f64"},
  };
  for (const auto& c : cases) {
    auto s = Segment::deserialize(Json::parse(c.text));
    ASSERT_FALSE(s) << c.text;
    EXPECT_NE(s.error().find(c.error), std::string::npos) << s.error();
  }
  auto list = read_item_list<CameraSegment>(Json::parse(R"([{"id": "a", "startTime": 0, "endTime": 1}, {"id": "b"}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error(), "missing field `startTime`");
  EXPECT_FALSE(MusicTrack::deserialize(Json::parse(R"({"id": "m", "enabled": 1})")));
}

TEST(TimelineItems, CameraSpansIncludeTheirStartOnly) {
  const std::vector<CameraSegment> cameras{{"c", 2, 5}};
  EXPECT_TRUE(camera_segment_index_at(cameras, 2));
  EXPECT_TRUE(camera_segment_index_at(cameras, 4.999));
  EXPECT_FALSE(camera_segment_index_at(cameras, 5));
  EXPECT_FALSE(camera_segment_index_at({}, 3));
  EXPECT_TRUE(is_not_system_source("mic"));
  EXPECT_TRUE(is_not_system_source("System"));
  EXPECT_FALSE(is_not_system_source("system"));
}

TEST(TimelineItems, ProjectDisplayName) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/r/Demo.marvokel", "Demo"},
      {"/r/Demo.marvokel/recording.mov", "Demo"},
      {"/r/Demo.marvokel/", "Demo"},
      {"/r/Clip.mov", "Clip"},
      {"/r/a.b.mov", "a.b"},
      {"/r/.hidden", ".hidden"},
      {"/r/noext", "noext"},
      {"/r/Demo.MARVOKEL", "Demo"},
      {"/", ""},
      {"", ""},
      {"/r/\xff.mov", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(project_display_name(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace marvokel::model
