#pragma once

// The recording panel of the app in this test process against the built
// daemon on the test desktop: settings, context and the daemon's client, as
// the launch makes them.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QCoreApplication>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/main/Launch.h"
#include "app/recording/RecorderPhase.h"
#include "app/recording/RecordingControl.h"
#include "app/state/AppContext.h"
#include "app/windows/registry/WindowRegistry.h"
#include "platform/Displays.h"
#include "support/DaemonProcess.h"
#include "support/QtApp.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::recording::desktop_panel {

// An area of the test display's first monitor.
inline PanelTarget recorded_area() {
  const auto displays = platform::listDisplays();
  std::optional<std::uint32_t> display;
  if (!displays.empty()) display = displays.front().id;
  return PanelTarget{{100, 100, 640, 360}, display, std::nullopt, 1, std::nullopt, false};
}

struct DesktopPanel {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  test::ScopedEnv home{"HOME", (tree / "home").string()};
  test::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (tree / "xdg").string()};
  std::filesystem::path movies = tree / "movies";
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  std::shared_ptr<daemon::DaemonClient> client;
  // The panel is drawn offscreen here: a window of the test display stands
  // in for it where the daemon leaves it out of the recording.
  test::TestWindows stand_in{{"48x48+0+0:recording-panel-stand-in:336699"}};

  // Recordings go to `movies` at once, without a preview card; `configure`
  // changes the settings further.
  explicit DesktopPanel(const std::function<void(config::SettingsConfig&)>& configure = {}) {
    using namespace std::chrono_literals;
    test::qt_app();
    context.theme.init_provider();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    std::filesystem::create_directories(movies);
    settings->store()->update([&](config::SettingsConfig& s) {
      s.storage.recordings_path = movies.string();
      s.recording.start_delay = 0;
      s.recording.show_preview = false;
      if (configure) configure(s);
    });
    client = app::create_daemon_client(settings, context.desktop_icons, test::builtProgram("marvokel-daemon"));
    context.app_state = state::AppState{client, settings};
  }
  ~DesktopPanel() {
    if (auto* panel = RecordingControl::find_open()) delete panel;
    registry::remove_window(registry::WindowKind::RecordingControl);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    set_phase(Phase::idle);
    client->shutdown();
  }
  DesktopPanel(const DesktopPanel&) = delete;
  DesktopPanel& operator=(const DesktopPanel&) = delete;

  RecordingControl* open() {
    RecordingControl::open_panel(context, recorded_area());
    auto* panel = RecordingControl::find_open();
    if (panel) panel->window_number_source = [id = stand_in.ids().front()] { return std::optional(id); };
    return panel;
  }
};

}  // namespace marvokel::recording::desktop_panel
