// The recording panel against the scripted fake daemon: where it opens,
// the countdown, the start request, pause, stop, discard, failures and the
// daemon's events, with the toasts they post.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/intents/Intents.h"
#include "app/main/Launch.h"
#include "app/recording/BarRules.h"
#include "app/recording/RecorderPhase.h"
#include "app/recording/RecordingControl.h"
#include "app/state/AppContext.h"
#include "app/theme/Appearance.h"
#include "app/theme/Fonts.h"
#include "app/theme/Theme.h"
#include "app/ui/menu/MenuState.h"
#include "app/ui/menu/MenuView.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/tooltip/WindowTooltips.h"
#include "app/windows/registry/WindowRegistry.h"
#include "support/FakeDBusServices.h"
#include "support/FakeDaemon.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::recording {
namespace {

using namespace std::chrono_literals;
using json::Json;
using Lines = std::vector<std::string>;

inline constexpr std::uint32_t kPanelNumber = 77;
const PanelTarget kArea{{100, 100, 800, 600}, std::nullopt, std::nullopt, 1, std::nullopt, false};

// The first three requests of every start of an area: outline, camera
// protection, start.
constexpr const char* kStartScript =
    "ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {}\nread\nreply 3 {}\n";

struct PanelFixture {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  test::ScopedEnv home{"HOME", (tree / "home").string()};
  test::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (tree / "xdg").string()};
  test::FakeDaemon fake;
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  std::shared_ptr<daemon::DaemonClient> client;

  explicit PanelFixture(const std::string& script) : fake(script) {
    ::unsetenv("DISPLAY");  // no displays: the panel uses its fallback area
    test::qt_app();
    context.theme.init_provider();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    std::filesystem::create_directories(tree / "movies");
    configure([&](config::SettingsConfig& s) {
      s.storage.recordings_path = (tree / "movies").string();
      s.recording.start_delay = 0;
    });
    daemon::DaemonClientTimings timings;
    timings.reply_timeout = 3s;
    timings.max_restart_attempts = 0;
    client = app::create_daemon_client(settings, context.desktop_icons, test::FakeDaemon::program(), timings);
    context.app_state = state::AppState{client, settings};
  }

  ~PanelFixture() {
    if (auto* panel = RecordingControl::find_open()) delete panel;
    registry::remove_window(registry::WindowKind::RecordingControl);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    set_phase(Phase::idle);
    client->shutdown();
  }

  template <typename Change>
  void configure(Change change) {
    settings->store()->update(change);
  }

  RecordingControl* open(const PanelTarget& target = kArea) {
    RecordingControl::open_panel(context, target);
    auto* panel = RecordingControl::find_open();
    if (panel) panel->window_number_source = [] { return std::optional<std::uint32_t>(kPanelNumber); };
    return panel;
  }

  // Starts at once and waits until the daemon's start is confirmed.
  bool start(RecordingControl* panel) {
    panel->start_countdown();
    return test::run_until([&] { return panel->recording() && current_phase() == Phase::recording; });
  }

  Lines methods() const { return fake.receivedMethods(); }

  // The params of the n-th request (from 1).
  Json params(std::size_t n) const {
    const auto lines = fake.received();
    if (n == 0 || n > lines.size()) return Json();
    return Json::parse(lines[n - 1]).value("params", Json());
  }

  bool panel_gone() const { return RecordingControl::find_open() == nullptr; }
};

std::vector<std::pair<QString, QString>> toasts(const test::FakeNotificationServer& server) {
  std::vector<std::pair<QString, QString>> list;
  for (const auto& shown : server.shown) list.emplace_back(shown.summary, shown.body);
  return list;
}

// The text of the bar's control `id` as the bar now shows it.
QString shown_text(QWidget* panel, const char* id) {
  for (auto* child : panel->findChildren<QWidget*>(id))
    if (child->isVisible()) return child->accessibleName();
  return {};
}

// Whether the history lists `bundle`.
bool in_history(const PanelFixture& f, const std::filesystem::path& bundle) {
  std::ifstream in(f.tree / "config" / "history.json");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const Json entries = Json::parse(text, nullptr, false);
  if (!entries.is_array()) return false;
  return std::any_of(entries.begin(), entries.end(),
                     [&](const Json& entry) { return entry.value("originalPath", "") == bundle.string(); });
}

// The toast body naming the folder after `sentence` (given as it reads).
QString folder_sentence(const std::string& sentence, const std::filesystem::path& folder) {
  return QString::fromStdString(sentence + " Partial recording files may be available at " + folder.string() + ".");
}

TEST(RecordingPanel, OpensAtTheTopCentreAndReTargetsTheOpenPanel) {
  PanelFixture f("ready\nhang\n");
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowTitle(), QString("Marvokel recording controls"));
  // Without displays: left round((1920 - width) / 2), top 24, the width being
  // the bar's own (284 before it is measured, which gives 818).
  ASSERT_TRUE(test::run_until([&] { return !panel->pending_frame(); }));
  EXPECT_EQ(panel->x(), int(std::lround((1920 - panel->width()) / 2.0)));
  EXPECT_EQ(panel->y(), 24);
  EXPECT_EQ(panel->height(), 44);

  PanelTarget labelled = kArea;
  labelled.rect = {0, 0, 500, 400};
  labelled.label = "Terminal — bash";
  const std::uint64_t generation = panel->start_generation();
  auto* again = f.open(labelled);
  EXPECT_EQ(again, panel);  // the same window, re-targeted
  EXPECT_EQ(panel->target().rect, (TargetRect{0, 0, 500, 400}));
  EXPECT_EQ(panel->start_generation(), generation + 1);
  EXPECT_TRUE(registry::is_open(registry::WindowKind::RecordingControl));
}

TEST(RecordingPanel, SwitchesStartFromTheSettingsOrTheAllInOneChoices) {
  PanelFixture f("ready\nhang\n");
  f.configure([](config::SettingsConfig& s) {
    s.recording.system_audio = false;
    s.recording.mic_enabled = true;
    s.recording.selected_mic_id = "mic-7";
    s.all_in_one.recording = {true, false, false};
    s.all_in_one.remember_choices = false;
  });
  auto* plain = f.open();
  EXPECT_FALSE(plain->system_audio());
  EXPECT_TRUE(plain->microphone());
  EXPECT_EQ(plain->selected_microphone_id(), "mic-7");
  delete plain;
  registry::remove_window(registry::WindowKind::RecordingControl);

  PanelTarget all_in_one = kArea;
  all_in_one.all_in_one = true;
  auto* forgetful = f.open(all_in_one);
  EXPECT_TRUE(forgetful->system_audio());
  EXPECT_FALSE(forgetful->microphone());
  EXPECT_FALSE(forgetful->camera());
}

