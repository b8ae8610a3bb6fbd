// The recording bar's microphone against the built daemon on the test
// desktop, whose sound server has one null output and so one source, that
// output's monitor: as on a desktop without a microphone. The menu offers
// none and its switch stays off; settings with the microphone on (from an
// earlier machine) make one start fail with a way on, and the next records.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/main/Launch.h"
#include "app/recording/RecorderPhase.h"
#include "app/recording/RecordingControl.h"
#include "app/state/AppContext.h"
#include "app/ui/menu/MenuState.h"
#include "app/ui/menu/MenuView.h"
#include "app/windows/registry/WindowRegistry.h"
#include "support/DaemonProcess.h"
#include "support/FakeDBusServices.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "platform/Displays.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::recording::microphone_choice_test {
namespace {

using namespace std::chrono_literals;

// An area of the test display's first monitor.
PanelTarget recorded_area() {
  const auto displays = platform::listDisplays();
  std::optional<std::uint32_t> display;
  if (!displays.empty()) display = displays.front().id;
  return PanelTarget{{100, 100, 640, 360}, display, std::nullopt, 1, std::nullopt, false};
}

// The app's side of a recording: settings, context and a client of the built daemon.
struct DesktopPanel {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  test::ScopedEnv home{"HOME", (tree / "home").string()};
  test::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (tree / "xdg").string()};
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  std::shared_ptr<daemon::DaemonClient> client;
  // The panel is drawn offscreen here: a window of the test display stands
  // in for it where the daemon leaves it out of the recording.
  test::TestWindows stand_in{{"48x48+0+0:recording-panel-stand-in:336699"}};

  explicit DesktopPanel(bool microphone_on) {
    test::qt_app();
    context.theme.init_provider();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    std::filesystem::create_directories(tree / "movies");
    settings->store()->update([&](config::SettingsConfig& s) {
      s.storage.recordings_path = (tree / "movies").string();
      s.recording.start_delay = 0;
      s.recording.show_preview = false;
      s.recording.mic_enabled = microphone_on;
      // The microphone of the machine these settings came from.
      if (microphone_on) s.recording.selected_mic_id = "alsa_input.usb-Blue_Microphones_Yeti-00.analog-stereo";
    });
    client = app::create_daemon_client(settings, context.desktop_icons, test::builtProgram("marvokel-daemon"));
    context.app_state = state::AppState{client, settings};
  }
  ~DesktopPanel() {
    if (auto* panel = RecordingControl::find_open()) delete panel;
    registry::remove_window(registry::WindowKind::RecordingControl);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    set_phase(kStoredIdle);
    client->shutdown();
  }

  RecordingControl* open() {
    RecordingControl::open_panel(context, recorded_area());
    auto* panel = RecordingControl::find_open();
    if (panel) panel->window_number_source = [id = stand_in.ids().front()] { return std::optional(id); };
    return panel;
  }
  bool microphone_setting() const { return settings->store()->snapshot().recording.mic_enabled; }
};

// The labels of the rows the bar's open menu shows.
std::vector<std::string> shown_rows(RecordingControl* panel) {
  std::vector<std::string> labels;
  const menu::MenuView* view = panel->menu_state() ? panel->menu_state()->view() : nullptr;
  if (!view || !view->isVisible()) return labels;
  for (int i = 0;; ++i) {
    QWidget* row = view->row("item-" + std::to_string(i));
    if (!row) break;
    for (const auto* label : row->findChildren<QLabel*>())
      if (!label->text().isEmpty()) labels.push_back(label->text().toStdString());
  }
  return labels;
}

std::string fmt_rows(const std::vector<std::string>& rows) {
  std::string text = "rows:";
  for (const auto& row : rows) text += " [" + row + "]";
  return text;
}

std::string toasts(const test::FakeNotificationServer& server) {
  std::string text;
  for (const auto& toast : server.shown) text += " [" + toast.summary.toStdString() + ": " + toast.body.toStdString() + "]";
  return text;
}

void save_artifact(QWidget* window, const std::string& name) {
  const auto folder = std::filesystem::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  std::filesystem::create_directories(folder);
  window->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

TEST(MicrophoneChoice, WithOnlyAMonitorTheMenuOffersNoMicrophoneAndTheSwitchStaysOff) {
  DesktopPanel f(false);
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  QWidget* trigger = panel->findChild<QWidget*>("recording-microphone");
  ASSERT_NE(trigger, nullptr);
  QTest::mouseClick(trigger, Qt::LeftButton);
  // The menu shows at once and is rebuilt when the daemon's list arrives.
  ASSERT_TRUE(test::run_until([&] {
    const auto rows = shown_rows(panel);
    return std::ranges::find(rows, "No microphone found") != rows.end();
  }, 20s)) << fmt_rows(shown_rows(panel));
  save_artifact(panel, "recording-microphone-menu-without-microphone");
  EXPECT_EQ(shown_rows(panel), (std::vector<std::string>{"Microphone", "No microphone found"}))
      << "no \"System Default\", no monitor";

  // The switch row does not turn the microphone on.
  QWidget* switch_row = panel->menu_state()->view()->row("item-0");
  ASSERT_NE(switch_row, nullptr);
  EXPECT_FALSE(switch_row->isEnabled());
  QTest::mouseClick(switch_row, Qt::LeftButton);
  EXPECT_FALSE(panel->microphone());
  EXPECT_FALSE(f.microphone_setting());
}

TEST(MicrophoneChoice, AMicrophoneOnFromAnotherMachineFailsOnceSayingHowToGoOn) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  DesktopPanel f(true);
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->microphone());
  ASSERT_TRUE(test::run_until([&] { return panel->can_start(); }, 10s));
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }, 30s));
  EXPECT_EQ(server.shown.front().summary, QString("Recording failed"));
  EXPECT_EQ(server.shown.front().body,
            QString("No microphone found. The microphone is now off: start again to record without it."));
  EXPECT_EQ(current_phase(), Phase::idle);
  // Off for the next recording, in the settings too.
  EXPECT_FALSE(f.microphone_setting());
  EXPECT_TRUE(std::filesystem::is_empty(f.tree / "movies")) << "nothing is kept of the failed start";

  // The next recording goes without it.
  ASSERT_TRUE(test::run_until([] { return RecordingControl::find_open() == nullptr; }));
  panel = f.open();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->microphone());
  // Record is enabled once the new panel has settled (as the user sees it).
  ASSERT_TRUE(test::run_until([&] { return panel->can_start(); }, 10s));
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return panel->recording() && current_phase() == Phase::recording; }, 30s))
      << "the second start records; phase " << int(current_phase()) << ", toasts:" << toasts(server);
  const auto bundle = *panel->bundle_path();
  panel->stop_recording(false);
  ASSERT_TRUE(test::run_until([&] { return std::filesystem::exists(bundle / "state.json"); }, 30s));
  EXPECT_TRUE(std::filesystem::exists(bundle / "recording.mov"));
  EXPECT_FALSE(std::filesystem::exists(bundle / "mic.m4a"));
  EXPECT_EQ(server.shown.size(), 1u);
}

}  // namespace
}  // namespace marvokel::recording::microphone_choice_test
