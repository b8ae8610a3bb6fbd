#pragma once

// A capture workflow against the scripted fake daemon: settings in a private
// config folder, storage and HOME in a temporary tree, the application
// context with its shared services and a coordinator whose toasts and sounds
// are recorded.
#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/util/JobPool.h"
#include "app/capture/Coordinator.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/history_store/HistoryFile.h"
#include "app/main/Launch.h"
#include "app/windows/preview/CapturePreviewWindow.h"
#include "app/state/AppContext.h"
#include "app/state/Permissions.h"
#include "common/json/Json.h"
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
  marvokel::test::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (tree / "xdg").string()};
  marvokel::test::FakeDaemon fake;
  std::shared_ptr<config::SettingsHandle> settings;
  state::AppContext context;
  std::shared_ptr<daemon::DaemonClient> client;
  std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();

  // `script` is the fake daemon's whole script; the reply time-out is short
  // so that a silent daemon fails a request quickly.
  explicit CaptureFixture(const std::string& script, std::chrono::milliseconds reply_timeout = 2s)
      : fake(script) {
    ::unsetenv("DISPLAY");  // the offscreen platform: previews use their fallback area
    marvokel::test::qt_app();
    context.theme.init_provider();  // as the launch does before any window opens
    auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
    settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
    settings->store()->update([&](config::SettingsConfig& s) { s.storage.screenshots_path = (tree / "shots").string(); });
    std::filesystem::create_directories(tree / "shots");
    daemon::DaemonClientTimings timings;
    timings.reply_timeout = reply_timeout;
    timings.max_restart_attempts = 0;
    client = app::create_daemon_client(settings, context.desktop_icons, marvokel::test::FakeDaemon::program(), timings);
    context.app_state = state::AppState{client, settings};
    // Without a display there is no X server to ask: the permissions are granted here.
    context.permissions = std::make_unique<state::DesktopPermissions>([] { return true; }, [] { return true; });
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
    if (auto* window = preview::CapturePreviewWindow::find_open()) delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    context.desktop_icons->wait_for_pending_jobs();
    client->shutdown();
    // Jobs on the pool (a window list asked of the daemon, say) post back to
    // the context when the shutdown ends them: it must outlive them.
    util::job_pool()->waitForDone();
  }

  // A small PNG: a 2x2-pixel checkerboard of red and blue cells.
  std::filesystem::path fixture_png(const std::string& name, int cell = 4) {
    QImage picture(cell * 2, cell * 2, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixelColor(x, y, ((x / cell) + (y / cell)) % 2 ? QColor(0, 0, 255) : QColor(255, 0, 0));
    const auto path = tree / name;
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    return path;
  }

  // The screenshots in the storage folder, hidden temporary files included.
  std::vector<std::filesystem::path> stored() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(tree / "shots")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  std::vector<history_store::HistoryItem> history() const {
    return history_store::read_items(history_store::history_file(tree / "config")).value_or(
        std::vector<history_store::HistoryItem>{});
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

// The params of the k-th request (from 1) the fake daemon received.
inline json::Json params_of(const CaptureFixture& f, std::size_t k) {
  return json::Json::parse(f.fake.received().at(k - 1)).at("params");
}

}  // namespace marvokel::capture::test_support
