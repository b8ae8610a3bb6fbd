// Quitting: settings changed since the last save are on disk before the
// daemon hears "quit", the daemon hears it once, and the app ends after.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/intents/Intents.h"
#include "app/main/Launch.h"
#include "app/state/AppContext.h"
#include "app/intents/RecordingActions.h"
#include "support/FakeDaemon.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::intents {
namespace {

using namespace std::chrono_literals;

constexpr const char* kQuitLine = R"({"id":"quit","module":"system","method":"quit"})";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct QuitFixture {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  std::filesystem::path at_quit = tree / "config-at-quit.json";
  // After the quit line the fake copies config.json as it is at that moment.
  test::FakeDaemon fake{"ready\nread\ncopy " + (tree / "config" / "config.json").string() + " " + at_quit.string() +
                        "\n"};
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  test::RecordingActions recorder{context};

  QuitFixture() {
    test::qt_app();
    // The writer would save the change on its own after this long; the test
    // ends well before.
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    daemon::DaemonClientTimings timings;
    timings.quit_grace = 2s;
    auto client = app::create_daemon_client(settings, context.desktop_icons, test::FakeDaemon::program(), timings);
    EXPECT_TRUE(client->ensure_started());
    context.app_state = state::AppState{client, settings};
  }
  // Stops a daemon the test left running.
  ~QuitFixture() { context.app_state->daemon->shutdown(); }
};

TEST(Quit, ChangedSettingsAreSavedBeforeTheDaemonHearsQuitAndASecondQuitDoesNothing) {
  QuitFixture f;
  auto& store = *f.settings->store();
  store.update([](config::SettingsConfig& s) { s.general.hide_menu_bar_icon = true; });
  ASSERT_NE(store.changes(), store.saved());
  // A capture waiting for the recording switch is dropped, as by Escape.
  f.context.recording_switch.target = IntentCode::CaptureArea;

  quit(f.context);
  quit(f.context);
  ASSERT_TRUE(test::run_until([&] { return f.recorder.calls.size() == 3; }));
  // Let any stray second quit job run to its end.
  test::run_until([] { return false; }, 300ms);

  EXPECT_EQ(f.recorder.calls, (std::vector<std::string>{"escape off", "end overlay session", "terminate"}));
  EXPECT_EQ(f.context.recording_switch.target, std::nullopt);
  EXPECT_EQ(f.fake.received(), (std::vector<std::string>{kQuitLine}));
  EXPECT_EQ(store.saved(), store.changes());
  const auto at_quit = config::SettingsConfig::deserialize(read_text(f.at_quit));
  ASSERT_TRUE(at_quit) << read_text(f.at_quit);
  EXPECT_TRUE(at_quit->general.hide_menu_bar_icon);
  EXPECT_FALSE(f.context.app_state->daemon->is_running());
}

TEST(Quit, CleanSettingsAreNotWrittenAgain) {
  QuitFixture f;
  const auto config_path = f.tree / "config" / "config.json";
  const auto before = std::filesystem::last_write_time(config_path);
  const auto changes = f.settings->store()->changes();

  quit(f.context);
  ASSERT_TRUE(test::run_until([&] { return f.recorder.calls.size() == 2; }));
  EXPECT_EQ(f.fake.received(), (std::vector<std::string>{kQuitLine}));
  EXPECT_EQ(std::filesystem::last_write_time(config_path), before);
  EXPECT_EQ(f.settings->store()->changes(), changes);
}

TEST(Quit, StopRecordingWithoutARecordingOnlySaysSoAndDoesNotQuit) {
  QuitFixture f;
  test::StderrCapture capture;
  run_intent(f.context, IntentCode::StopRecording, std::nullopt);
  EXPECT_EQ(capture.text(), "[recorder] stop-recording: no recording is running\n");
  EXPECT_TRUE(f.context.app_state->daemon->is_running());
  EXPECT_TRUE(f.recorder.calls.empty());
}

}  // namespace
}  // namespace marvokel::intents
