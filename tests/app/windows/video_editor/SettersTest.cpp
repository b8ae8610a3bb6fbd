// The panel listeners, sliders, sidebar tabs, clip order and item ids.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QElapsedTimer>

#include "app/windows/video_editor/EditValues.h"
#include "common/json/Json.h"
#include "support/QtWait.h"
#include "app/windows/video_editor/EditorFixture.h"

namespace marvokel::video_editor {
namespace {

using marvokel::test::run_until;
using model::VideoEditorState;
using test_support::clip;
using test_support::EditorFixture;
using test_support::music;
using test_support::zoom;

TEST(SliderValues, SnapToTheStepHalfAwayFromZero) {
  EXPECT_DOUBLE_EQ(snap_slider(1.3f, 0.25), 1.25);
  EXPECT_DOUBLE_EQ(snap_slider(1.4f, 0.25), 1.5);
  EXPECT_DOUBLE_EQ(snap_slider(-0.125f, 0.25), -0.25);
  EXPECT_DOUBLE_EQ(snap_slider(0.7f, 0), static_cast<double>(0.7f));
  EXPECT_DOUBLE_EQ(snap_slider_whole(12.5f, 0), 13);
  EXPECT_DOUBLE_EQ(snap_slider_whole(-12.5f, 0), -13);
  EXPECT_DOUBLE_EQ(snap_slider_unit(1.2f, 0.01), 1);
  EXPECT_DOUBLE_EQ(snap_slider_unit(-0.1f, 0.01), 0);
}

TEST(SliderValues, NumbersFromText) {
  EXPECT_EQ(read_number_text("1.5"), 1.5);
  EXPECT_EQ(read_number_text("-2"), -2);
  for (const char* bad : {"", "abc", "1.5x", " 1", "nan", "inf", "1e999"}) EXPECT_FALSE(read_number_text(bad)) << bad;
}

TEST(Setters, EachSetsItsFieldAsOneEdit) {
  struct Case {
    const char* name;
    std::function<void(VideoEditorWindow&)> act;
    std::function<bool(const VideoEditorState&)> check;
  } cases[] = {
      {"first-frame fit", [](auto& w) { w.document().set_first_frame_fit("contain"); },
       [](const auto& s) { return s.first_frame.fit == "contain"; }},
      {"subtitle position", [](auto& w) { w.document().set_subtitle_position("top"); },
       [](const auto& s) { return s.subtitle_style.position == "top"; }},
      {"subtitles hidden", [](auto& w) { w.document().set_subtitles_visible(false); },
       [](const auto& s) { return !s.subtitle_style.visible; }},
      {"keyboard visible", [](auto& w) { w.document().set_keyboard_visible(true); },
       [](const auto& s) { return s.keyboard_style.visible; }},
      {"keyboard sound type", [](auto& w) { w.document().set_keyboard_sound_type("brown"); },
       [](const auto& s) { return s.audio_style.keyboard_sound_type == "brown"; }},
      {"camera shape", [](auto& w) { w.document().set_camera_shape("circle"); },
       [](const auto& s) { return s.camera_style.shape == "circle"; }},
      {"cursor colour", [](auto& w) { w.document().set_cursor_color("#ff0000"); },
       [](const auto& s) { return s.cursor_style.color == "#ff0000"; }},
      {"device frame", [](auto& w) { w.document().set_device_frame(true); },
       [](const auto& s) { return s.wallpaper.device_frame; }},
      {"camera padding slider", [](auto& w) { w.document().set_camera_padding(12.5f, 0); },
       [](const auto& s) { return s.camera_style.padding == 13; }},
      {"cursor smoothing slider", [](auto& w) { w.document().set_cursor_smoothing(0.33f, 0.1); },
       [](const auto& s) { return std::abs(s.cursor_style.smoothing - 0.3) < 1e-12; }},
      {"wallpaper corners slider", [](auto& w) { w.document().set_background_corners(7.4f, 1); },
       [](const auto& s) { return s.wallpaper.corners == 7; }},
      {"music volume above 1", [](auto& w) { w.document().set_music_clip_volume("m", 1.2f, 0.01); },
       [](const auto& s) { return s.music_tracks[0].volume == 1; }},
      {"music volume below 0", [](auto& w) { w.document().set_music_clip_volume("m", -0.1f, 0.01); },
       [](const auto& s) { return s.music_tracks[0].volume == 0; }},
      {"music speed 0", [](auto& w) { w.document().set_music_clip_speed("m", "0"); },
       [](const auto& s) { return s.music_tracks[0].speed == 0.01; }},
      {"music speed negative", [](auto& w) { w.document().set_music_clip_speed("m", "-3"); },
       [](const auto& s) { return s.music_tracks[0].speed == 0.01; }},
      {"music group off", [](auto& w) { w.document().set_music_group_enabled("g", false); },
       [](const auto& s) { return !s.music_tracks[0].enabled && s.music_tracks[1].enabled; }},
      {"cursor style reset", [](auto& w) { w.document().reset_cursor_style(); },
       [](const auto& s) { return s.cursor_style == model::CursorStyle{}; }},
  };
  for (const auto& c : cases) {
    EditorFixture f;
    auto state = EditorFixture::two_clips();
    state.cursor_style.size = 50;
    state.music_tracks = {music("m", "a.mp3", 0, 2), music("n", "b.mp3", 0, 2)};
    state.music_tracks[0].group_id = "g";
    auto& w = f.open(state);
    c.act(w);
    EXPECT_TRUE(c.check(w.document().state())) << c.name;
    EXPECT_EQ(w.document().undo_stack().size(), 1u) << c.name;
    EXPECT_EQ(w.document().revision(), 1u) << c.name;
  }
}

TEST(Setters, IgnoredValuesChangeNothing) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  state.music_tracks = {music("m", "a.mp3", 0, 2)};
  auto& w = f.open(state);
  w.document().set_music_clip_speed("m", "fast");
  w.document().set_music_clip_speed("m", std::nullopt);
  w.document().set_keyboard_sound_type(std::nullopt);
  w.document().set_zoom_level(2.0f, 0.1);  // no selection
  w.document().reset_zoom_level();
  w.document().set_drawing_font_size("huge");
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().state(), state);
}

