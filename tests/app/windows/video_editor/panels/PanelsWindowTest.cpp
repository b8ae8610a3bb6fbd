// The sidebar panels, Reset to Defaults and Delete Video through the live
// editor window on the test desktop: controls found by their ids, real mouse
// and key events, then state.json, the preview and exported movies.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include <cmath>
#include <map>

#include "app/state/ApplySettings.h"
#include "app/windows/video_editor/panels/EditorWindowFixture.h"

namespace marvokel::video_editor {
namespace {

using namespace window_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

double luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The most frequent colour inside `rect` of a grab (the background there), and
// the WCAG contrast of the pixel farthest from it in luminance (the text or
// icon on it).
struct Reading {
  QRgb background = 0;
  double contrast = 1;
};
Reading read_area(const QImage& grab, const QRect& rect) {
  std::map<QRgb, int> counts;
  const QRect inside = rect.intersected(grab.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[grab.pixel(x, y) | 0xFF000000u];
  Reading reading;
  if (counts.empty()) return reading;
  reading.background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  const double lb = luminance(reading.background);
  for (const auto& [colour, count] : counts) {
    const double lt = luminance(colour);
    reading.contrast = std::max(reading.contrast, (std::max(lb, lt) + 0.05) / (std::min(lb, lt) + 0.05));
  }
  return reading;
}

// Light and dark in both directions with the editor open, switched as the
// Settings window switches it: the bars, the sidebar, the time label and the
// icons read as in an editor opened in the new appearance.
TEST_F(PanelsWindowTest, AnAppearanceSwitchRestylesTheOpenEditor) {
  const std::vector<std::pair<const char*, double>> areas{
      {"video-title-bar", 0},       {"video-reset", 3},      {"video-toggle-sidebar", 3},
      {"video-timeline-controls", 0}, {"video-timeline-time", 4.5}, {"timeline-play", 3},
      {"timeline-zoom", 0},         {"video-tab-strip", 0},  {"video-sidebar", 0}};
  const auto close_window = [&] {
    QPointer<VideoEditorWindow> alive(window);
    window->close();
    ASSERT_TRUE(test::run_until([&] { return alive.isNull(); }));
    window = nullptr;
  };
  const auto readings = [&] {
    settle();
    const QImage grab = window->grab().toImage();
    std::map<std::string, Reading> out;
    for (const auto& [id, min_contrast] : areas) {
      QWidget* part = find(window, id);
      EXPECT_NE(part, nullptr) << id;
      if (part) out[id] = read_area(grab, QRect(part->mapTo(window, QPoint(0, 0)), part->size()));
    }
    return std::pair{grab, out};
  };
  for (const auto& [from, to] : {std::pair{"dark", "light"}, std::pair{"light", "dark"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    const bool light = std::string_view(to) == "light";
    // Launched in `from`.
    settings->store()->update([&](config::SettingsConfig& s) { s.appearance.mode = from; });
    theme::install(context.theme, light ? theme::kDark : theme::kLight, "default");
    config::SettingsConfig copy = settings->store()->snapshot();
    open();
    settle();

    state::change_setting([&](config::SettingsConfig& s) { s.appearance.mode = to; }, copy, context);
    ASSERT_EQ(theme::current_mode(context.theme), light ? theme::kLight : theme::kDark);
    auto [switched_grab, switched] = readings();
    EXPECT_TRUE(switched_grab.save(
        QString::fromStdString((artifacts_dir() / ("video-editor-switched-to-" + std::string(to) + ".png")).string())));
    close_window();

    // An editor opened in the new appearance, for comparison.
    open();
    auto [fresh_grab, fresh] = readings();
    for (const auto& [id, min_contrast] : areas) {
      const Reading& a = switched[id];
      const Reading& b = fresh[id];
      EXPECT_TRUE(similar(QColor(a.background), QColor(b.background), 8))
          << id << ": " << QColor(a.background).name().toStdString() << " after the switch, "
          << QColor(b.background).name().toStdString() << " when opened so";
      EXPECT_EQ(luminance(a.background) > 0.5, light) << id;
      EXPECT_GE(a.contrast, min_contrast) << id;
    }
    close_window();
  }
}

TEST_F(PanelsWindowTest, NoPanelSaysItIsMissing) {
  with_side_file("cursor.json", kCursorJson);
  open();
  for (const char* tab : {"cursor", "zoom", "drawing", "camera", "audio", "wallpaper", "keyboard", "subtitle",
                          "first-frame", "export"}) {
    QWidget* panel = show_tab(tab);
    ASSERT_NE(panel, nullptr) << tab;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
      EXPECT_FALSE(label->text().contains("not available")) << tab;
    }
  }
}

TEST_F(PanelsWindowTest, CursorSizeSliderIsOneUndoStepAndGrowsThePointer) {
  with_side_file("cursor.json", kCursorJson);
  open();
  show_tab("cursor");
  screenshot("cursor");
  const QImage before = frame_at(0.5);
  const QRect small = marks_on(before, before.pixelColor(5, 5));
  ASSERT_FALSE(small.isEmpty());

  const auto undo_before = window->document().undo_stack().size();
  // 50..250: the middle of the range is 150 %, the far end 250 %.
  drag_slider(find<QSlider>(window, "cursor-size"), 0.75);
  EXPECT_EQ(window->document().undo_stack().size(), undo_before + 1);
  const double size = saved()["cursorStyle"]["size"].get<double>();
  EXPECT_GE(size, 190);
  EXPECT_EQ(std::fmod(size, 5.0), 0.0);  // on the slider's step
  const QImage after = frame_at(0.5);
  const QRect large = marks_on(after, after.pixelColor(5, 5));
  EXPECT_GT(large.height(), small.height() * 1.5);
}

// A recording as the recorder writes one when the pointer moves while the
// capture starts: what it saw before the movie's first frame all at 0, from
// the bar's button (where the recording also ends) to where the pointer was
// when the movie began, resting there. The first picture the editor shows,
// at 0:00, and the picture after a seek to 0 show one pointer, there.
TEST_F(PanelsWindowTest, TheFirstPictureShowsThePointerWhereItWasWhenTheMovieBegan) {
  with_side_file("cursor.json", R"({"recordingArea": {"width": 320, "height": 240},
 "events": [
  {"timestamp": 0, "x": 0.9, "y": 0.08, "type": "move", "cursor": "arrow"},
  {"timestamp": 0, "x": 0.7, "y": 0.3, "type": "move"},
  {"timestamp": 0, "x": 0.5, "y": 0.5, "type": "move"},
  {"timestamp": 0, "x": 0.3, "y": 0.7, "type": "move"},
  {"timestamp": 1.0, "x": 0.3, "y": 0.7, "type": "move"},
  {"timestamp": 2.8, "x": 0.9, "y": 0.08, "type": "move"},
  {"timestamp": 2.9, "x": 0.9, "y": 0.08, "type": "down", "button": "left"},
  {"timestamp": 2.9, "x": 0.9, "y": 0.08, "type": "up", "button": "left"}],
 "meta": {"startTime": "2026-01-01T00:00:00Z", "duration": 2.9, "sampleRate": 10}})");
  VideoEditorWindow::open(context, bundle, true);
  ASSERT_TRUE(test::run_until([&] {
    const auto handle = registry::window_handle(registry::WindowKind::VideoEditor);
    auto* opened = handle ? handle->view<VideoEditorWindow>() : nullptr;
    return opened && !opened->playback().current_frame().isNull();
  }, kLong));
  const auto handle = registry::window_handle(registry::WindowKind::VideoEditor);
  const QImage first = handle->view<VideoEditorWindow>()->playback().current_frame();
  opened_window();
  ASSERT_EQ(window->playback().playhead(), 0.0);
  const QImage zero = frame_at(0);

  // The pointer's hotspot at (96, 168) of the 320 x 240 movie; the arrow
  // reaches about 20 px right of it and 35 px below.
  for (const auto& [name, frame] : {std::pair{"first", first}, std::pair{"after a seek to 0", zero}}) {
    SCOPED_TRACE(name);
    const double s = frame.width() / 320.0;
    const QRect marks = marks_on(frame, frame.pixelColor(5, 5));
    ASSERT_FALSE(marks.isEmpty()) << "no pointer";
    const QRect around(QPoint(int((96 - 12) * s), int((168 - 12) * s)), QPoint(int((96 + 32) * s), int((168 + 48) * s)));
    EXPECT_TRUE(around.contains(marks)) << "the pointer's marks span " << marks.x() << "," << marks.y() << " "
                                        << marks.width() << "x" << marks.height() << " of " << frame.width() << "x"
                                        << frame.height();
  }
  first.save(QString::fromStdString((artifacts_dir() / "video-first-picture-pointer.png").string()));
}

// A save of the project changes nothing a panel shows, so the panel under
// the pointer stays: a click whose press came before the save and whose
// release after it still lands (the autosave comes half a second after an
// edit, when the next click may be under way).
TEST_F(PanelsWindowTest, AClickHeldThroughASaveStillLands) {
  with_side_file("cursor.json", kCursorJson);
  open();
  window->set_delays_for_tests(1h, 10ms);  // this test saves when it wants
  show_tab("cursor");
  click(find(window, "panel-toggle-Cursor Overlay"));
  ASSERT_FALSE(window->document().state().cursor_style.enabled);
  ASSERT_LT(window->document().saved_revision(), window->document().revision());

  QPointer<QWidget> toggle = find(window, "panel-toggle-Cursor Overlay");
  ASSERT_NE(toggle, nullptr);
  QTest::mousePress(toggle, Qt::LeftButton, {}, toggle->rect().center());
  ASSERT_TRUE(window->document().save_now());
  ASSERT_EQ(window->document().saved_revision(), window->document().revision());
  frame_at(1.0);  // the window renders again
  ASSERT_FALSE(toggle.isNull()) << "the panel was built anew";
  ASSERT_TRUE(toggle->isVisible());
  QTest::mouseRelease(toggle, Qt::LeftButton, {}, toggle->rect().center());
  settle();
  EXPECT_TRUE(window->document().state().cursor_style.enabled);
}

TEST_F(PanelsWindowTest, CameraPositionMovesTheBubble) {
  ASSERT_TRUE(test::make_movie(bundle / "camera.mov", "color=c=red:s=160x120:r=30:d=3",
                               "-c:v libx264 -pix_fmt yuv420p"));
  model::VideoEditorState state;
  state.camera_segments = {model::CameraSegment{"cam-1", 0, 3}};
  ASSERT_TRUE(VideoEditorDocument::save_state(bundle, state, true));
  open();
  show_tab("camera");
  screenshot("camera");
  click(find(window, "camera-pos-0-0"));
  EXPECT_EQ(saved()["cameraStyle"]["position"], "top-left");
  const QImage frame = frame_at(1.0);
  // The red bubble sits in the top-left quarter now, not the bottom-right.
  const QColor top_left = frame.pixelColor(frame.width() / 8, frame.height() / 6);
  const QColor bottom_right = frame.pixelColor(frame.width() * 7 / 8, frame.height() * 5 / 6);
  EXPECT_GT(top_left.red(), 180) << top_left.name().toStdString();
  EXPECT_LT(bottom_right.red(), 120) << bottom_right.name().toStdString();
}

TEST_F(PanelsWindowTest, SubtitlePositionTopMovesTheCaption) {
  with_side_file("subtitle.json", R"({"segments": [{"start": 0, "end": 3, "text": "Hello there"}],
    "meta": {"generatedAt": "2026-01-01T00:00:00+00:00", "language": "en", "model": "small", "prompt": "demo"}})");
  // Captions are sized for full-size output: a 720p recording leaves room.
  fs::remove(bundle / "recording.mov");
  ASSERT_TRUE(test::make_movie(bundle / "recording.mov", "color=c=0x2040c0:s=1280x720:r=30:d=3",
                               "-c:v libx264 -pix_fmt yuv420p"));
  open();
  show_tab("subtitle");
  screenshot("subtitle");
  bool summary_shown = false;
  for (QLabel* label : find(window, "video-panel")->findChildren<QLabel*>())
    summary_shown = summary_shown || label->text() == "1 segments · Generated with small model · Using custom prompt";
  EXPECT_TRUE(summary_shown);

  const QImage bottom = frame_at(1.0);
  choose(find<QComboBox>(window, "subtitle-position"), "Top");
  EXPECT_EQ(saved()["subtitleStyle"]["position"], "top");
  const QImage top = frame_at(1.0);
  bottom.save(QString::fromStdString((artifacts_dir() / "video-panel-subtitle-bottom-frame.png").string()));
  top.save(QString::fromStdString((artifacts_dir() / "video-panel-subtitle-top-frame.png").string()));
  const QColor blue = bottom.pixelColor(5, 5);
  const QRect below = marks_on(bottom, blue), above = marks_on(top, blue);
  ASSERT_FALSE(below.isEmpty());
  ASSERT_FALSE(above.isEmpty());
  EXPECT_LT(above.center().y(), bottom.height() / 2);
  EXPECT_GT(below.center().y(), bottom.height() / 2);
}

TEST_F(PanelsWindowTest, KeyboardAndAudioPanelsStoreTheirSwitches) {
  with_side_file("keys.json", R"({"events": []})");
  open();
  show_tab("keyboard");
  click(find(window, "keyboard-visible"));
  screenshot("keyboard");
  EXPECT_EQ(saved()["keyboardStyle"]["visible"], true);
  // Shown once the overlay is on, in the panel as built again a turn later.
  ASSERT_TRUE(test::run_until([&] { return find(window, "keyboard-font-size") != nullptr; }));
  click(find(window, "keyboard-reset"));
  EXPECT_EQ(saved()["keyboardStyle"]["visible"], false);

  show_tab("audio");
  click(find(window, "audio-keyboard-enabled"));
  ASSERT_TRUE(test::run_until([&] { return find(window, "audio-keyboard-type") != nullptr; }));
  choose(find<QComboBox>(window, "audio-keyboard-type"), "Cherry MX Red");
  screenshot("audio");
  const json::Json audio = saved()["audioStyle"];
  EXPECT_EQ(audio["keyboardSoundEnabled"], true);
  EXPECT_EQ(audio["keyboardSoundType"], "cherry-red");
}

TEST_F(PanelsWindowTest, AutoZoomFromTheZoomPanel) {
  with_side_file("cursor.json", kCursorJson);
  open();
  show_tab("zoom");
  screenshot("zoom");
  ASSERT_TRUE(find(window, "zoom-auto-generate")->isEnabled());
  click(find(window, "zoom-auto-generate"));
  const json::Json zooms = saved()["zoomSegments"];
  ASSERT_FALSE(zooms.empty());
  EXPECT_EQ(zooms[0]["id"].get<std::string>().rfind("auto-zoom-", 0), 0u);
  // The preview is magnified inside the segment.
  const double inside = (zooms[0]["startTime"].get<double>() + zooms[0]["endTime"].get<double>()) / 2;
  const QImage zoomed = frame_at(inside);
  EXPECT_FALSE(zoomed.isNull());
  // Once more: the automatic segments are replaced, not added.
  click(find(window, "zoom-auto-generate"));
  EXPECT_EQ(saved()["zoomSegments"].size(), zooms.size());
}

TEST_F(PanelsWindowTest, WallpaperPresetPaintsThePaddingOfTheExport) {
  open();
  show_tab("wallpaper");
  screenshot("wallpaper");
  const auto builtins = wallpaper_svg::builtin_wallpapers();
  std::size_t ocean = 0;
  while (builtins[ocean].id != "ocean-depth") ++ocean;
  click(find(window, QString::number(2000 + ocean)));
  const json::Json wallpaper = saved()["wallpaper"];
  EXPECT_EQ(wallpaper["enabled"], true);
  EXPECT_EQ(wallpaper["gradient"]["id"], "ocean-depth");
  EXPECT_EQ(wallpaper["padding"], 50.0);
  screenshot("wallpaper-chosen");
  // A preview corner shows the wallpaper, not the recording's blue.
  const QImage preview = frame_at(0.5);
  EXPECT_FALSE(similar(preview.pixelColor(2, 2), QColor(0x20, 0x40, 0xc0)));

  // Export through the panel's button; the padding has the wallpaper's colour.
  show_tab("export");
  choose(find<QComboBox>(window, "export-resolution"), "720p (1280x720)");
  const fs::path out = export_movie("ocean.mp4");
  const QImage frame = first_frame(out);
  ASSERT_FALSE(frame.isNull());
  const auto& ocean_svg = builtins[ocean];
  const auto reference = wallpaper_svg::render_cached(ocean_svg.id, ocean_svg.svg, frame.width(), frame.height());
  ASSERT_TRUE(reference);
  const QImage expected = reference->convertToFormat(QImage::Format_RGB32);
  for (const QPoint at : {QPoint(4, 4), QPoint(frame.width() - 5, frame.height() - 5)}) {
    EXPECT_TRUE(similar(frame.pixelColor(at), expected.pixelColor(at)))
        << frame.pixelColor(at).name().toStdString() << " vs " << expected.pixelColor(at).name().toStdString();
  }
}

TEST_F(PanelsWindowTest, CursorTwiceAsLargeInTheExport) {
  with_side_file("cursor.json", kCursorJson);
  auto export_with_size = [&](const char* name) {
    const QImage frame = first_frame(export_movie(name));
    return marks_on(frame, frame.pixelColor(3, 3));
  };
  open();
  show_tab("export");
  choose(find<QComboBox>(window, "export-resolution"), "720p (1280x720)");
  const QRect normal = export_with_size("normal.mp4");
  // 50..250 %: the far end of the slider, then back to 200 with the keys.
  show_tab("cursor");
  QSlider* slider = find<QSlider>(window, "cursor-size");
  drag_slider(slider, 0.75);
  const double factor = window->document().state().cursor_style.size / 100.0;
  ASSERT_NEAR(factor, 2.0, 0.1) << "the drag lands near 200 %";
  const QRect doubled = export_with_size("doubled.mp4");
  ASSERT_FALSE(normal.isEmpty());
  EXPECT_NEAR(static_cast<double>(doubled.height()) / normal.height(), factor, 0.3);
  EXPECT_NEAR(static_cast<double>(doubled.width()) / normal.width(), factor, 0.3);
}

TEST_F(PanelsWindowTest, FirstFrameImageFromTheOpenPanel) {
  const fs::path image = tree / "green.png";
  QImage green(64, 36, QImage::Format_RGB32);
  green.fill(QColor(0, 200, 0));
  ASSERT_TRUE(green.save(QString::fromStdString(image.string())));
  open();
  show_tab("first-frame");
  screenshot("first-frame");
  click(find(window, "first-frame-upload"));
  // The open panel: the file name typed, then Enter.
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
    return dialog != nullptr;
  }));
  // A second press while the panel is open opens nothing more.
  click(find(window, "first-frame-upload"));
  int open_dialogs = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<QFileDialog*>(top) && top->isVisible()) ++open_dialogs;
  EXPECT_EQ(open_dialogs, 1);
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, QString::fromStdString(image.string()));
  QTest::keyClick(name, Qt::Key_Return);
  const json::Json first = [&] {
    EXPECT_TRUE(test::run_until([&] { return window->document().state().first_frame.enabled; }));
    return saved()["firstFrame"];
  }();
  EXPECT_EQ(first["imageData"], image.string());
  EXPECT_EQ(first["enabled"], true);
  ASSERT_TRUE(test::run_until([&] { return find(window, "first-frame-replace") != nullptr; }));
  screenshot("first-frame-chosen");
  // The preview's lead-in shows the picture.
  const QImage lead_in = frame_at(0);
  EXPECT_TRUE(similar(lead_in.pixelColor(lead_in.width() / 2, lead_in.height() / 2), QColor(0, 200, 0)));
  click(find(window, "first-frame-remove"));
  EXPECT_EQ(saved()["firstFrame"]["enabled"], false);
}

