// The coordinator against the scripted fake daemon: what reaches the daemon
// for a selection, where the file ends up, which toast a failure shows, and
// what happens to a request that is abandoned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <regex>

#include "app/capture/CaptureFixture.h"
#include "app/capture/SessionState.h"
#include "common/files/FileIo.h"
#include "common/json/Json.h"
#include "support/Clipboard.h"
#include "support/LoggedErrors.h"
#include "support/QtWait.h"

namespace marvokel::capture {
namespace {

namespace fs = std::filesystem;
using test_support::CaptureFixture;
using test_support::Toast;
using Lines = std::vector<std::string>;
using marvokel::test::run_until;

CaptureRequest area_request(OverlayPurpose purpose = OverlayPurpose::Screenshot) {
  CaptureRequest request;
  request.area = CaptureArea{.x = 10, .y = 20, .width = 8, .height = 8, .scale_factor = 1.0, .display_origin_x = 0,
                             .display_origin_y = 0, .display_id = 77};
  request.purpose = purpose;
  request.excluded_window_ids = {5, 6};
  return request;
}

using marvokel::test::clipboard_png;

void clear_clipboard() { QApplication::clipboard()->clear(); }

json::Json params_of(const std::string& line) { return json::parse_strict(line).value()["params"]; }

// Copying only: no preview and no editor, so the tests see the file, the
// clipboard and the history.
void copy_only(config::SettingsConfig& s) { s.screenshot.capture_to_clipboard = true; }

TEST(Coordinator, AnAreaSelectionIsCapturedIntoAHiddenFileAndSavedUnderItsName) {
  CaptureFixture f("ready\nhang\n");
  const fs::path png = f.fixture_png("shot.png");
  f.fake.setScript("ready\nread\nwrite-path 1 " + png.string() + "\nreply 1 {}\nhang\n");
  f.configure(copy_only);
  f.configure([](config::SettingsConfig& s) { s.storage.naming_pattern = "Grab %type"; });
  clear_clipboard();

  f.coordinator().handle_selection(area_request());
  const std::string bytes = files::read_file(png).value();
  ASSERT_TRUE(run_until([&] { return clipboard_png() == bytes && f.history().size() == 1; }));

  EXPECT_EQ(f.stored(), std::vector<fs::path>{f.tree / "shots/Grab Screenshot.png"});
  EXPECT_EQ(files::read_file(f.tree / "shots/Grab Screenshot.png").value(), bytes);
  EXPECT_EQ(f.history()[0].original_path, (f.tree / "shots/Grab Screenshot.png").string());
  EXPECT_EQ(f.recorded->toast_list(), std::vector<Toast>{});

  // The request: the area, then the hidden temporary path next to the
  // destination, live (nothing frozen), without the overlay's windows.
  const auto received = f.fake.received();
  ASSERT_EQ(received.size(), 1u);
  const json::Json params = params_of(received[0]);
  std::vector<std::string> keys;
  for (const auto& [key, value] : params.items()) keys.push_back(key);
  EXPECT_EQ(keys, (Lines{"x", "y", "width", "height", "scaleFactor", "displayOriginX", "displayOriginY", "displayId",
                         "path", "cached", "excludedWindowIds"}));
  EXPECT_EQ(params["displayId"], 77);
  EXPECT_EQ(params["cached"], false);
  EXPECT_EQ(params["excludedWindowIds"], json::Json::parse("[5,6]"));
  const fs::path temporary = params["path"].get<std::string>();
  EXPECT_EQ(temporary.parent_path(), f.tree / "shots");
  EXPECT_TRUE(std::regex_match(temporary.filename().string(), std::regex(R"(\.marvokel-\d+-\d+-\d+\.tmp\.png)")));
}

// A naming pattern of white space only counts as none, as the settings
// window says: the default pattern names the file, never a hidden ".png".
TEST(Coordinator, ABlankNamingPatternNamesTheScreenshotByTheDefaultPattern) {
  for (const std::string pattern : {"", "  \t "}) {
    CaptureFixture f("ready\nhang\n");
    const fs::path png = f.fixture_png("shot.png");
    f.fake.setScript("ready\nread\nwrite-path 1 " + png.string() + "\nreply 1 {}\nhang\n");
    f.configure(copy_only);
    f.configure([&](config::SettingsConfig& s) { s.storage.naming_pattern = pattern; });

    f.coordinator().handle_selection(area_request());
    ASSERT_TRUE(run_until([&] { return f.history().size() == 1; })) << '"' << pattern << '"';
    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 1u) << '"' << pattern << '"';
    const std::string name = stored[0].filename().string();
    EXPECT_TRUE(name.starts_with("Screenshot ") && name.ends_with(".png")) << name;
  }
}
TEST(Coordinator, FailedCapturesShowTheOutermostMessageAndKeepOnlyFilesTheyName) {
  struct Case {
    const char* name;
    std::string script;
    std::string message;  // a regular expression
    bool temporary_kept;
  };
  const std::vector<Case> cases = {
      {"definite daemon failure", "read\nfail 1 CAPTURE_FAILED Display not found\nhang",
       "capture-area failed: Display not found", false},
      {"another code", "read\nfail 1 STITCH_ERROR odd\nhang", "Capture data may be available at .*/shots/\\.marvokel-.*",
       true},
      {"no answer in time", "hang", "Capture data may be available at .*/shots/\\.marvokel-.*", true},
      {"success without a file", "read\nreply 1 {}\nhang", "The screenshot produced no image", false},
  };
  for (const auto& c : cases) {
    CaptureFixture f("ready\n" + c.script + "\n", std::chrono::milliseconds(300));
    f.configure(copy_only);
    f.coordinator().handle_selection(area_request());
    ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); })) << c.name;
    const auto toasts = f.recorded->toast_list();
    ASSERT_EQ(toasts.size(), 1u) << c.name;
    EXPECT_EQ(toasts[0].first, "Capture Failed") << c.name;
    EXPECT_TRUE(std::regex_match(toasts[0].second, std::regex(c.message))) << c.name << ": " << toasts[0].second;
    EXPECT_EQ(f.stored().size(), c.temporary_kept ? 1u : 0u) << c.name;
    if (c.temporary_kept) {
      EXPECT_NE(toasts[0].second.find(f.stored()[0].string()), std::string::npos) << c.name;
    }
    EXPECT_TRUE(f.history().empty()) << c.name;
  }
}