TEST(Setters, RemovingItemsNeverRemovesTheLastClip) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  state.zoom_segments = {zoom("z", 1, 2)};
  auto& w = f.open(state);
  w.document().select_item({TrackKind::Zoom, "z"});
  w.document().remove_track_item(TrackKind::Zoom, "z");
  EXPECT_TRUE(w.document().state().zoom_segments.empty());
  EXPECT_FALSE(w.document().selection());
  w.document().remove_track_item(TrackKind::Clips, "a");
  ASSERT_EQ(w.document().state().segments.size(), 1u);
  w.document().remove_track_item(TrackKind::Clips, "b");
  EXPECT_EQ(w.document().state().segments.size(), 1u);
  EXPECT_EQ(w.document().undo_stack().size(), 2u);
}

TEST(Setters, MusicClipRemovalNeedsARecording) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  state.music_tracks = {music("m", "a.mp3", 0, 2), music("m", "a.mp3", 3, 4), music("k", "b.mp3", 0, 1)};
  f.open(state, /*with_path=*/false).document().remove_music_clip("m");
  EXPECT_EQ(f.window->document().state().music_tracks.size(), 3u);
  f.open(state).document().remove_music_clip("m");
  ASSERT_EQ(f.window->document().state().music_tracks.size(), 1u);
  EXPECT_EQ(f.window->document().state().music_tracks[0].id, "k");
}

TEST(Setters, BackgroundChoicesPadOnlyAnUnpaddedVideo) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.document().set_background_preset("sunset");
  const auto& wallpaper = w.document().state().wallpaper;
  EXPECT_TRUE(wallpaper.enabled);
  EXPECT_EQ(wallpaper.padding, 50);
  EXPECT_EQ(json::write_compact(*wallpaper.gradient), R"({"id":"sunset","colors":[],"angle":0})");

  w.document().set_background_padding(20, 1);
  w.document().set_background_image("/tmp/picture.png");
  EXPECT_EQ(w.document().state().wallpaper.padding, 20);
  EXPECT_EQ(w.document().state().wallpaper.background_image, "/tmp/picture.png");
  EXPECT_FALSE(w.document().state().wallpaper.gradient);

  w.document().set_background_gradient("custom", {"#000000", "#ffffff"}, 90);
  EXPECT_FALSE(w.document().state().wallpaper.background_image);
  EXPECT_EQ(json::write_compact(*w.document().state().wallpaper.gradient),
            R"({"id":"custom","colors":["#000000","#ffffff"],"angle":90.0})");
  w.document().disable_background();
  EXPECT_FALSE(w.document().state().wallpaper.enabled);
}