TEST(RecordingPanel, AnAreaRecordingStartsWithThePanelExcludedAndIsKeptOnStop) {
  test::StderrCapture capture;
  PanelFixture f(std::string(kStartScript) + "read\nreply 4 {\"duration\":3}\nserve\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  EXPECT_EQ(f.methods(), (Lines{"recording-overlay show", "camera-preview setContentProtection", "screen-recorder start"}));
  EXPECT_EQ(f.params(1), Json::parse(R"({"x":100,"y":100,"width":800,"height":600})"));
  EXPECT_EQ(f.params(2), Json::parse(R"({"enabled":true})"));
  const Json start = f.params(3);
  EXPECT_EQ(start["excludedWindowIds"], Json::parse("[77]"));
  EXPECT_EQ(start["includeAudio"], true);
  EXPECT_EQ(start["frameRate"], 60);
  EXPECT_FALSE(start.contains("windowId"));
  const std::filesystem::path bundle = std::filesystem::path(start["outputPath"].get<std::string>()).parent_path();
  EXPECT_EQ(bundle.parent_path(), f.tree / "movies");
  EXPECT_TRUE(std::filesystem::is_directory(bundle));
  EXPECT_EQ(panel->bundle_path(), bundle);

  panel->stop_recording(false);
  ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && current_phase() == Phase::idle; }));
  EXPECT_TRUE(std::filesystem::is_directory(bundle));  // kept for the hand-over
  ASSERT_TRUE(test::run_until([&] { return f.methods().size() >= 5; }));
  EXPECT_EQ(f.methods()[3], "screen-recorder stop");
  EXPECT_EQ(f.methods()[4], "camera-preview setContentProtection");
  EXPECT_EQ(f.params(5), Json::parse(R"({"enabled":false})"));
  // The hand-over makes the kept bundle a project.
  EXPECT_TRUE(test::run_until([&] { return std::filesystem::exists(bundle / "state.json"); }));
}

TEST(RecordingPanel, DiscardDeletesTheBundle) {
  PanelFixture f(std::string(kStartScript) + "read\nreply 4 {}\nserve\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  const auto bundle = *panel->bundle_path();
  panel->stop_recording(true);
  ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && !std::filesystem::exists(bundle); }));
}

TEST(RecordingPanel, StoppingTwiceQuicklySendsOneStop) {
  PanelFixture f(std::string(kStartScript) + "read\nhang\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  EXPECT_FALSE(panel->stop_recording(false));
  ASSERT_EQ(current_phase(), Phase::stopping);
  EXPECT_FALSE(panel->stop_recording(false));
  ASSERT_TRUE(test::run_until([&] { return f.methods().size() >= 4; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.methods(), (Lines{"recording-overlay show", "camera-preview setContentProtection",
                                "screen-recorder start", "screen-recorder stop"}));
}

TEST(RecordingPanel, PauseAndResumeMoveThePhaseAndTheActiveTime) {
  PanelFixture f(std::string(kStartScript) + "serve\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  panel->toggle_pause();
  EXPECT_TRUE(panel->pause_pending());
  ASSERT_TRUE(test::run_until([&] { return current_phase() == Phase::paused && !panel->pause_pending(); }));
  EXPECT_TRUE(test::run_until([&] { return shown_text(panel, "recording-pause") == "Resume recording"; }));
  panel->toggle_pause();
  ASSERT_TRUE(test::run_until([&] { return current_phase() == Phase::recording && !panel->pause_pending(); }));
  EXPECT_EQ(f.methods()[3], "screen-recorder pause");
  EXPECT_EQ(f.methods()[4], "screen-recorder resume");
}

TEST(RecordingPanel, AStopTheDaemonRefusesEndsTheRecordingOnceAndKeepsWhatWasRecorded) {
  test::AllowLoggedErrors expected_errors;
  // After a failed stop the daemon is idle, and any later stop hears that no
  // recording is active: the panel reports it once and is free for a new one.
  struct Case {
    const char* name;
    const char* refusal;
    const char* text;
  };
  for (const Case& c : {Case{"stop failed", "fail 4 STOP_FAILED writer busy", "writer busy."},
                        Case{"nothing records", "fail 4 INVALID_STATE No recording is active",
                             "No recording is active."}}) {
    SCOPED_TRACE(c.name);
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
    PanelFixture f(std::string(kStartScript) + "read\n" + c.refusal + "\nserve\n");
    auto* panel = f.open();
    ASSERT_TRUE(f.start(panel));
    const auto bundle = *panel->bundle_path();
    std::ofstream(bundle / "recording.mov") << "the movie up to its last fragment";
    panel->stop_recording(false);
    ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && !server.shown.empty(); }));
    EXPECT_EQ(current_phase(), Phase::idle);
    EXPECT_TRUE(test::run_until([&] { return in_history(f, bundle); }));
    EXPECT_EQ(toasts(server), (std::vector{std::pair(QString("Recording failed"), folder_sentence(c.text, bundle))}));
    const auto methods = f.methods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "screen-recorder stop"), 1);
  }
}

// The folder was made before the start was refused: it stays, and the toast
// says where.
TEST(RecordingPanel, AnInvalidFrameRateKeepsThePanelAndNamesTheFolder) {
  test::AllowLoggedErrors expected_errors;
  for (const std::uint32_t rate : {0u, 241u}) {
    SCOPED_TRACE(rate);
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
    PanelFixture f("ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {}\nserve\n");
    f.configure([rate](config::SettingsConfig& s) { s.recording.frame_rate = rate; });
    auto* panel = f.open();
    panel->start_countdown();
    ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
    std::vector<std::filesystem::path> bundles(std::filesystem::directory_iterator(f.tree / "movies"), {});
    ASSERT_EQ(bundles.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(bundles.front()));
    EXPECT_EQ(toasts(server),
              (std::vector{std::pair(QString("Recording failed"),
                                     folder_sentence("screen-recorder start failed: frameRate must be between 1 and 240.",
                                                     bundles.front()))}));
    EXPECT_FALSE(f.panel_gone());
    EXPECT_FALSE(panel->recording());
    EXPECT_EQ(current_phase(), Phase::idle);
    for (const auto& method : f.methods()) EXPECT_NE(method, "screen-recorder start");
  }
}

