// Tab names, lane kinds and the window's number formats.
#include <gtest/gtest.h>

#include <cmath>

#include "app/windows/video_editor/Labels.h"

namespace marvokel::video_editor {
namespace {

TEST(SidebarTabs, ParseByExactNameElseCursor) {
  for (std::size_t i = 0; i < SidebarTab::kCount; ++i) {
    const SidebarTab tab = SidebarTab::parse(SidebarTab::kNames[i]);
    EXPECT_EQ(tab.index(), static_cast<int>(i));
    EXPECT_EQ(tab.name(), SidebarTab::kNames[i]);
  }
  EXPECT_EQ(SidebarTab::parse("first-frame"), SidebarTab(SidebarTab::FirstFrame));
  for (const char* other : {"Zoom", "", "zoom ", "background"})
    EXPECT_EQ(SidebarTab::parse(other), SidebarTab(SidebarTab::Cursor)) << other;
  EXPECT_EQ(SidebarTab::from_index(9), SidebarTab(SidebarTab::Export));
  EXPECT_FALSE(SidebarTab::from_index(10));
  EXPECT_FALSE(SidebarTab::from_index(-1));
}

TEST(TimelineLanes, KindsGiveNamesIconsAndHints) {
  struct Case {
    TrackKind kind;
    const char* name;
    const char* icon;
    std::optional<std::string> hint;
  } cases[] = {
      {TrackKind::Clips, "video", "film", std::nullopt},
      {TrackKind::Zoom, "zoom", "zoom-in", "Click or drag to add zoom"},
      {TrackKind::Camera, "camera", "camera", "Drag to show camera"},
      {TrackKind::Drawing, "drawing", "pen-line", std::nullopt},
      {TrackKind::Music, "music", "volume-2", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto lane = TimelineLane::make(c.kind, {clip_track_style("a", false, 0, 1)});
    EXPECT_EQ(lane.name, c.name);
    EXPECT_EQ(lane.icon, c.icon);
    EXPECT_EQ(lane.empty_hint, c.hint) << c.name;
    EXPECT_EQ(lane.items.size(), 1u);
    EXPECT_FALSE(lane.music_group);
  }
  EXPECT_EQ(TimelineLane::with_id(TimelineLane::make(TrackKind::Music, {}), "g1").name, "music-g1");
}

TEST(TimelineLanes, ClipItemLooksLikeAClipAndNeverHasNegativeLength) {
  const auto item = clip_track_style("segment-1", true, 2.5, -3);
  EXPECT_EQ(item.icon, "film");
  EXPECT_EQ(item.colour_top, "#d97706");
  EXPECT_EQ(item.colour_bottom, "#b45309");
  EXPECT_EQ(item.length, 0);
  EXPECT_EQ(item.start, 2.5);
  EXPECT_TRUE(item.selected);
  EXPECT_TRUE(item.label.empty());
  EXPECT_FALSE(item.badge || item.detail || item.zoom_level);
}

TEST(Formatters, Table) {
  struct Case {
    std::string (*format)(double);
    double value;
    const char* text;
  } cases[] = {
      {format_time, 65.9, "1:05"},
      {format_time, -3, "0:00"},
      {format_time, 600, "10:00"},
      {format_time, 59.999, "0:59"},
      {format_short_time, 12.34, "12.3s"},
      {format_short_time, 5.0, "5s"},
      {format_short_time, 59.96, "60s"},
      {format_short_time, 60, "1m0s"},
      {format_short_time, 75.4, "1m15s"},
      {format_short_time, 0.25, "0.3s"},
      {format_two_decimals, 1.5, "1.5x"},
      {format_two_decimals, 0.75, "0.75x"},
      {format_two_decimals, 2.0, "2x"},
      {format_two_decimals, 1.005, "1x"},  // 1.005 * 100 lies just below 100.5
      {format_two_decimals, 1.125, "1.13x"},
      {format_trimmed_number, 3, "3x"},
      {format_trimmed_number, 2.25, "2.3x"},
      {format_trimmed_number, 1.75, "1.8x"},
      {format_trimmed_number, 1.25, "1.3x"},
      {format_trimmed_number, 1.2, "1.2x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format(c.value), c.text) << c.value;
}

TEST(Icons, AudioAndAnnotationIcons) {
  EXPECT_EQ(audio_track_icon("system"), "volume-2");
  EXPECT_EQ(audio_track_icon("mic"), "mic");
  EXPECT_EQ(audio_track_icon("music"), "music");
  EXPECT_EQ(audio_track_icon("System"), "music");
  const std::pair<const char*, const char*> annotations[] = {
      {"highlight", "highlighter"}, {"rectangle", "square"}, {"circle", "circle"}, {"line", "minus"},
      {"arrow", "arrow-up-right"}, {"text", "type"},       {"number", "hash"},   {"redact", "eraser"},
      {"pen", "pen-line"},         {"other", "pen-line"},
  };
  for (const auto& [kind, icon] : annotations) EXPECT_EQ(annotation_icon(kind), icon) << kind;
}

TEST(PointerTime, ScrolledAreaAndZeroZoom) {
  EXPECT_DOUBLE_EQ(x_to_time(250, 50, 100, 100), 1.0);
  EXPECT_DOUBLE_EQ(x_to_time(450, 50, 100, 50), 6.0);
  EXPECT_DOUBLE_EQ(x_to_time(1, 0, 0, 0), 100.0);  // zero zoom divides by 0.01
  EXPECT_DOUBLE_EQ(x_to_time_clamped(10, 50, 0, 100, 5), 0.0);
  EXPECT_DOUBLE_EQ(x_to_time_clamped(10000, 0, 0, 100, 5), 5.0);
  EXPECT_DOUBLE_EQ(x_to_time_clamped(10000, 0, 0, 100, -2), 0.0);
}

}  // namespace
}  // namespace marvokel::video_editor
