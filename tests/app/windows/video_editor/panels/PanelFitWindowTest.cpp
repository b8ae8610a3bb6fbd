// Every sidebar panel fits the sidebar: at its narrowest, default and widest
// width, in the light and the dark theme, no control is cut by the sidebar's
// sides or by its own size, none lies under the tab strip and none overlaps
// another. The panels show what a full project has: a selected zoom range,
// subtitles, camera, keys, microphone and cursor tracks.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/windows/video_editor/panels/EditorWindowFixture.h"
#include "app/windows/video_editor/view/LayoutMath.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using PanelFitWindowTest = PanelsWindowTest;

constexpr const char* kTabs[] = {"cursor",   "zoom",     "drawing",  "camera",      "audio",
                                 "wallpaper", "keyboard", "subtitle", "first-frame", "export"};

TEST_F(PanelFitWindowTest, EveryPanelFitsTheSidebarAtEveryWidthInBothThemes) {
  with_side_file("cursor.json", kCursorJson);
  with_side_file("keys.json", R"({"events": [
    {"timestamp": 0.5, "key": "s", "keyCode": 39, "modifiers": ["control", "shift"], "type": "down"},
    {"timestamp": 0.6, "key": "s", "keyCode": 39, "modifiers": ["control", "shift"], "type": "up"}]})");
  with_side_file("subtitle.json", R"({"segments": [{"start": 0, "end": 3, "text": "Hello there"}],
    "meta": {"generatedAt": "2026-01-01T00:00:00+00:00", "language": "en", "model": "medium",
             "prompt": "Names of the speakers"}})");
  ASSERT_TRUE(test::make_movie(bundle / "camera.mov", "color=c=red:s=160x120:r=30:d=3",
                               "-c:v libx264 -pix_fmt yuv420p"));
  ASSERT_TRUE(test::make_media(bundle / "mic.m4a", "-f lavfi -i sine=f=300:r=48000:d=3 -ac 2 -c:a aac"));
  // A zoom range at 150 % with slow transitions, a drawing and a camera range.
  model::VideoEditorState state;
  model::ZoomSegment zoom;
  zoom.id = "zoom-1";
  zoom.start_time = 0.5;
  zoom.end_time = 2.5;
  zoom.zoom_level = 1.5;
  zoom.transition_in_duration = 1.2;
  zoom.transition_out_duration = 1.2;
  state.zoom_segments = {zoom};
  state.camera_segments = {model::CameraSegment{"cam-1", 0, 3}};
  ASSERT_TRUE(VideoEditorDocument::save_state(bundle, state, true));

  for (const auto& [theme_name, theme] : {std::pair{"light", theme::kLight}, std::pair{"dark", theme::kDark}}) {
    SCOPED_TRACE(theme_name);
    theme::install(context.theme, theme, "default");
    open();
    // The zoom range picked on the timeline, as a person does.
    show_tab("zoom");
    QWidget* range = find(window, "clip-zoom-1");
    ASSERT_NE(range, nullptr);
    click(range);
    ASSERT_EQ(window->document().selected_zoom_segment_id(), std::optional<std::string>("zoom-1"));

    // Default, then narrowest and widest, dragged at the sidebar's edge.
    for (const auto& [width_name, dx] : {std::pair{"default", 0}, std::pair{"narrowest", 1000},
                                         std::pair{"widest", -1000}}) {
      SCOPED_TRACE(width_name);
      if (dx != 0) drag_sidebar_edge(window, dx);
      const int expected = std::string_view(width_name) == "default"     ? kDefaultSidebarWidth
                           : std::string_view(width_name) == "narrowest" ? kMinSidebarWidth
                                                                          : kMaxSidebarWidth;
      ASSERT_EQ(static_cast<int>(window->sidebar_width()), expected);
      for (const char* tab : kTabs) {
        SCOPED_TRACE(tab);
        QWidget* panel = show_tab(tab);
        ASSERT_NE(panel, nullptr);
        settle();
        for (const std::string& misfit : misfits(window, panel)) ADD_FAILURE() << misfit;
        find(window, "video-sidebar")
            ->parentWidget()
            ->grab()
            .save(QString::fromStdString(
                (artifacts_dir() / fmt::format("video-panel-fit-{}-{}-{}.png", theme_name, width_name, tab))
                    .string()));
      }
    }
    QPointer<VideoEditorWindow> alive(window);
    window->close();
    ASSERT_TRUE(test::run_until([&] { return alive.isNull(); }));
    window = nullptr;
  }
}

}  // namespace
}  // namespace marvokel::video_editor