TEST_F(PanelsWindowTest, DrawingStyleAppliesToTheSelectedDrawing) {
  model::VideoEditorState state;
  model::DrawingSegment drawing;
  drawing.id = "drawing-1";
  drawing.start_time = 0;
  drawing.end_time = 3;
  drawing.canvas_width = 320;
  drawing.canvas_height = 240;
  drawing.annotations.push_back(editor::Annotation(editor::Annotation::Rectangle{
      "r1", 40, 40, 120, 80, "#f43f5e", 4, std::nullopt}));
  state.drawing_segments = {drawing};
  ASSERT_TRUE(VideoEditorDocument::save_state(bundle, state, false));
  open();
  // The timeline's selection stands in for a click on the drawing's item.
  window->document().select_item(ItemSelection{TrackKind::Drawing, "drawing-1"});
  show_tab("drawing");
  screenshot("drawing");
  ASSERT_NE(find(window, "drawing-fill"), nullptr);  // a rectangle's style is shown
  click(find(window, "drawing-fill-filled"));
  const json::Json saved_drawing = saved()["drawingSegments"][0]["annotations"][0];
  EXPECT_EQ(saved_drawing.dump().find("\"fill\":\"#f43f5e\"") != std::string::npos, true) << saved_drawing.dump();
  // The filled rectangle covers its middle in the preview.
  const QImage frame = frame_at(1.0);
  const QPoint middle(frame.width() * 100 / 320, frame.height() * 80 / 240);
  EXPECT_GT(frame.pixelColor(middle).red(), 180) << frame.pixelColor(middle).name().toStdString();
  click(find(window, "drawing-tool-highlight"));
  EXPECT_EQ(window->document().drawing_options().tool, "highlight");
}