TEST(RecordingPanel, ADaemonErrorDuringTheRecordingEndsItWithTheFolderSentenceAndKeepsTheMovie) {
  // The daemon's own message ends without a full stop; the begun movie is
  // listed in the history at once, not at the next launch.
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  // The error comes once the test has seen the recording run (its pause).
  PanelFixture f(std::string(kStartScript) + "write 3 outputPath the movie up to its last fragment\n" +
                 "read\nreply 4 {}\nline {\"event\":\"screen-recorder:error\",\"data\":{\"code\":\"CAPTURE_ERROR\","
                 "\"message\":\"Could not write the recording: No space left on device\"}}\nserve\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  const auto bundle = *panel->bundle_path();
  panel->toggle_pause();
  ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && !server.shown.empty(); }));
  EXPECT_EQ(toasts(server).front(),
            std::pair(QString("Recording failed"),
                      folder_sentence("Could not write the recording: No space left on device.", bundle)));
  EXPECT_EQ(current_phase(), Phase::idle);
  EXPECT_TRUE(test::run_until([&] { return in_history(f, bundle); }));
  EXPECT_TRUE(std::filesystem::exists(bundle / "recording.mov"));  // nothing of the recording is deleted
  EXPECT_TRUE(std::filesystem::exists(bundle / "state.json"));
}

TEST(RecordingPanel, TheRecordedWindowClosingStopsAndFailsTheRecording) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f(std::string(kStartScript) + "write 3 outputPath frames\n" +
                 "read\nreply 4 {}\n"
                 "line {\"event\":\"screen-recorder:error\",\"data\":{\"code\":\"TARGET_CLOSED\",\"message\":\"window "
                 "gone\"}}\n"
                 "line {\"event\":\"screen-recorder:error\",\"data\":{\"code\":\"TARGET_CLOSED\",\"message\":\"later\"}}\n"
                 "read\nreply 5 {\"duration\":1}\nserve\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  const auto bundle = *panel->bundle_path();
  panel->toggle_pause();
  ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && !server.shown.empty(); }));
  EXPECT_EQ(toasts(server).front(), std::pair(QString("Recording failed"), folder_sentence("window gone.", bundle)));
  const auto methods = f.methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "screen-recorder stop"), 1);
  // What was recorded up to the close is kept as a project; the case ends
  // only once it is written, not while the hand-over still writes it.
  EXPECT_TRUE(test::run_until([&] { return in_history(f, bundle); }));
  EXPECT_TRUE(test::run_until([&] { return std::filesystem::exists(bundle / "state.json"); }));
}

TEST(RecordingPanel, CancellingTheCountdownNeverStarts) {
  PanelFixture f("ready\nhang\n");
  f.configure([](config::SettingsConfig& s) { s.recording.start_delay = 2.5; });
  auto* panel = f.open();
  panel->start_countdown();
  EXPECT_TRUE(panel->countdown_running());
  EXPECT_EQ(panel->countdown_seconds_shown(), 3u);
  EXPECT_FALSE(panel->can_start());
  ASSERT_TRUE(test::run_until([&] { return panel->height() == 148; }));
  QPointer<RecordingControl> watched(panel);
  panel->cancel();
  ASSERT_TRUE(test::run_until([&] { return watched.isNull(); }));
  EXPECT_TRUE(f.panel_gone());
  EXPECT_TRUE(f.methods().empty());
}

TEST(RecordingPanel, TheCountdownStepsDownAndThenStarts) {
  PanelFixture f(std::string(kStartScript) + "serve\n");
  f.configure([](config::SettingsConfig& s) { s.recording.start_delay = 2; });
  auto* panel = f.open();
  panel->start_countdown();
  std::vector<std::uint32_t> shown{panel->countdown_seconds_shown()};
  ASSERT_TRUE(test::run_until(
      [&] {
        if (panel->countdown_shown() && shown.back() != panel->countdown_seconds_shown())
          shown.push_back(panel->countdown_seconds_shown());
        return panel->recording();
      },
      6s));
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{2, 1}));
  EXPECT_FALSE(panel->countdown_running());
}

TEST(RecordingPanel, AClickRightAfterTheBarIsRebuiltReachesTheNewStartButton) {
  PanelFixture f(std::string(kStartScript) + "serve\n");
  auto* panel = f.open();
  panel->show();
  const auto shown_start = [&]() -> QWidget* {
    for (auto* child : panel->findChildren<QWidget*>("recording-start"))
      if (child->isVisible()) return child;
    return nullptr;
  };
  ASSERT_TRUE(test::run_until([&] { return shown_start() != nullptr && !panel->pending_frame(); }));
  const QPoint spot = shown_start()->mapTo(panel, shown_start()->rect().center());

  // Re-targeting rebuilds the bar; the click is the next event the window gets.
  f.open(kArea);
  QCoreApplication::sendPostedEvents(panel, QEvent::MetaCall);
  QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, {}, spot);
  EXPECT_TRUE(test::run_until([&] { return panel->recording(); })) << "the click found no start button";
}

TEST(RecordingPanel, AWindowThatClosesBeforeTheStartCancelsThePanel) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f("ready\nhang\n");
  PanelTarget window = kArea;
  window.kind = kWindowTarget;
  window.window_id = 4242;
  window.label = "Editor";
  auto* panel = f.open(window);
  panel->apply_target_closed(1);  // another window
  EXPECT_FALSE(f.panel_gone());
  panel->apply_target_closed(4242);
  EXPECT_TRUE(f.panel_gone());
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  EXPECT_EQ(toasts(server).front(),
            std::pair(QString("Window closed"), QString("The selected window closed before recording started.")));
}

TEST(RecordingPanel, DeviceMenusListLabelsAndDropStaleLists) {
  PanelFixture f("ready\nhang\n");
  f.configure([](config::SettingsConfig& s) { s.recording.selected_mic_id = std::nullopt; });
  auto* panel = f.open();
  const std::uint64_t generation = panel->device_list_generation();
  daemon::MediaDeviceLists lists;
  lists.microphones = {{"usb", "USB Mic"}, {"blank", "  "}};
  lists.default_microphone_id = "blank";
  panel->apply_device_lists(generation + 1, DeviceKind::microphone, lists);  // stale
  EXPECT_TRUE(panel->device_list(DeviceKind::microphone).empty());
  panel->apply_device_lists(generation, DeviceKind::microphone, lists);
  const auto rows = panel->build_device_menu(DeviceKind::microphone);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].label, "Microphone");
  EXPECT_EQ(rows[1].label, "System Default (blank)");
  EXPECT_TRUE(rows[1].checked);
  EXPECT_EQ(rows[2].label, "USB Mic");
  EXPECT_EQ(rows[3].label, "blank");
  for (const auto& row : rows) EXPECT_FALSE(row.disabled);

  // Choosing a microphone before the recording turns it on and saves it.
  rows[2].action();
  EXPECT_TRUE(panel->microphone());
  EXPECT_EQ(panel->selected_microphone_id(), "usb");
  const auto saved = f.settings->store()->snapshot().recording;
  EXPECT_EQ(saved.selected_mic_id, "usb");
  EXPECT_EQ(saved.selected_mic_name, "USB Mic");
  EXPECT_TRUE(saved.mic_enabled);
}

