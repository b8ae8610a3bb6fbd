#pragma once

// A capture workflow against the scripted fake daemon: settings in a private
// config folder, storage and HOME in a temporary tree, the application
// context with its shared services and a coordinator whose toasts and sounds
// are recorded.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/capture/Coordinator.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/main/Launch.h"
#include "app/state/AppContext.h"
#include "support/FakeDaemon.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::capture::test_support {

using namespace std::chrono_literals;
using Toast = std::pair<std::string, std::string>;

// The toasts and sounds a coordinator produced; written from the UI thread,
// the sound from the pool.
struct Recorded {
  std::mutex mutex;
  std::vector<Toast> toasts;
  int sounds = 0;

  std::vector<Toast> toast_list() {
    std::lock_guard lock(mutex);
    return toasts;
  }
  int sound_count() {
    std::lock_guard lock(mutex);
    return sounds;
  }
};

struct CaptureFixture {
  marvokel::test::TempTree tree;
  marvokel::test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  marvokel::test::ScopedEnv home{"HOME", (tree / "home").string()};
  marvokel::test::ScopedEnv pictures{"XDG_PICTURES_DIR", (tree / "home/Pictures").string()};
  marvokel::test::FakeDaemon fake;
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  std::shared_ptr<daemon::DaemonClient> client;
  std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();

  // `script` is the fake daemon's whole script; the reply time-out is short
  // so that a silent daemon fails a request quickly.
  explicit CaptureFixture(const std::string& script, std::chrono::milliseconds reply_timeout = 2s)
      : fake(script) {
    marvokel::test::qt_app();
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    settings->store()->update([&](config::SettingsConfig& s) { s.storage.screenshots_path = (tree / "shots").string(); });
    std::filesystem::create_directories(tree / "shots");
    daemon::DaemonClientTimings timings;
    timings.reply_timeout = reply_timeout;
    timings.max_restart_attempts = 0;
    client = app::create_daemon_client(settings, context.desktop_icons, marvokel::test::FakeDaemon::program(), timings);
    context.app_state = state::AppState{client, settings};
    CoordinatorPorts ports;
    ports.notify = [r = recorded](const std::string& title, const std::string& body) {
      std::lock_guard lock(r->mutex);
      r->toasts.emplace_back(title, body);
    };
    ports.play_sound = [r = recorded] {
      std::lock_guard lock(r->mutex);
      ++r->sounds;
    };
    install_coordinator(context, std::move(ports));
  }

  ~CaptureFixture() {
    context.desktop_icons->wait_for_pending_jobs();
    client->shutdown();
  }

  Coordinator& coordinator() { return coordinator_handle(context); }
  std::shared_ptr<CaptureGenerations> generations() { return context.app_state->capture_generations; }

  template <typename Change>
  void configure(Change change) {
    settings->store()->update(change);
  }

  // Requests the fake received, as "<module> <method>".
  std::vector<std::string> methods() const { return fake.receivedMethods(); }
};

}  // namespace marvokel::capture::test_support