TEST_F(PanelsWindowTest, ResetToDefaultsAfterConfirming) {
  open();
  const json::Json fresh = model::VideoEditorState::serialize(window->document().state());
  show_tab("camera");
  window->document().set_cursor_enabled(false);
  window->document().set_camera_position("top-left");
  ASSERT_FALSE(window->document().undo_stack().empty());

  // Cancelled: nothing changes; the question can be asked again.
  click(find(window, "video-reset"));
  auto* layer = find(window, "video-editor-confirmation");
  ASSERT_NE(layer, nullptr);
  screenshot("reset-confirmation");
  click(find(window, "video-editor-confirmation-cancel"));
  ASSERT_TRUE(test::run_until([&] { return !window->pending_confirmation(); }));
  EXPECT_FALSE(window->document().state().cursor_style.enabled);

  click(find(window, "video-reset"));
  ASSERT_NE(find(window, "video-editor-confirmation"), nullptr);
  click(find(window, "video-editor-confirmation-confirm"));
  ASSERT_TRUE(test::run_until([&] { return window->document().state().cursor_style.enabled; }));
  EXPECT_TRUE(window->document().undo_stack().empty());
  EXPECT_TRUE(window->document().redo_stack().empty());
  json::Json reset = saved();
  json::Json expected = fresh;
  for (auto* j : {&reset, &expected}) {
    j->erase("savedAt");
    j->erase("segments");
  }
  EXPECT_EQ(reset, expected);
}