// The microphone menu opens at once with what the panel knows, before the
// daemon's list has come; its rows work from the start.
TEST(RecordingPanel, TheMicrophoneMenuWorksBeforeTheDaemonListsAMicrophone) {
  PanelFixture f("ready\nhang\n");  // the list request goes unanswered
  f.configure([](config::SettingsConfig& s) {
    s.recording.mic_enabled = false;
    s.recording.selected_mic_id = "usb";
  });
  auto* panel = f.open();
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  QWidget* trigger = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    trigger = panel->findChild<QWidget*>("recording-microphone");
    return trigger && trigger->isVisible() && !panel->pending_frame();
  }));
  QTest::mouseClick(trigger, Qt::LeftButton);
  const auto row = [&](int i) -> QWidget* {
    const auto* view = panel->menu_state()->view();
    return view && view->isVisible() ? view->row("item-" + std::to_string(i)) : nullptr;
  };
  ASSERT_TRUE(test::run_until([&] { return row(1) != nullptr; })) << "the menu did not open";
  const auto rows = panel->build_device_menu(DeviceKind::microphone);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label, "Microphone");
  EXPECT_EQ(rows[1].label, "System Default");
  for (const auto& listed : rows) EXPECT_FALSE(listed.disabled) << listed.label;
  ASSERT_TRUE(row(1)->isEnabled());
  QTest::mouseClick(row(1), Qt::LeftButton);
  EXPECT_TRUE(panel->microphone());
  EXPECT_EQ(panel->selected_microphone_id(), std::nullopt);
  const auto saved = f.settings->store()->snapshot().recording;
  EXPECT_TRUE(saved.mic_enabled);
  EXPECT_EQ(saved.selected_mic_id, std::nullopt);

  // Once the daemon lists one, the menu offers it too.
  daemon::MediaDeviceLists lists;
  lists.microphones = {{"usb", "USB Mic"}};
  panel->apply_device_lists(panel->device_list_generation(), DeviceKind::microphone, lists);
  const auto listed = panel->build_device_menu(DeviceKind::microphone);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2].label, "USB Mic");
  for (const auto& r : listed) EXPECT_FALSE(r.disabled) << r.label;
}

TEST(RecordingPanel, AnUnpluggedIPhoneIsDeselectedAndForgotten) {
  PanelFixture f("ready\nhang\n");
  f.configure([](config::SettingsConfig& s) { s.recording.ios_device = config::IosDeviceSettings{"ios-1", "iPhone"}; });
  auto* panel = f.open();
  EXPECT_EQ(panel->selected_ios_device_id(), "ios-1");
  panel->apply_ios_devices(panel->device_list_generation(), std::vector<daemon::MediaDevice>{{"ios-2", "iPad"}});
  EXPECT_EQ(panel->selected_ios_device_id(), std::nullopt);
  EXPECT_FALSE(f.settings->store()->snapshot().recording.ios_device.has_value());
  const auto rows = panel->build_ios_menu();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label, "None");
  EXPECT_TRUE(rows[0].checked);
  EXPECT_EQ(rows[1].label, "iPad");
}