TEST(Setters, AspectRatioPresets) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.document().set_aspect_ratio(std::pair{16.0, 9.0});
  EXPECT_EQ(json::write_compact(*w.document().state().wallpaper.aspect_ratio), R"({"name":"16:9","width":16.0,"height":9.0})");
  w.document().set_aspect_ratio(std::pair{0.0, 0.0});
  EXPECT_EQ(json::write_compact(*w.document().state().wallpaper.aspect_ratio), R"({"name":"Free","width":0.0,"height":0.0})");
  w.document().set_aspect_ratio(std::pair{1e12, 2.5});
  EXPECT_EQ((*w.document().state().wallpaper.aspect_ratio)["name"], "2147483647:2");
  w.document().set_aspect_ratio(std::nullopt);
  EXPECT_FALSE(w.document().state().wallpaper.aspect_ratio);
  EXPECT_EQ(w.document().undo_stack().size(), 4u);
}

TEST(Setters, SelectedZoomSegment) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  state.zoom_segments = {zoom("z1", 1, 2), zoom("z2", 3, 4)};
  state.zoom_segments[1].focus_point = model::FocusPoint{0.2, 0.8};
  state.zoom_segments[1].transition_in_duration = 0.5;
  state.zoom_segments[1].transition_out_duration = 0.5;
  auto& w = f.open(state);

  w.document().select_item({TrackKind::Zoom, "z1"});
  EXPECT_EQ(w.document().selected_zoom_segment_id(), "z1");
  w.document().set_zoom_target_mode("manual");
  EXPECT_EQ(w.document().state().zoom_segments[0].focus_point, (model::FocusPoint{0.5, 0.5}));
  w.document().set_zoom_level(2.04f, 0.1);
  EXPECT_NEAR(w.document().state().zoom_segments[0].zoom_level, 2.0, 1e-12);
  w.document().set_zoom_speed(0.8f, 0.1);
  EXPECT_NEAR(*w.document().state().zoom_segments[0].transition_in_duration, 0.8, 1e-12);
  EXPECT_NEAR(*w.document().state().zoom_segments[0].transition_out_duration, 0.8, 1e-12);

  w.document().select_item({TrackKind::Zoom, "z2"});
  w.document().set_zoom_target_mode("manual");  // keeps its own point
  EXPECT_EQ(w.document().state().zoom_segments[1].focus_point, (model::FocusPoint{0.2, 0.8}));
  w.document().reset_zoom_speed();
  EXPECT_FALSE(w.document().state().zoom_segments[1].transition_in_duration);
  EXPECT_FALSE(w.document().state().zoom_segments[1].transition_out_duration);
  w.document().reset_zoom_level();
  EXPECT_EQ(w.document().state().zoom_segments[1].zoom_level, model::kDefaultZoomLevel);
  EXPECT_NEAR(w.document().state().zoom_segments[0].zoom_level, 2.0, 1e-12);  // the other segment is untouched

  w.document().select_item({TrackKind::Zoom, "z2"});  // the same item again clears the selection
  EXPECT_FALSE(w.document().selection());
  const auto undo_depth = w.document().undo_stack().size();
  w.document().set_zoom_level(3.0f, 0.1);
  EXPECT_EQ(w.document().undo_stack().size(), undo_depth);

  w.document().select_item({TrackKind::Clips, "a"});  // not a zoom segment
  EXPECT_FALSE(w.document().selected_zoom_segment_id());
  w.document().set_zoom_level(3.0f, 0.1);
  EXPECT_EQ(w.document().undo_stack().size(), undo_depth);
}