TEST_F(PanelsWindowTest, DeleteVideoAsksInTheWindow) {
  history_store::HistoryItem item;
  item.id = "rec-1";
  item.timestamp = 1;
  item.original_path = bundle.string();
  item.kind = history_store::HistoryItemKind::Video;
  (void)history_store::add_item(config_dir, item, 10);
  ASSERT_EQ(history_store::read_items_or_empty(config_dir).size(), 1u);
  open();

  click(find(window, "video-delete"));
  ASSERT_NE(find(window, "video-editor-confirmation"), nullptr);
  screenshot("delete-confirmation");
  click(find(window, "video-editor-confirmation-cancel"));
  ASSERT_TRUE(test::run_until([&] { return !window->pending_confirmation(); }));
  EXPECT_TRUE(fs::exists(bundle));
  EXPECT_EQ(history_store::read_items_or_empty(config_dir).size(), 1u);

  // A second press asks again; confirmed, the recording and its entry go.
  click(find(window, "video-delete"));
  ASSERT_NE(find(window, "video-editor-confirmation"), nullptr);
  QPointer<VideoEditorWindow> alive(window);
  click(find(window, "video-editor-confirmation-confirm"));
  ASSERT_TRUE(test::run_until([&] { return alive.isNull(); }, kLong));
  window = nullptr;
  EXPECT_FALSE(fs::exists(bundle));
  EXPECT_TRUE(history_store::read_items_or_empty(config_dir).empty());
}