TEST(RecordingPanel, AMicrophoneChangeDuringTheRecordingGoesToTheDaemon) {
  PanelFixture f(std::string(kStartScript) + "read\nreply 4 {}\nserve\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  EXPECT_TRUE(panel->set_microphone(true, std::string("usb")));
  EXPECT_TRUE(panel->microphone_pending());
  EXPECT_FALSE(panel->set_microphone(false, std::nullopt));  // one request at a time
  ASSERT_TRUE(test::run_until([&] { return !panel->microphone_pending(); }));
  EXPECT_TRUE(panel->microphone());
  EXPECT_EQ(panel->selected_microphone_id(), "usb");
  EXPECT_EQ(f.methods()[3], "screen-recorder setMicrophone");
  EXPECT_EQ(f.params(4), Json::parse(R"({"enabled":true,"deviceId":"usb"})"));
}

TEST(RecordingPanel, StartPreparationFailuresLeaveThePanelReady) {
  struct Case {
    std::string name;
    std::string script;
    bool window_number;
    QString body;
    Lines methods;
  };
  const std::vector<Case> cases{
      {"no window number", "ready\nhang\n", false, "Could not protect the recording controls from capture", {}},
      {"outline not shown", "ready\nread\nreply 1 {\"visible\":false}\nserve\n", true,
       "Could not show the recording overlay", {"recording-overlay show"}},
      {"protection refused", "ready\nread\nreply 1 {\"visible\":true}\nread\nfail 2 CAMERA_FAILED no bubble\nserve\n",
       true, "Camera preview protection failed: no bubble",
       // The protection is released and the ended selection takes its outline down.
       {"recording-overlay show", "camera-preview setContentProtection", "camera-preview setContentProtection",
        "recording-overlay hide"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
    PanelFixture f(c.script);
    auto* panel = f.open();
    if (!c.window_number) panel->window_number_source = [] { return std::optional<std::uint32_t>(); };
    panel->start_countdown();
    ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
    EXPECT_EQ(toasts(server).front(), std::pair(QString("Recording failed"), c.body));
    EXPECT_TRUE(test::run_until([&] { return f.methods() == c.methods; })) << fmt::format("{}", f.methods());
    EXPECT_FALSE(f.panel_gone());
    EXPECT_FALSE(panel->recording());
    EXPECT_FALSE(panel->start_pending());
    EXPECT_EQ(current_phase(), Phase::idle);
    if (c.methods.size() == 4) {
      EXPECT_EQ(f.params(3), Json::parse(R"({"enabled":false})"));
    }
  }
}

TEST(RecordingPanel, ADaemonThatExitsDuringTheStartLeavesNoFolder) {
  test::AllowLoggedErrors expected_errors;
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f("ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {}\nread\nexit 1\n");
  auto* panel = f.open();
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  const auto [title, body] = toasts(server).front();
  EXPECT_EQ(title, QString("Recording failed"));
  EXPECT_TRUE(body.endsWith("Daemon exited")) << body.toStdString();
  EXPECT_TRUE(std::filesystem::is_empty(f.tree / "movies"));
  EXPECT_EQ(current_phase(), Phase::idle);
  EXPECT_FALSE(f.panel_gone());
  EXPECT_FALSE(panel->recording());
}

TEST(RecordingPanel, TheCameraBubbleOpensWithThePanelInTheTargetsCorner) {
  PanelFixture f("ready\nread\nreply 1 {\"visible\":true}\nhang\n");
  f.configure([](config::SettingsConfig& s) {
    s.recording.camera.enabled = true;
    s.recording.camera.selected_device_id = "cam-1";
    s.recording.camera.selected_device_name = "Front Camera";
  });
  auto* panel = f.open();
  EXPECT_TRUE(panel->camera_pending());
  EXPECT_FALSE(panel->can_start());  // no start while the camera request runs
  ASSERT_TRUE(test::run_until([&] { return !panel->camera_pending(); }));
  EXPECT_TRUE(panel->camera());
  EXPECT_TRUE(panel->camera_preview_shown());
  EXPECT_EQ(f.methods(), (Lines{"camera-preview show"}));
  EXPECT_EQ(f.params(1), Json::parse(R"({"deviceId":"cam-1","deviceName":"Front Camera","resolution":"720p",)"
                                     R"("flipped":false,"x":598,"y":398})"));
}

TEST(RecordingPanel, ABubbleThatDoesNotOpenTurnsTheCameraOff) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f("ready\nread\nreply 1 {\"visible\":false}\nserve\n");
  f.configure([](config::SettingsConfig& s) { s.recording.camera.enabled = true; });
  auto* panel = f.open();
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  EXPECT_EQ(toasts(server).front(), std::pair(QString("Recording control failed"), QString("Camera preview did not open")));
  EXPECT_FALSE(panel->camera());
  EXPECT_FALSE(panel->camera_preview_shown());
  EXPECT_FALSE(f.settings->store()->snapshot().recording.camera.enabled);
}

TEST(RecordingPanel, EscapeClosesAMenuFirstThenThePanel) {
  PanelFixture f("ready\nhang\n");
  auto* panel = f.open();
  panel->toggle_device_menu(DeviceKind::microphone);
  EXPECT_TRUE(panel->pending_menu_kind() || panel->menu_state()->is_visible());
  QPointer<RecordingControl> watched(panel);
  panel->escape_pressed();
  EXPECT_FALSE(panel->pending_menu_kind());
  EXPECT_FALSE(f.panel_gone());
  panel->escape_pressed();
  EXPECT_TRUE(f.panel_gone());
  ASSERT_TRUE(test::run_until([&] { return watched.isNull(); }));
}

TEST(RecordingPanel, AStopWhileStartingWaitsForTheStartAndThenHandsOver) {
  test::StderrCapture capture;
  // The start is answered only after the stop arrived.
  PanelFixture f("ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {}\nread\nread\nreply 3 {}\n"
                 "reply 4 {\"duration\":1}\nserve\n");
  auto* panel = f.open();
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return current_phase() == Phase::starting; }));
  EXPECT_TRUE(panel->recording());
  // Sent at once: the daemon answers the start only once it has the stop.
  panel->stop_recording(false);
  ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && current_phase() == Phase::idle; }));
  EXPECT_EQ(f.methods()[3], "screen-recorder stop");
  const std::filesystem::path bundle = std::filesystem::path(f.params(3)["outputPath"].get<std::string>()).parent_path();
  EXPECT_TRUE(test::run_until([&] { return std::filesystem::exists(bundle / "state.json"); }));
}

TEST(RecordingPanel, AWindowClosedWhileStartingFailsTheRecordingWithItsMessage) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f("ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {}\nread\nwrite 3 outputPath frames\n"
                 "line {\"event\":\"screen-recorder:error\",\"data\":{\"code\":\"TARGET_CLOSED\","
                 "\"message\":\"gone\"}}\nreply 3 {}\nserve\n");
  f.open()->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && !server.shown.empty(); }));
  const auto bundle = std::filesystem::path(f.params(3)["outputPath"].get<std::string>()).parent_path();
  EXPECT_EQ(toasts(server).front(), std::pair(QString("Recording failed"), folder_sentence("gone.", bundle)));
  EXPECT_EQ(current_phase(), Phase::idle);
  // The daemon records on until told: the failed start stops it.
  EXPECT_TRUE(test::run_until([&] { return f.methods().size() >= 4; }));
  EXPECT_EQ(f.methods()[3], "screen-recorder stop");
}

TEST(RecordingPanel, StartsTheDaemonRefusesOrFailsStopItAndNameTheFolder) {
  struct Case {
    const char* name;
    std::string script;
    std::string text;  // the daemon's or the client's words
  };
  const std::string prepared = "ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {}\nread\n";
  const std::vector<Case> cases{
      {"start refused", prepared + "fail 3 CAPTURE_ERROR no screen\nserve\n", "no screen"},
      // Its error event comes before the start's reply.
      {"error while starting", prepared +
                                   "line {\"event\":\"screen-recorder:error\",\"data\":{\"code\":\"CAPTURE_ERROR\","
                                   "\"message\":\"Asset writer error: disk full\"}}\nreply 3 {}\nserve\n",
       "Asset writer error: disk full"},
      // The daemon lives on but never answers the start: the wait ends at
      // the client's reply limit (3 s here) instead of starting for good.
      {"start never answered", prepared + "serve\n", "Request timeout: screen-recorder.start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A refusal already in when the start is sent is logged as the start's
    // failure; one that comes later is not: which one a run sees is timing.
    test::AllowLoggedErrors refused_start;
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
    PanelFixture f(c.script);
    f.open()->start_countdown();
    ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
    const auto bundle = std::filesystem::path(f.params(3)["outputPath"].get<std::string>()).parent_path();
    const auto [title, body] = toasts(server).front();
    EXPECT_EQ(title, QString("Recording failed"));
    // The usual reply comes after the request was sent (the message alone);
    // one that was in at once carries the start's context.
    // The words end as a sentence before the folder's.
    EXPECT_TRUE(body == folder_sentence(c.text + ".", bundle) ||
                body == folder_sentence("screen-recorder start failed: " + c.text + ".", bundle))
        << body.toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(bundle)) << "the folder the toast names is gone";
    EXPECT_TRUE(test::run_until([&] {
      const auto methods = f.methods();
      return std::find(methods.begin(), methods.end(), "screen-recorder stop") != methods.end();
    })) << fmt::format("{}", f.methods());
    EXPECT_EQ(current_phase(), Phase::idle);
    EXPECT_EQ(toasts(server).size(), 1u);
  }
}