TEST(Coordinator, AbandonedRequestsCaptureNothingReleaseTheirGenerationAndGiveTheHoldBack) {
  struct Case {
    const char* name;
    OverlayPurpose purpose;
    bool stale_session;
    std::vector<Toast> toasts;
  };
  const std::vector<Case> cases = {
      {"stale screenshot", OverlayPurpose::Screenshot, true, {}},
      {"editor capture awaited by nobody", OverlayPurpose::EditorCapture, false, {}},
  };
  for (const auto& c : cases) {
    CaptureFixture f("ready\nserve\n");
    ASSERT_TRUE(f.client->ensure_started());
    auto generations = f.generations();
    const auto g = generations->issue();
    generations->finish_freeze(g, false);
    record_generation(f.context, g);

    CaptureRequest request = area_request(c.purpose);
    request.generation = g;
    request.frozen_frame = generations->reserve();
    auto hold = std::make_shared<intents::DesktopIconHold>(f.context.desktop_icons, f.client);
    std::weak_ptr<intents::DesktopIconHold> watch = hold;
    request.icon_hold = std::move(hold);
    request.session_number = session_number(f.context);
    if (c.stale_session) advance_session_number(f.context);

    f.coordinator().handle_selection(std::move(request));
    ASSERT_TRUE(run_until([&] { return f.context.overlay_session.release_owed == std::nullopt; })) << c.name;
    EXPECT_EQ(f.methods(), Lines{"freeze-screen release"}) << c.name;
    EXPECT_EQ(generations->reservations(g), 0u) << c.name;
    EXPECT_TRUE(run_until([&] { return watch.expired(); })) << c.name;
    EXPECT_EQ(f.recorded->toast_list(), c.toasts) << c.name;
    EXPECT_TRUE(f.stored().empty()) << c.name;
  }
}

TEST(Coordinator, DesktopIconsAreHiddenForTheCaptureAndShownAgainAfterIt) {
  CaptureFixture f("ready\nserve\n");
  f.configure(copy_only);
  f.configure([](config::SettingsConfig& s) { s.screenshot.hide_desktop_icons = true; });
  f.coordinator().handle_selection(area_request());
  // serve answers the capture without writing a file.
  ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); }));
  f.context.desktop_icons->wait_for_pending_jobs();
  EXPECT_EQ(f.methods(), (Lines{"desktop-helper hide", "screenshot capture-area", "desktop-helper show"}));
  EXPECT_FALSE(f.context.desktop_icons->hidden());
}

TEST(Coordinator, IconsThatCannotBeHiddenEndTheRequestWithTheFlowsTitle) {
  test::AllowLoggedErrors expected_errors;
  CaptureFixture f("ready\nread\nfail 1 CAPTURE_FAILED no desktop\nread\nreply 2 {}\nserve\n");
  f.configure([](config::SettingsConfig& s) { s.screenshot.hide_desktop_icons = true; });
  auto generations = f.generations();
  const auto g = generations->issue();
  generations->finish_freeze(g, true);
  CaptureRequest request = area_request(OverlayPurpose::Screenshot);
  request.generation = g;
  f.coordinator().handle_selection(std::move(request));
  ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); }));
  EXPECT_EQ(f.recorded->toast_list(), (std::vector<Toast>{{"Capture Failed", "Could not hide desktop icons"}}));
  f.context.desktop_icons->wait_for_pending_jobs();
  // The failed hide is undone, nothing is captured, the generation is released.
  ASSERT_TRUE(run_until([&] { return f.methods().size() == 3; }));
  EXPECT_EQ(f.methods(), (Lines{"desktop-helper hide", "desktop-helper show", "freeze-screen release"}));
}

