// The files a user relies on stay theirs: an unreadable state.json is kept,
// and a deleted recording is never written again. Real editor windows over a
// recording in a private folder.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/system/Notification.h"
#include "app/state/AppContext.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "app/windows/video_editor/EditorAppContext.h"
#include "common/files/FileIo.h"
#include "support/FakeDBusServices.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corrupt_copies(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(entry.path());
  return out;
}

class ProjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(config_dir);
    ASSERT_TRUE(init_editor_context(settings, context));
    fs::create_directories(bundle);
    ASSERT_TRUE(files::write_new_file(bundle / "recording.mov", "movie"));
  }

  // Opens the editor the way the app does and returns the registered window.
  VideoEditorWindow* open_editor(const fs::path& path) {
    VideoEditorWindow::open(context, path, true);
    const auto handle = registry::window_handle(registry::WindowKind::VideoEditor);
    auto* window = handle ? handle->view<VideoEditorWindow>() : nullptr;
    if (window != nullptr) window->set_delays_for_tests(std::chrono::milliseconds(20), std::chrono::milliseconds(10));
    return window;
  }

  // Closes the window as the user does and waits until it is gone.
  static void close_editor(VideoEditorWindow* window) {
    QPointer<VideoEditorWindow> alive(window);
    window->close();
    ASSERT_TRUE(test::run_until([&] { return alive.isNull(); }));
  }

  test::TempTree tree;
  fs::path config_dir = tree / "config";
  test::ScopedEnv config_env{"MARVOKEL_CONFIG_DIR", config_dir.string()};
  fs::path bundle = tree / "Demo.marvokel";
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
};

TEST_F(ProjectFilesTest, UnreadableStateIsKeptUntilTheUserChangesSomething) {
  // Broken or stand-in files here are logged as the errors they are.
  test::AllowLoggedErrors expected_errors;
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  const std::string truncated = R"({"version": 2, "savedAt": "2026-01-02T03:04:05+00:00", "segments": [{"id": "a")";
  const fs::path state_file = bundle / "state.json";
  ASSERT_TRUE(files::write_new_file(state_file, truncated));

  // Opened and closed without a change: the file is as it was, no copy made.
  auto* window = open_editor(bundle);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->document().state().segments.size(), 0u);  // the defaults
  close_editor(window);
  EXPECT_EQ(files::read_file(state_file).value(), truncated);
  EXPECT_TRUE(corrupt_copies(bundle).empty());
  // Nothing is posted about it: a notice sent after the window is gone
  // arrives first, on the same connection, behind anything posted earlier.
  notification::notify_video("probe", "after the editor");
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  EXPECT_EQ(server.shown.front().summary, QStringLiteral("probe"));

  // A change is saved; the old bytes stay beside it under their own name.
  window = open_editor(bundle);
  ASSERT_NE(window, nullptr);
  window->document().set_export_open_in_finder(false);
  close_editor(window);
  const auto copies = corrupt_copies(bundle);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(files::read_file(copies.front()).value(), truncated);
  const auto reloaded = model::load_state(bundle);
  EXPECT_FALSE(reloaded.damaged);
  EXPECT_FALSE(reloaded.state.export_settings.open_in_finder);
}

TEST_F(ProjectFilesTest, EveryLaterSaveOfADamagedProjectKeepsOneCopy) {
  // Broken or stand-in files here are logged as the errors they are.
  test::AllowLoggedErrors expected_errors;
  // The autosave and the close both write; only the first keeps a copy.
  const std::string bad_value = R"({"cursorStyle": {"size": "big"}})";
  ASSERT_TRUE(files::write_new_file(bundle / "state.json", bad_value));
  auto opened = VideoEditorDocument::load_project(bundle, config::SettingsConfig{});
  ASSERT_TRUE(opened.state_file_damaged);
  VideoEditorWindow window(&context, bundle, std::move(opened));
  window.set_delays_for_tests(std::chrono::milliseconds(20), std::chrono::milliseconds(10));
  window.document().set_export_open_in_finder(false);
  ASSERT_TRUE(test::run_until([&] { return window.document().saved_revision() == window.document().revision(); }));
  window.document().set_export_open_in_finder(true);
  EXPECT_TRUE(window.document().save_now());
  const auto copies = corrupt_copies(bundle);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(files::read_file(copies.front()).value(), bad_value);
}