TEST(RecordingPanel, ADaemonThatDiesWhileRecordingEndsThePanelAndKeepsTheBundle) {
  test::AllowLoggedErrors expected_errors;
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f(std::string(kStartScript) + "hang\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  const auto bundle = *panel->bundle_path();
  std::ofstream(bundle / "recording.mov") << "the movie up to its last fragment";
  ASSERT_FALSE(f.fake.starts().empty());
  ::kill(f.fake.starts().back(), SIGKILL);
  ASSERT_TRUE(test::run_until([&] { return f.panel_gone() && !server.shown.empty(); }));
  EXPECT_EQ(toasts(server).front(),
            std::pair(QString("Recording failed"), folder_sentence("The recorder stopped unexpectedly.", bundle)));
  EXPECT_EQ(current_phase(), Phase::idle);
  EXPECT_TRUE(test::run_until([&] { return in_history(f, bundle); }));
  EXPECT_TRUE(std::filesystem::exists(bundle / "state.json"));
  EXPECT_EQ(RecordingControl::find_open(), nullptr);
}

TEST(RecordingPanel, QuitStopsTheRecordingAndHandsItOverBeforeTheDaemonHearsQuit) {
  PanelFixture f(std::string(kStartScript) + "read\nreply 4 {\"duration\":2}\nserve\n");
  bool terminated = false;
  f.context.actions.terminate = [&] { terminated = true; };
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  const auto bundle = *panel->bundle_path();
  intents::run_intent(f.context, intents::IntentCode::Quit, std::nullopt);
  ASSERT_TRUE(test::run_until([&] { return terminated; }, 10s));
  EXPECT_TRUE(in_history(f, bundle));
  EXPECT_TRUE(std::filesystem::exists(bundle / "state.json"));
  const auto methods = f.methods();
  const auto stop = std::find(methods.begin(), methods.end(), "screen-recorder stop");
  const auto quit = std::find(methods.begin(), methods.end(), "system quit");
  ASSERT_NE(stop, methods.end()) << fmt::format("{}", methods);
  EXPECT_LT(stop, quit) << fmt::format("{}", methods);
}

TEST(RecordingPanel, StopWithoutARecordingSaysItWasNotFinalized) {
  test::AllowLoggedErrors expected_errors;
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f("ready\nhang\n");
  auto* panel = f.open();
  EXPECT_FALSE(panel->stop_recording(false));
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  EXPECT_EQ(toasts(server).front(),
            std::pair(QString("Recording not finalized"),
                      QString("Stop failed. The recording controls remain available so you can retry.")));
  EXPECT_TRUE(f.methods().empty());
}

TEST(RecordingPanel, SystemAudioSwitchesBeforeAndDuringTheRecording) {
  PanelFixture f(std::string(kStartScript) + "serve\n");
  auto* panel = f.open();
  // Before the recording only the panel and the remembered choice change.
  panel->toggle_system_audio();
  EXPECT_FALSE(panel->system_audio());
  EXPECT_FALSE(f.settings->store()->snapshot().recording.system_audio);
  panel->toggle_system_audio();
  EXPECT_TRUE(panel->system_audio());
  ASSERT_TRUE(f.start(panel));
  // During it one request at a time; the second press is ignored.
  panel->toggle_system_audio();
  panel->toggle_system_audio();
  EXPECT_TRUE(panel->system_audio_pending());
  ASSERT_TRUE(test::run_until([&] { return !panel->system_audio_pending(); }));
  EXPECT_FALSE(panel->system_audio());
  const auto methods = f.methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "screen-recorder setSystemAudio"), 1);
  EXPECT_EQ(f.params(4), Json::parse(R"({"enabled":false})"));
  // Nothing is remembered during a recording.
  EXPECT_TRUE(f.settings->store()->snapshot().recording.system_audio);
}

TEST(RecordingPanel, ACameraThatCannotOpenDuringTheRecordingStaysOff) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  PanelFixture f(std::string(kStartScript) + "read\nreply 4 {\"visible\":false}\nserve\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  panel->set_camera(true);
  EXPECT_TRUE(panel->camera_pending());
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }));
  EXPECT_EQ(toasts(server).front(), std::pair(QString("Recording control failed"), QString("Camera preview did not open")));
  EXPECT_FALSE(panel->camera());
  EXPECT_FALSE(panel->camera_preview_shown());
  ASSERT_TRUE(test::run_until([&] { return !panel->camera_pending(); }));
  EXPECT_EQ(f.methods()[3], "camera-preview show");
  EXPECT_EQ(f.methods()[4], "camera-preview hide");
  for (const auto& method : f.methods()) EXPECT_NE(method, "screen-recorder setCamera");
}

TEST(RecordingPanel, AnotherCaptureClosesAnIdlePanelAfterItsMenu) {
  PanelFixture f("ready\nhang\n");
  auto* panel = f.open();
  panel->toggle_device_menu(DeviceKind::camera);
  EXPECT_FALSE(RecordingControl::close_idle_panel(f.context, false));  // only the menu went
  EXPECT_FALSE(panel->pending_menu_kind());
  EXPECT_FALSE(f.panel_gone());
  EXPECT_TRUE(RecordingControl::close_idle_panel(f.context, false));
  EXPECT_TRUE(f.panel_gone());
}