TEST(Setters, TimelineZoomIsAViewSetting) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.on_timeline_zoom_slider(800, 1);
  EXPECT_EQ(w.pixels_per_second(), 500);
  EXPECT_EQ(w.document().state().timeline_zoom, 500);
  w.set_timeline_zoom(2);
  EXPECT_EQ(w.pixels_per_second(), 10);
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().revision(), 2u);
}

TEST(Setters, DrawingOptionsApplyToTheSelectedDrawingOnly) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  model::DrawingSegment d;
  d.id = "drawing-1";
  d.start_time = 1;
  d.end_time = 3;
  d.annotations.push_back(editor::Annotation(editor::Annotation::Text{.id = "t", .text = "hello", .font_size = 24}));
  d.annotations.push_back(editor::Annotation(editor::Annotation::Highlight{.id = "h", .opacity = 0.4}));
  state.drawing_segments = {d};
  auto& w = f.open(state);

  w.document().set_drawing_font_size("36");
  EXPECT_EQ(w.document().drawing_options().font_size, 36);
  EXPECT_TRUE(w.document().undo_stack().empty());  // no selection: only the tool default

  w.document().select_item({TrackKind::Drawing, "drawing-1"});
  EXPECT_EQ(w.document().drawing_text(), "hello");
  w.document().set_drawing_font_size("48");
  w.document().set_drawing_highlight_opacity("0.7");
  w.document().set_drawing_text("bye");
  const auto& annotations = w.document().state().drawing_segments[0].annotations;
  EXPECT_EQ(annotations[0].get_if<editor::Annotation::Text>()->font_size, 48);
  EXPECT_EQ(annotations[0].get_if<editor::Annotation::Text>()->text, "bye");
  EXPECT_EQ(annotations[1].get_if<editor::Annotation::Highlight>()->opacity, 0.7);
  EXPECT_EQ(w.document().undo_stack().size(), 3u);

  w.document().set_drawing_number_style("roman");  // a default only, never applied
  w.document().set_drawing_tool("pen");
  EXPECT_EQ(w.document().drawing_options().number_style, "roman");
  EXPECT_EQ(w.document().drawing_options().tool, "pen");
  EXPECT_EQ(w.document().undo_stack().size(), 3u);
}

TEST(Setters, WindowFieldsAreNotEdits) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.commands().set_transcription_model("small");
  EXPECT_EQ(w.commands().transcription_model(), "small");
  w.toggle_cut_tool();
  EXPECT_TRUE(w.cut_tool());
  w.playback().set_scrub_audio(true);
  EXPECT_TRUE(w.document().state().ui.scrub_audio_enabled);
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().revision(), 1u);  // the scrub switch is saved
}

TEST(ItemIds, SkipEveryIdInUse) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  model::DrawingSegment d;
  d.id = "drawing-9";
  d.annotations.push_back(editor::Annotation(editor::Annotation::Pen{.id = "drawing-4"}));
  state.drawing_segments = {d};
  state.zoom_segments = {zoom("zoom-1", 0, 1)};
  auto& w = f.open(state);
  EXPECT_EQ(w.document().new_item_id("zoom"), "zoom-2");
  EXPECT_EQ(w.document().new_item_id("camera"), "camera-3");
  EXPECT_EQ(w.document().new_item_id("drawing"), "drawing-5");  // drawing-4 is an annotation's id
}

TEST(ClipOrder, MoveOneClip) {
  struct Case {
    int from, to;
    std::vector<std::string> order;
    bool edit;
  } cases[] = {
      {0, 2, {"b", "c", "a"}, true},  {2, 0, {"c", "a", "b"}, true}, {0, 3, {"a", "b", "c"}, false},
      {1, 1, {"a", "b", "c"}, false}, {1, -1, {"a", "b", "c"}, false}, {5, 0, {"a", "b", "c"}, false},
      {-1, 0, {"a", "b", "c"}, false},
  };
  for (const auto& c : cases) {
    EditorFixture f;
    auto state = EditorFixture::two_clips();
    state.segments = {clip("a", 0, 1), clip("b", 1, 2), clip("c", 2, 3)};
    auto& w = f.open(state);
    w.document().move_clip(c.from, c.to);
    std::vector<std::string> ids;
    for (const auto& s : w.document().state().segments) ids.push_back(s.id);
    EXPECT_EQ(ids, c.order) << c.from << "->" << c.to;
    EXPECT_EQ(w.document().undo_stack().size(), c.edit ? 1u : 0u);
  }
}