TEST_F(ProjectFilesTest, NoSaveOverAStateFileThatCannotBeKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string truncated = R"({"version": )";
  ASSERT_TRUE(files::write_new_file(bundle / "state.json", truncated));
  VideoEditorWindow window(&context, bundle, VideoEditorDocument::load_project(bundle, config::SettingsConfig{}));
  window.set_delays_for_tests(std::chrono::minutes(10), std::chrono::milliseconds(10));
  window.document().set_export_open_in_finder(false);
  fs::permissions(bundle, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(window.document().save_now());
  fs::permissions(bundle, fs::perms::owner_all);
  EXPECT_EQ(files::read_file(bundle / "state.json").value(), truncated);
  EXPECT_TRUE(window.document().save_now());  // writable again: kept aside, then saved
  EXPECT_EQ(corrupt_copies(bundle).size(), 1u);
}

TEST_F(ProjectFilesTest, ADeletedRecordingIsNeverWrittenAgain) {
  // A plain movie's state file sits in a folder that outlives the delete.
  const fs::path movie = tree / "clip.mov";
  ASSERT_TRUE(files::write_new_file(movie, "movie"));
  auto* window = open_editor(movie);
  ASSERT_NE(window, nullptr);
  window->set_delays_for_tests(std::chrono::minutes(10), std::chrono::milliseconds(10));
  window->document().set_export_open_in_finder(false);  // an edit the autosave has not written yet
  QPointer<VideoEditorWindow> alive(window);
  window->commands().finish_delete(true, movie);
  ASSERT_TRUE(test::run_until([&] { return alive.isNull(); }));
  EXPECT_FALSE(fs::exists(movie));
  EXPECT_FALSE(fs::exists(tree / "clip.state.json"));
}

TEST_F(ProjectFilesTest, ABundleGivenWithATrailingSeparatorOpensAsTheBundle) {
  model::VideoEditorState saved;
  saved.export_settings.open_in_finder = false;
  ASSERT_TRUE(model::save_state(bundle, saved, false));
  auto* window = open_editor(bundle.string() + "/");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->document().recording_path(), std::optional<fs::path>(bundle));
  EXPECT_FALSE(window->document().state().export_settings.open_in_finder);  // its own state.json
  window->document().set_export_open_in_finder(true);
  close_editor(window);
  EXPECT_FALSE(fs::exists(tree / "Demo.state.json"));
  EXPECT_TRUE(model::load_state(bundle).state.export_settings.open_in_finder);
}

// A state.json an earlier version left open to others is the user's alone
// once the editor writes it: it tells what the recording holds.
TEST_F(ProjectFilesTest, AStateFileLeftOpenToOthersIsWrittenPrivate) {
  model::VideoEditorState earlier;
  ASSERT_TRUE(model::save_state(bundle, earlier, false));
  fs::permissions(bundle / "state.json", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
  auto* window = open_editor(bundle);
  ASSERT_NE(window, nullptr);
  window->document().set_export_open_in_finder(false);
  close_editor(window);
  EXPECT_FALSE(model::load_state(bundle).state.export_settings.open_in_finder);
  EXPECT_EQ(test::file_mode(bundle / "state.json"), 0600u);
}

std::vector<std::string> session_records(const fs::path& bundle) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(bundle / ".marvokel-music-sessions", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().starts_with("session-")) out.push_back(it->path().filename().string());
  return out;
}

// A project whose one music clip plays music/song.mp3.
void write_music_project(const fs::path& bundle) {
  fs::create_directories(bundle / "music");
  ASSERT_TRUE(files::write_new_file(bundle / "music" / "song.mp3", "music"));
  model::VideoEditorState state;
  model::MusicTrack track;
  track.id = "m1";
  track.group_id = "g1";
  track.name = "song";
  track.file_name = "song.mp3";
  track.end_time = 1;
  state.music_tracks = {track};
  ASSERT_TRUE(model::save_state(bundle, state, false));
}

TEST_F(ProjectFilesTest, ClosingEndsTheMusicSessionAndCleansUpDroppedMusic) {
  write_music_project(bundle);
  auto* window = open_editor(bundle);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(session_records(bundle).size(), 1u);
  window->document().remove_music_clip("m1");  // the song is now retained, not referenced
  EXPECT_TRUE(fs::exists(bundle / "music" / "song.mp3"));  // the open editor may undo
  close_editor(window);
  EXPECT_TRUE(session_records(bundle).empty());
  EXPECT_TRUE(test::run_until([&] { return !fs::exists(bundle / "music" / "song.mp3"); }));
}

TEST_F(ProjectFilesTest, ARenamedProjectsSessionEndsAtItsNewPlace) {
  write_music_project(bundle);
  auto* window = open_editor(bundle);
  ASSERT_NE(window, nullptr);
  window->commands().rename_recording("Renamed");
  const fs::path renamed = tree / "Renamed.marvokel";
  ASSERT_TRUE(fs::is_directory(renamed));
  EXPECT_EQ(session_records(renamed).size(), 1u);
  close_editor(window);
  EXPECT_TRUE(session_records(renamed).empty());
  // Nothing else holds the music: a new editor opens and collects.
  window = open_editor(renamed);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(session_records(renamed).size(), 1u);
  close_editor(window);
}

}  // namespace
}  // namespace marvokel::video_editor