TEST(RecordingPanel, ARecordingPanelDoesNotGiveWayToAnotherCapture) {
  PanelFixture f(std::string(kStartScript) + "hang\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  EXPECT_FALSE(RecordingControl::close_idle_panel(f.context, true));
  EXPECT_FALSE(f.panel_gone());
  // Re-targeting is refused too, and Escape never stops a recording.
  EXPECT_FALSE(panel->retarget(kArea));
  panel->escape_pressed();
  EXPECT_EQ(current_phase(), Phase::recording);
}

TEST(RecordingPanel, TheBarShowsTheElapsedSeconds) {
  PanelFixture f(std::string(kStartScript) + "hang\n");
  auto* panel = f.open();
  ASSERT_TRUE(f.start(panel));
  EXPECT_TRUE(test::run_until([&] { return shown_text(panel, "recording-pause") == "Pause recording"; }));
  ASSERT_TRUE(test::run_until([&] { return panel->elapsed_seconds() >= 1; }, 5s));
  EXPECT_TRUE(test::run_until([&] {
    for (auto* label : panel->findChildren<QLabel*>("recording-elapsed"))
      if (label->isVisible() && label->text() == "0:01") return true;
    return false;
  }));
}

// The tooltip the panel's window shows now: its text, or none.
std::optional<QString> shown_tip(RecordingControl* panel) {
  const auto& shown = tooltip::WindowTooltips::of(panel).shown();
  if (!shown) return std::nullopt;
  return shown->text;
}

// The pointer moved onto the visible control `id` as a user moves it.
bool point_at(RecordingControl* panel, const char* id) {
  for (auto* control : panel->findChildren<QWidget*>(id)) {
    if (!control->isVisible()) continue;
    QTest::mouseMove(panel, control->mapTo(panel, control->rect().center()));
    return true;
  }
  return false;
}

TEST(RecordingPanel, BarTooltipsShowOnThePointerAndGoOnAKeyOrWhenThePointerLeaves) {
  PanelFixture f(kStartScript);
  PanelTarget target = kArea;
  target.label = "Quarterly planning notes — Text Editor";
  auto* panel = f.open(target);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  using tooltip::TooltipPlacement;
  const QString audio_text = panel->system_audio() ? "Turn system sounds off" : "Turn system sounds on";
  struct Case {
    const char* control;  // object name of the control the pointer rests on
    const char* tip_id;   // the id the wrapper and the native tooltip combine
    QString text;
    TooltipPlacement placement;
  } cases[] = {
      {"recording-start", "recording-start", "Start recording", TooltipPlacement::BelowStart},
      {"recording-camera", "camera", "Select camera", TooltipPlacement::BelowStart},
      {"recording-microphone", "microphone", "Select microphone", TooltipPlacement::BelowEnd},
      {"recording-system-audio", "recording-system-audio", audio_text, TooltipPlacement::BelowEnd},
      {"recording-ios-device", "ios-device", "Select iPhone or iPad", TooltipPlacement::BelowEnd},
      {"recording-cancel", "recording-cancel", "Close", TooltipPlacement::BelowEnd},
      {"recording-target-label", "recording-target-tip", "Quarterly planning notes — Text Editor",
       TooltipPlacement::BelowStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    ASSERT_TRUE(test::run_until([&] { return point_at(panel, c.control) && shown_tip(panel).has_value(); }));
    const auto& shown = tooltip::WindowTooltips::of(panel).shown();
    QString text = shown->text;
    EXPECT_EQ(text.replace('\n', ' '), c.text);
    EXPECT_EQ(shown->placement, c.placement);
    EXPECT_EQ(panel->toolTip(), shown->text) << "the native tooltip carries the text";
    auto* control = panel->findChild<QWidget*>(c.control);
    ASSERT_NE(control, nullptr);
    auto* hover = tooltip::hover_tooltip_of(control);
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->objectName(), QString("recording-native-tooltip-") + c.tip_id);
    EXPECT_EQ(control->parentWidget()->objectName(), QString("recording-focus-tooltip-") + c.tip_id);
  }

  // A key press takes the tip away; the pointer moving on brings the next.
  ASSERT_TRUE(test::run_until([&] { return point_at(panel, "recording-cancel") && shown_tip(panel) == "Close"; }));
  QTest::keyClick(panel, Qt::Key_A);
  EXPECT_EQ(shown_tip(panel), std::nullopt);
  EXPECT_TRUE(panel->toolTip().isEmpty());
  ASSERT_TRUE(test::run_until([&] { return point_at(panel, "recording-start") && shown_tip(panel).has_value(); }));

  // The pointer leaves the window (the leave the window system brings to the
  // panel): the tip goes, and no control shows one until the pointer is in
  // the window again.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(panel, &leave);
  EXPECT_FALSE(panel->pointer_inside());
  EXPECT_EQ(shown_tip(panel), std::nullopt);
  ASSERT_TRUE(point_at(panel, "recording-cancel"));
  EXPECT_EQ(shown_tip(panel), std::nullopt) << "a tip showed while the pointer was outside";
  const QPointF inside(2, 2);
  QEnterEvent enter(inside, inside, panel->mapToGlobal(inside));
  QCoreApplication::sendEvent(panel, &enter);
  EXPECT_TRUE(panel->pointer_inside());
  ASSERT_TRUE(test::run_until([&] { return point_at(panel, "recording-start") && shown_tip(panel).has_value(); }));
}

// Start pressed with the pointer on it: the countdown card comes up under the
// bar, and no tip of the bar covers it while it counts down.
TEST(RecordingPanel, NoBarTipCoversTheCountdownCard) {
  PanelFixture f("ready\nhang\n");
  f.configure([](config::SettingsConfig& s) { s.recording.start_delay = 3; });
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  ASSERT_TRUE(test::run_until([&] { return point_at(panel, "recording-start") && shown_tip(panel) == "Start recording"; }));
  QWidget* start = nullptr;
  for (auto* child : panel->findChildren<QWidget*>("recording-start"))
    if (child->isVisible()) start = child;
  ASSERT_NE(start, nullptr);
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_TRUE(panel->countdown_running());
  ASSERT_TRUE(test::run_until([&] { return panel->findChild<QWidget*>("recording-countdown") != nullptr; }));
  for (const char* control : {"recording-start", "recording-system-audio", "recording-microphone"}) {
    SCOPED_TRACE(control);
    ASSERT_TRUE(point_at(panel, control));
    QApplication::processEvents();
    EXPECT_EQ(shown_tip(panel), std::nullopt);
  }
  QDir().mkpath(MARVOKEL_ARTIFACTS_DIR);
  panel->grab().save(QStringLiteral(MARVOKEL_ARTIFACTS_DIR "/recording-countdown.png"));
  panel->cancel();
}

// A trigger's tip that shows as its device menu opens goes, and no control
// of the bar shows one while the menu is open: the menu opens under the bar,
// where the tips stand, and the window grown for the menu would send them
// far below the bar. Once the menu is closed the tips come back.
TEST(RecordingPanel, NoBarTipShowsWhileADeviceMenuIsOpen) {
  PanelFixture f("ready\nserve\n");
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  ASSERT_TRUE(test::run_until(
      [&] { return point_at(panel, "recording-microphone") && shown_tip(panel) == "Select microphone"; }));
  QWidget* trigger = nullptr;
  for (auto* child : panel->findChildren<QWidget*>("recording-microphone"))
    if (child->isVisible()) trigger = child;
  ASSERT_NE(trigger, nullptr);
  QTest::mouseClick(trigger, Qt::LeftButton);
  ASSERT_TRUE(test::run_until([&] { return panel->menu_state()->is_visible() && panel->height() == 300; }));
  EXPECT_EQ(shown_tip(panel), std::nullopt) << "the trigger's tip stayed as its menu opened";
  for (const char* control : {"recording-microphone", "recording-start", "recording-system-audio", "recording-cancel"}) {
    SCOPED_TRACE(control);
    ASSERT_TRUE(point_at(panel, control));
    QApplication::processEvents();
    EXPECT_EQ(shown_tip(panel), std::nullopt);
  }
  QTest::keyClick(panel, Qt::Key_Escape);
  ASSERT_TRUE(test::run_until([&] { return !panel->menu_state()->is_visible() && panel->height() == 44; }));
  EXPECT_TRUE(test::run_until(
      [&] { return point_at(panel, "recording-start") && shown_tip(panel) == "Start recording"; }));
}

TEST(RecordingPanel, TheTargetTipWrapsToTheRoomBesideTheBar) {
  struct Case {
    double window_width;
    std::optional<float> measured;
    bool recording;
    int width;
  } cases[] = {
      {424, std::nullopt, false, 248},  // 424 - 0 - 176
      {540, std::nullopt, true, 364},
      {456, 424.0f, false, 264},        // 456 - 16 - 176
      {300, 500.0f, true, 124},         // a bar wider than its window leaves no margin
      {100, std::nullopt, false, 1},    // never below one point
  };
  for (const auto& c : cases) {
    EXPECT_EQ(target_tip_width(c.window_width, c.measured, c.recording), c.width) << c.window_width;
  }
  // The breaks themselves are the tooltip body's (its own tests); here the
  // tip is wrapped to the room the bar leaves.
  PanelFixture f(kStartScript);
  PanelTarget target = kArea;
  target.label = "A rather long window title that will not fit on one line of the tip — Document Viewer";
  auto* panel = f.open(target);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  ASSERT_TRUE(test::run_until([&] { return point_at(panel, "recording-target-label") && shown_tip(panel); }));
  const QString tip = *shown_tip(panel);
  const int room = target_tip_width(panel->width(), panel->measured_bar_width(), false);
  const QFontMetrics metrics(QToolTip::font());
  EXPECT_GT(tip.count('\n'), 0) << tip.toStdString();
  for (const auto& line : tip.split('\n')) EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
  EXPECT_EQ(QString(tip).replace('\n', ' '), QString::fromStdString(*target.label));
}

TEST(RecordingPanel, TabShowsTheFocusInA52HighWindowAndAClickTakesItAway) {
  PanelFixture f(kStartScript);
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  panel->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
  ASSERT_TRUE(test::run_until([&] { return panel->height() == 44; }));
  const int top = panel->y();
  QTest::keyClick(panel, Qt::Key_Tab);
  ASSERT_TRUE(test::run_until([&] { return panel->height() == 52; })) << panel->height();
  EXPECT_EQ(panel->y(), top - 4) << "the window grows 4 points up, the bar stays";
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(test::run_until([&] { return panel->height() == 44; })) << panel->height();
}

TEST(RecordingPanel, TheRegistryMayRefreshThePanelOnlyBeforeItsRecording) {
  PanelFixture f(std::string(kStartScript) + "hang\n");
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(registry::refresh_recording_control());
  ASSERT_TRUE(f.start(panel));
  EXPECT_FALSE(registry::refresh_recording_control()) << "a recording panel is left alone";
}


// The window follows the bar's own width: no control of the bar is squeezed
// before the countdown, and the bar keeps its width when the countdown card
// grows the window.
TEST(RecordingPanel, TheWindowFollowsTheBarsOwnWidth) {
  PanelFixture f(std::string(kStartScript) + "serve\n");
  f.configure([](config::SettingsConfig& s) { s.recording.start_delay = 3; });
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  const auto shown_bar = [&]() -> QWidget* {
    for (auto* bar : panel->findChildren<QWidget*>("recording-control-bar"))
      if (bar->isVisible()) return bar;
    return nullptr;
  };
  const auto unsqueezed = [&] {
    auto* bar = shown_bar();
    if (!bar || bar->width() != bar->sizeHint().width() || panel->width() != bar->width()) return false;
    for (auto* control : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (control->sizeHint().isValid() && control->width() < control->sizeHint().width()) return false;
    return true;
  };
  ASSERT_TRUE(test::run_until(unsqueezed)) << "bar " << (shown_bar() ? shown_bar()->width() : -1) << " of "
                                           << (shown_bar() ? shown_bar()->sizeHint().width() : -1) << ", window "
                                           << panel->width();
  const int width = shown_bar()->width();
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return panel->height() == 148 && shown_bar(); }));
  EXPECT_EQ(shown_bar()->width(), width);
}