TEST_F(PanelsWindowTest, DeviceFrameOfAPhoneRecordingShowsInTheExport) {
  // A portrait phone recording in green, 360 x 640, marked as made from a phone.
  ASSERT_TRUE(test::make_movie(bundle / "recording.mov", "color=c=0x20c040:s=360x640:r=30:d=2",
                               "-c:v libx264 -pix_fmt yuv420p"));
  model::VideoEditorState phone;
  model::VideoEditorState::reset_to_defaults(phone);
  phone.recording_type = "ios-device";
  ASSERT_TRUE(VideoEditorDocument::save_state(bundle, phone, false));
  open();

  // The switch is offered once a background is on.
  show_tab("wallpaper");
  click(find(window, QString::number(2000)));  // the first built-in wallpaper
  ASSERT_TRUE(test::run_until([&] { return find(window, "wallpaper-device-frame") != nullptr; }));
  click(find(window, "wallpaper-device-frame"));
  EXPECT_EQ(saved()["wallpaper"]["deviceFrame"], true);
  screenshot("device-frame");

  const QImage frame = first_frame(export_movie("phone.mp4"));
  ASSERT_FALSE(frame.isNull());
  frame.save(QString::fromStdString((artifacts_dir() / "video-panel-device-frame-export.png").string()));

  // The recording's green, framed by the phone's dark bezel on each side.
  QRect screen;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (similar(frame.pixelColor(x, y), QColor(0x20, 0xc0, 0x40))) screen |= QRect(x, y, 1, 1);
  ASSERT_FALSE(screen.isEmpty());
  const QColor body(0x1a, 0x1a, 0x1a);
  const QPoint centre = screen.center();
  for (const QPoint at : {QPoint(screen.left() - 2, centre.y()), QPoint(screen.right() + 2, centre.y()),
                          QPoint(centre.x(), screen.top() - 2), QPoint(centre.x(), screen.bottom() + 2)}) {
    EXPECT_TRUE(similar(frame.pixelColor(at), body, 24))
        << at.x() << "," << at.y() << " " << frame.pixelColor(at).name().toStdString();
  }
}

