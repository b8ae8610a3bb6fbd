#include <gtest/gtest.h>

#include <cmath>

#include "app/video/auto_zoom/AutoZoom.h"

namespace marvokel::auto_zoom {
namespace {

using recorder::CursorData;
using recorder::CursorEvent;

CursorEvent ev(double t, double x, double y, const char* type, std::optional<std::string> button = std::nullopt) {
  CursorEvent e;
  e.timestamp = t;
  e.x = x;
  e.y = y;
  e.type = type;
  e.button = std::move(button);
  return e;
}

CursorData track(double duration, std::vector<CursorEvent> events) {
  CursorData data;
  data.meta.duration = duration;
  data.events = std::move(events);
  return data;
}

ActivityCluster single(Activity a) {
  ActivityCluster c;
  c.activities = {a};
  c.start = a.start;
  c.end = a.end;
  c.min_x = a.min_x;
  c.max_x = a.max_x;
  c.min_y = a.min_y;
  c.max_y = a.max_y;
  c.peak_speed = activity_speed(a);
  return c;
}

TEST(AutoZoom, ShortOrEmptyRecordingsGetNothing) {
  const std::vector click{ev(1.0, 0.5, 0.5, "down"), ev(1.1, 0.5, 0.5, "up")};
  EXPECT_TRUE(generate_segments(track(2.3, click), 1).empty());
  EXPECT_TRUE(generate_segments(track(60, {}), 1).empty());
  EXPECT_EQ(generate_segments(track(2.4, click), 1).size(), 1u);
}

TEST(AutoZoom, SingleClickGivesPaddedManualShot) {
  const auto segs =
      generate_segments(track(60, {ev(5.0, 0.25, 0.75, "down"), ev(5.0, 0.25, 0.75, "up")}), 1700000000000);
  ASSERT_EQ(segs.size(), 1u);
  const auto& s = segs[0];
  EXPECT_EQ(s.id, "auto-zoom-0-1700000000000");
  EXPECT_DOUBLE_EQ(s.start_time, 3.98);
  EXPECT_DOUBLE_EQ(s.end_time, 6.38);
  EXPECT_DOUBLE_EQ(s.zoom_level, 2.4);
  EXPECT_EQ(s.transition_in_duration, 0.6);
  EXPECT_EQ(s.transition_out_duration, 0.6);
  EXPECT_EQ(s.target_mode, "manual");
  ASSERT_TRUE(s.focus_point);
  EXPECT_DOUBLE_EQ(s.focus_point->x, 0.25);
  EXPECT_DOUBLE_EQ(s.focus_point->y, 0.75);
}

TEST(AutoZoom, ShotWindowIsPaddedAndMovedInsideTheRecording) {
  Activity click{5, 5, 0.5, 0.5, 0.5, 0.5, ActivityKind::Click};
  auto [s, e] = shot_window(single(click), 60);
  EXPECT_NEAR(s, 3.975, 1e-12);
  EXPECT_NEAR(e, 6.375, 1e-12);

  click.start = click.end = 0.2;
  std::tie(s, e) = shot_window(single(click), 60);
  EXPECT_DOUBLE_EQ(s, 0);
  EXPECT_NEAR(e, 2.4, 1e-12);

  click.start = click.end = 59.9;
  std::tie(s, e) = shot_window(single(click), 60);
  EXPECT_NEAR(s, 57.6, 1e-12);
  EXPECT_DOUBLE_EQ(e, 60);

  // A recording shorter than the minimum shot: the whole recording.
  std::tie(s, e) = shot_window(single(click), 2.0);
  EXPECT_DOUBLE_EQ(s, 0);
  EXPECT_DOUBLE_EQ(e, 2.0);
}

TEST(AutoZoom, PressesBecomeClicksOrDrags) {
  struct Case {
    const char* name;
    std::vector<CursorEvent> events;
    double level;  // one kind alone has that kind's level
    std::optional<double> focus_x;
  } cases[] = {
      {"short small press is a click at the press point",
       {ev(10.0, 0.5, 0.5, "down"), ev(10.2, 0.505, 0.5, "up")}, 2.4, 0.5},
      {"held longer than 0.5 s is a drag",
       {ev(10.0, 0.5, 0.5, "down"), ev(10.6, 0.505, 0.5, "up")}, 1.6, 0.5025},
      {"moved beyond 0.02 is a drag over the box",
       {ev(10.0, 0.5, 0.5, "down"), ev(10.2, 0.53, 0.5, "up")}, 1.6, 0.515},
      {"moves while pressed widen the box",
       {ev(10.0, 0.5, 0.5, "down"), ev(10.1, 0.6, 0.5, "move"), ev(10.2, 0.5, 0.5, "up")}, std::nan(""),
       std::nullopt},
      {"moves with nothing pressed change nothing",
       {ev(9.0, 0.9, 0.9, "move"), ev(10.0, 0.5, 0.5, "down"), ev(10.2, 0.5, 0.5, "up")}, 2.4, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto segs = generate_segments(track(60, c.events), 7);
    if (std::isnan(c.level)) {
      // 0.1 box over 0.35 s: speed 0.2857, so the cap 0.7 / 0.2857 = 2.45 leaves the drag level.
      ASSERT_EQ(segs.size(), 1u);
      EXPECT_DOUBLE_EQ(segs[0].zoom_level, 1.6);
      EXPECT_FALSE(segs[0].target_mode);
      EXPECT_FALSE(segs[0].focus_point);
      continue;
    }
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_DOUBLE_EQ(segs[0].zoom_level, c.level);
    ASSERT_TRUE(segs[0].focus_point);
    EXPECT_DOUBLE_EQ(segs[0].focus_point->x, *c.focus_x);
  }
}

TEST(AutoZoom, UnreleasedAndRepeatedPressesBecomeZeroLengthActivities) {
  // A second "down" of the same button closes the first press at its press
  // time; the last press is never released. Both join one cluster at the
  // same point.
  const auto segs = generate_segments(
      track(60, {ev(10.0, 0.5, 0.5, "down"), ev(11.0, 0.5, 0.5, "down"), ev(11.5, 0.7, 0.7, "up", "right")}), 3);
  ASSERT_EQ(segs.size(), 1u);
  // Window from 10 − 0.55 to 11 + 0.9.
  EXPECT_DOUBLE_EQ(segs[0].start_time, 9.45);
  EXPECT_DOUBLE_EQ(segs[0].end_time, 11.9);
  EXPECT_DOUBLE_EQ(segs[0].zoom_level, 2.4);
}

TEST(AutoZoom, APressWrittenTwiceZoomsLikeOnePress) {
  // The recorder writes most presses twice, from the button watch and from its poll.
  const auto once = generate_segments(track(60, {ev(5.0, 0.25, 0.75, "down"), ev(5.1, 0.25, 0.75, "up")}), 1);
  const auto twice = generate_segments(track(60, {ev(5.0, 0.25, 0.75, "down"), ev(5.012, 0.25, 0.75, "down"),
                                                  ev(5.1, 0.25, 0.75, "up"), ev(5.112, 0.25, 0.75, "up")}),
                                       1);
  ASSERT_EQ(once.size(), 1u);
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_DOUBLE_EQ(twice[0].start_time, once[0].start_time);
  EXPECT_DOUBLE_EQ(twice[0].end_time, once[0].end_time);
  EXPECT_DOUBLE_EQ(twice[0].zoom_level, once[0].zoom_level);
  EXPECT_EQ(twice[0].target_mode, once[0].target_mode);
  ASSERT_TRUE(twice[0].focus_point);
  EXPECT_DOUBLE_EQ(twice[0].focus_point->x, 0.25);
}

TEST(AutoZoom, ClustersJoinOnlyWhenCloseInSpaceAndTime) {
  const auto near = generate_segments(
      track(60, {ev(10, 0.3, 0.3, "down"), ev(10, 0.3, 0.3, "up"), ev(11, 0.3, 0.3, "down"), ev(11, 0.3, 0.3, "up")}),
      1);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_DOUBLE_EQ(near[0].start_time, 9.45);
  EXPECT_DOUBLE_EQ(near[0].end_time, 11.9);

  // Opposite corners, 1 s apart: two clusters whose shots overlap; merged the
  // link speed caps the level below 1.4, so they are split at the middle.
  const auto far = generate_segments(
      track(60, {ev(10, 0, 0, "down"), ev(10, 0, 0, "up"), ev(11, 1, 1, "down"), ev(11, 1, 1, "up")}), 1);
  // mid = 10.5: the first shot would end at 10.25 and the second start at
  // 10.75; each is then shorter than 2.4 s and is dropped.
  EXPECT_TRUE(far.empty());

  // Same place but 1.8 s apart: two clusters, whose overlapping shots merge
  // into one window around both clicks.
  const auto merged = generate_segments(
      track(60, {ev(10, 0.3, 0.3, "down"), ev(10, 0.3, 0.3, "up"), ev(11.8, 0.3, 0.3, "down"),
                 ev(11.8, 0.3, 0.3, "up")}),
      1);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_DOUBLE_EQ(merged[0].start_time, 9.45);
  EXPECT_DOUBLE_EQ(merged[0].end_time, 12.7);
  EXPECT_DOUBLE_EQ(merged[0].zoom_level, 2.4);

  // Far apart in time: two separate shots.
  const auto apart = generate_segments(
      track(60, {ev(10, 0, 0, "down"), ev(10, 0, 0, "up"), ev(20, 1, 1, "down"), ev(20, 1, 1, "up")}), 9);
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_EQ(apart[0].id, "auto-zoom-0-9");
  EXPECT_EQ(apart[1].id, "auto-zoom-1-9");
  EXPECT_NEAR(apart[1].start_time, 18.975, 0.0051);  // 18.975 in binary sits just below the half
}

TEST(AutoZoom, LevelsMixKindsAndAreCappedBySpeed) {
  ActivityCluster mixed;
  mixed.activities = {Activity{0, 0, 0.5, 0.5, 0.5, 0.5, ActivityKind::Click},
                      Activity{1, 3, 0.5, 0.52, 0.5, 0.5, ActivityKind::Drag}};
  mixed.peak_speed = 0.01;
  EXPECT_DOUBLE_EQ(zoom_level_for_activity(mixed), 2.05);
  mixed.peak_speed = 0.7;
  EXPECT_DOUBLE_EQ(zoom_level_for_activity(mixed), 1.0);
  EXPECT_EQ(zoom_level_for_activity(ActivityCluster{}), 0);

  EXPECT_DOUBLE_EQ(activity_speed(Activity{0, 0.1, 0, 0.35, 0, 0.1, ActivityKind::Drag}), 1.0);
  EXPECT_DOUBLE_EQ(cluster_speed(Activity{0, 0, 0, 0, 0, 0, ActivityKind::Click},
                                 Activity{2, 2, 0.6, 0.6, 0.8, 0.8, ActivityKind::Click}),
                   0.5);
}

TEST(AutoZoom, ScrollsGroupUntilAPause) {
  std::vector<CursorEvent> events;
  for (int i = 0; i <= 6; ++i) events.push_back(ev(10 + 0.5 * i, 0.4, 0.4, "scroll"));
  auto segs = generate_segments(track(60, events), 1);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_DOUBLE_EQ(segs[0].zoom_level, 1.9);
  EXPECT_EQ(segs[0].transition_in_duration, 0.8);
  // 10 − 0.35 to 13 + 0.6.
  EXPECT_DOUBLE_EQ(segs[0].start_time, 9.65);
  EXPECT_DOUBLE_EQ(segs[0].end_time, 13.6);

  // A pause of 0.7 s ends the scroll activity; the second one starts a new
  // activity that still joins the same cluster (same place, short gap).
  events.push_back(ev(13.7, 0.4, 0.4, "scroll"));
  segs = generate_segments(track(60, events), 1);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_DOUBLE_EQ(segs[0].end_time, 14.3);
}

TEST(AutoZoom, WideClustersFollowTheCursor) {
  const auto segs = generate_segments(
      track(60, {ev(10, 0.2, 0.2, "down"), ev(10, 0.2, 0.2, "up"), ev(11.4, 0.3, 0.3, "down"),
                 ev(11.4, 0.3, 0.3, "up")}),
      1);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_FALSE(segs[0].target_mode);
  EXPECT_FALSE(segs[0].focus_point);
}

TEST(AutoZoom, DominantKindPicksTheTransition) {
  // Drag then two clicks at the same place: clicks outweigh (2.0 > 0.8).
  const auto segs = generate_segments(
      track(60, {ev(10, 0.5, 0.5, "down"), ev(10.7, 0.5, 0.5, "up"), ev(11.5, 0.5, 0.5, "down"),
                 ev(11.5, 0.5, 0.5, "up"), ev(12.5, 0.5, 0.5, "down"), ev(12.5, 0.5, 0.5, "up")}),
      1);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].transition_in_duration, 0.6);
  // (1.28 + 2.4 + 2.4) / 2.8 = 2.171..., in steps of 0.05.
  EXPECT_DOUBLE_EQ(segs[0].zoom_level, 2.15);
}

TEST(AutoZoom, SegmentsFollowTheEditedTimelineAndStayInsideIt) {
  // A 10 s track with clicks at 1.5 s, 5.5 s and 9.5 s.
  const CursorData data = track(10, {ev(1.5, 0.2, 0.2, "down"), ev(1.55, 0.2, 0.2, "up"), ev(5.5, 0.5, 0.5, "down"),
                                     ev(5.55, 0.5, 0.5, "up"), ev(9.5, 0.8, 0.8, "down"), ev(9.55, 0.8, 0.8, "up")});
  const auto clip = [](double from, double to) {
    model::Segment s;
    s.id = "c";
    s.original_start = from;
    s.original_end = to;
    return s;
  };
  struct Case {
    const char* name;
    std::vector<model::Segment> clips;
    std::optional<double> source_duration;
    std::vector<double> click_times;  // on the timeline, one segment each
    double length;
  };
  const Case cases[] = {
      {"the movie is shorter than the track", {}, 8.0, {1.5, 5.5}, 8.0},
      {"cut to 0..6 s", {clip(0, 6)}, 10.0, {1.5, 5.5}, 6.0},
      {"3..4 s cut out", {clip(0, 3), clip(4, 10)}, 10.0, {1.5, 4.5, 8.5}, 9.0},
      {"the whole recording", {clip(0, 10)}, 10.0, {1.5, 5.5, 9.5}, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto segments = generate_for_timeline(data, c.clips, c.source_duration, 1);
    ASSERT_EQ(segments.size(), c.click_times.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_GE(segments[i].start_time, 0);
      EXPECT_LE(segments[i].end_time, c.length);
      // Each zooms onto its click where the timeline shows it.
      EXPECT_LE(segments[i].start_time, c.click_times[i]);
      EXPECT_GE(segments[i].end_time, c.click_times[i]);
    }
  }
}

TEST(AutoZoom, ManualSegmentsDropExactlyTheGeneratedOnes) {
  std::vector<model::ZoomSegment> segs(4);
  segs[0].id = "auto-zoom-0-1700000000000";
  segs[1].id = "zoom-1";
  segs[2].id = "Auto-zoom-1";
  segs[3].id = "auto-zoom-1-1700000000000";
  const auto kept = manual_segments(segs);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, "zoom-1");
  EXPECT_EQ(kept[1].id, "Auto-zoom-1");
}

}  // namespace
}  // namespace marvokel::auto_zoom