TEST(Sidebar, TabSwitchOpensTheSidebarAndIsSavedNotUndone) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();
  state.ui.sidebar_open = false;
  auto& w = f.open(state);
  w.open_sidebar_tab(8);
  EXPECT_TRUE(w.document().state().ui.sidebar_open);
  EXPECT_EQ(w.document().state().ui.sidebar_tab, "first-frame");
  EXPECT_EQ(w.active_sidebar_tab(), SidebarTab(SidebarTab::FirstFrame));
  EXPECT_TRUE(w.document().undo_stack().empty());
  EXPECT_EQ(w.document().revision(), 1u);
  w.open_sidebar_tab(12);
  EXPECT_EQ(w.document().revision(), 1u);
}

TEST(Sidebar, ClosingFlagOutlivesTheCloseBriefly) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.toggle_sidebar();
  EXPECT_FALSE(w.document().state().ui.sidebar_open);
  EXPECT_TRUE(w.sidebar_closing());
  w.toggle_sidebar();  // reopened at once
  EXPECT_FALSE(w.sidebar_closing());

  // Closed, reopened and closed again: the first close's timer finds a
  // newer generation and leaves the flag to the last close's timer.
  w.toggle_sidebar();
  QElapsedTimer since_first;
  since_first.start();
  ASSERT_TRUE(run_until([&] { return since_first.elapsed() >= EditorFixture::kSidebarClose.count() / 2; }));
  w.toggle_sidebar();
  w.toggle_sidebar();
  QElapsedTimer since_last;
  since_last.start();
  EXPECT_TRUE(w.sidebar_closing());
  ASSERT_TRUE(run_until([&] { return !w.sidebar_closing(); }));
  EXPECT_GE(since_last.elapsed(), EditorFixture::kSidebarClose.count());
  EXPECT_EQ(w.document().revision(), 5u);  // every toggle is saved
  EXPECT_TRUE(w.document().undo_stack().empty());
}

TEST(TimelineCuts, SplitEveryTrackAsOneEdit) {
  EditorFixture f;
  auto state = EditorFixture::two_clips();  // a [0,4) then b [4,10) on the output timeline
  state.zoom_segments = {zoom("z", 5, 8)};
  state.camera_segments = {{"cam", 0, 10}};
  state.music_tracks = {music("m1", "a.mp3", 0, 9), music("m2", "b.mp3", 5, 7)};
  auto& w = f.open(state);
  w.split_at(TrackKind::All, 6);
  const auto& s = w.document().state();
  ASSERT_EQ(s.segments.size(), 3u);
  EXPECT_EQ(s.segments[1].original_end, 6);  // b's source is offset like its output time
  EXPECT_EQ(s.segments[2].id, "b-6000");
  EXPECT_EQ(s.zoom_segments.size(), 2u);
  EXPECT_EQ(s.camera_segments.size(), 2u);
  EXPECT_EQ(s.music_tracks.size(), 4u);  // both music items over the cut
  EXPECT_EQ(w.document().undo_stack().size(), 1u);

  w.split_at(TrackKind::Zoom, 1);  // nothing there
  EXPECT_EQ(w.document().undo_stack().size(), 1u);
}

TEST(TimelineCuts, SpeedStepOfTheSelectedClip) {
  EditorFixture f;
  auto& w = f.open(EditorFixture::two_clips());
  w.document().step_selected_clip_speed(+1);
  EXPECT_TRUE(w.document().undo_stack().empty());  // nothing selected
  w.document().select_item({TrackKind::Clips, "b"});
  EXPECT_EQ(w.document().selected_segment_index(), 1u);
  w.document().step_selected_clip_speed(+1);
  EXPECT_EQ(w.document().state().segments[1].speed, 1.25);
  EXPECT_DOUBLE_EQ(w.document().edited_duration(), 4 + 6 / 1.25);
  EXPECT_EQ(w.document().undo_stack().size(), 1u);
}

}  // namespace
}  // namespace marvokel::video_editor