TEST_F(PanelsWindowTest, MusicAddedInTheAudioTabIsHeardInTheExportAndRemovedFromItsCard) {
  const fs::path tune = tree / "tune.m4a";
  ASSERT_TRUE(test::make_movie(tune, "sine=frequency=440:duration=3", "-c:a aac"));
  open();
  show_tab("audio");
  click(find(window, "audio-add-music"));
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
    return dialog != nullptr;
  }));
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, QString::fromStdString(tune.string()));
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(test::run_until([&] { return window->document().state().music_tracks.size() == 1; }));
  const std::string id = window->document().state().music_tracks[0].id;
  ASSERT_TRUE(test::run_until([&] { return find(window, QString::fromStdString("music-remove-" + id)) != nullptr; }));
  EXPECT_EQ(saved()["musicTracks"].size(), 1u);
  screenshot("audio-music");

  // The recording itself is silent: what the export plays is the tune.
  const fs::path out = export_movie("with-music.mp4");
  const auto level = test::command_output("ffmpeg -v info -nostdin -i '" + out.string() +
                                          "' -map 0:a:0 -af volumedetect -f null - 2>&1 | grep mean_volume");
  ASSERT_EQ(level.status, 0) << "no audio in the export";
  const auto at = level.out.find("mean_volume: ");
  ASSERT_NE(at, std::string::npos) << level.out;
  EXPECT_GT(std::stod(level.out.substr(at + 13)), -40.0) << level.out;

  show_tab("audio");
  click(find(window, QString::fromStdString("music-remove-" + id)));
  EXPECT_TRUE(test::run_until([&] { return window->document().state().music_tracks.empty(); }));
  EXPECT_TRUE(test::run_until([&] { return find(window, QString::fromStdString("music-remove-" + id)) == nullptr; }));
}

}  // namespace
}  // namespace marvokel::video_editor