// While the start is under way the device triggers are disabled: dimmed, in
// their own size. The window, which follows the bar, keeps its place and
// size when the start is confirmed, so Stop does not move from under a
// pointer that went to it meanwhile.
TEST(RecordingPanel, StopStaysInPlaceWhenTheStartIsConfirmed) {
  test::TempTree gates;
  const std::filesystem::path gate = gates.root() / "start-reply";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  PanelFixture f("ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {}\nread\ngate " + gate.string() +
                 "\nreply 3 {}\nserve\n");
  // The app's look: its fonts and the kit's styles of the bar's buttons.
  ASSERT_TRUE(theme::register_fonts(std::filesystem::path(MARVOKEL_RESOURCE_DIR) / "fonts"));
  theme::install(f.context.theme, theme::kDark, "default");
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  const auto shown = [&](const char* id) -> QWidget* {
    for (auto* child : panel->findChildren<QWidget*>(id))
      if (child->isVisible()) return child;
    return nullptr;
  };
  const auto elapsed_reads = [&](const QString& text) {
    auto* label = qobject_cast<QLabel*>(shown("recording-elapsed"));
    return label && label->text() == text;
  };
  // Settled: no frame waits to be applied and the bar has been measured.
  const auto settled = [&] { return !panel->pending_frame() && shown("recording-stop") != nullptr; };
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return elapsed_reads("Starting") && settled(); }));
  QCoreApplication::processEvents();
  ASSERT_TRUE(test::run_until(settled));
  const QRect starting = panel->geometry();
  const QPoint stop_at = shown("recording-stop")->mapToGlobal(QPoint(0, 0));

  int writer = -1;
  ASSERT_TRUE(test::run_until([&] { return (writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
  ::close(writer);
  ASSERT_TRUE(test::run_until(
      [&] { return current_phase() == Phase::recording && !elapsed_reads("Starting") && settled(); }));
  QCoreApplication::processEvents();
  ASSERT_TRUE(test::run_until(settled));
  EXPECT_EQ(panel->geometry(), starting);
  EXPECT_EQ(shown("recording-stop")->mapToGlobal(QPoint(0, 0)), stop_at);
}

}  // namespace
}  // namespace marvokel::recording