TEST(Coordinator, AWindowIsCutFromTheFrozenFramesOnlyWhileFrozenForItsGeneration) {
  for (const bool frozen : {false, true}) {
    CaptureFixture f("ready\nserve\n");
    f.configure(copy_only);
    auto generations = f.generations();
    WindowCaptureRequest request;
    request.bounds = CaptureArea{.x = 1, .y = 2, .width = 30, .height = 40, .scale_factor = 1.0,
                                 .display_origin_x = 0, .display_origin_y = 0, .display_id = std::nullopt};
    request.window_id = 4242;
    if (frozen) {
      const auto g = generations->issue();
      generations->finish_freeze(g, false);
      request.generation = g;
      request.frozen_frame = generations->reserve();
    }
    f.coordinator().capture_window(std::move(request));
    ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); })) << frozen;
    EXPECT_EQ(f.recorded->toast_list(),
              (std::vector<Toast>{{"Window Capture Failed", "The screenshot produced no image"}}));
    const auto received = f.fake.received();
    ASSERT_FALSE(received.empty());
    const json::Json params = params_of(received[0]);
    if (frozen) {
      EXPECT_EQ(f.methods()[0], "screenshot capture-area");
      EXPECT_EQ(params["windowId"], 4242);
      EXPECT_EQ(params["cached"], true);
      EXPECT_EQ(params["excludedWindowIds"], json::Json::array());
    } else {
      EXPECT_EQ(f.methods(), Lines{"screenshot capture-window"});
      std::vector<std::string> keys;
      for (const auto& [key, value] : params.items()) keys.push_back(key);
      EXPECT_EQ(keys, (Lines{"windowId", "path"}));
      EXPECT_EQ(params["windowId"], 4242);
    }
  }
}

TEST(Coordinator, AWaitingEditorReceivesTheCaptureAsADataUrl) {
  CaptureFixture f("ready\nhang\n");
  const fs::path png = f.fixture_png("editor.png", 3);
  f.fake.setScript("ready\nread\nwrite-path 1 " + png.string() + "\nreply 1 {}\nhang\n");
  std::string url;
  int width = 0, height = 0;
  QWidget editor;
  PendingEditorCapture pending{&editor, [&](const std::string& u, int w, int h) {
                                 url = u;
                                 width = w;
                                 height = h;
                               }};
  ASSERT_TRUE(f.coordinator().set_pending_editor_capture(pending));
  EXPECT_FALSE(f.coordinator().set_pending_editor_capture(pending));
  EXPECT_EQ(f.coordinator().pending_selection(), 6);

  f.coordinator().handle_selection(area_request(OverlayPurpose::EditorCapture));
  ASSERT_TRUE(run_until([&] { return !url.empty(); }));
  EXPECT_EQ(f.coordinator().pending_selection(), kNoPendingSelection);
  EXPECT_TRUE(url.starts_with("data:image/png;base64,")) << url.substr(0, 40);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(height, 6);
  EXPECT_TRUE(editor.isVisible());
  // The temporary file is gone and nothing was saved.
  const fs::path temporary = params_of(f.fake.received()[0])["path"].get<std::string>();
  EXPECT_TRUE(temporary.filename().string().starts_with("marvokel-editor-"));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(f.stored().empty());
}

TEST(Coordinator, AnEditorCaptureCutFromTheFrozenScreenReleasesItAndDelivers) {
  CaptureFixture f("ready\nhang\n");
  const fs::path png = f.fixture_png("frozen.png", 2);
  f.fake.setScript("ready\nread\nwrite-path 1 " + png.string() + "\nreply 1 {}\nread\nreply 2 {\"frozen\":false}\nhang\n");
  auto generations = f.generations();
  const auto g = generations->issue();
  generations->finish_freeze(g, false);
  int width = 0;
  QWidget editor;
  ASSERT_TRUE(f.coordinator().set_pending_editor_capture({&editor, [&](const std::string&, int w, int) { width = w; }}));
  CaptureRequest request = area_request(OverlayPurpose::EditorCapture);
  request.generation = g;
  request.frozen_frame = generations->reserve();
  f.coordinator().handle_selection(std::move(request));
  ASSERT_TRUE(run_until([&] { return width != 0; }, std::chrono::seconds(10))) << "the editor capture never answered";
  EXPECT_EQ(width, 4);
  EXPECT_EQ(f.methods(), (Lines{"screenshot capture-area", "freeze-screen release"}));
  EXPECT_EQ(generations->released(), g);
}

}  // namespace
}  // namespace marvokel::capture
