#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/intents/RecordingActions.h"
#include "app/state/AppContext.h"
#include "app/util/JobPool.h"
#include "app/windows/preview/CapturePreviewWindow.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::preview {

// An app context for preview windows on the offscreen platform: settings
// from a private folder (never saved behind the test's back), recorders for
// the shell actions. On the offscreen platform the X display is hidden too,
// so the preview uses its fallback area, 1920x1080 at the origin, and
// placements are known. `Desktop` keeps the test desktop's X display.
enum class Platform { Offscreen, Desktop };

struct PreviewApp {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", (tree / "config").string()};
  state::AppContext context;
  test::RecordingActions actions{context};

  explicit PreviewApp(Platform platform = Platform::Offscreen) {
    if (platform == Platform::Offscreen) {
      ::unsetenv("DISPLAY");
      test::qt_app();
    } else {
      test::ensureApplication();
    }
    auto loaded =
        config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
    EXPECT_TRUE(loaded) << loaded.error();
    context.app_state = state::AppState{nullptr, std::make_shared<config::SettingsHandle>(std::move(*loaded))};
  }

  ~PreviewApp() {
    if (auto* window = CapturePreviewWindow::find_open()) delete window;
    // A picture still decoding on the pool must not outlive the test: the
    // process would exit under it.
    util::job_pool()->waitForDone();
    // Deferred deletions of closed windows go now, while the context lives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  config::SettingsStore& store() { return *context.app_state->settings->store(); }

  void set_preview(const std::function<void(config::PreviewConfig&)>& change) {
    store().update([&](config::SettingsConfig& s) { change(s.preview); });
  }

  // A PNG of the given size and colour in the private folder.
  std::filesystem::path image(const std::string& name, QSize size = {400, 300}, QColor color = QColor(40, 120, 200)) {
    QImage picture(size, QImage::Format_RGBA8888);
    picture.fill(color);
    const auto path = tree / name;
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    return path;
  }
};

}  // namespace marvokel::preview
