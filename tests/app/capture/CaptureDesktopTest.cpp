// An area screenshot from selection to saved file with the built
// marvokel-daemon on the test desktop: the checkerboard window under the
// selection ends up, pixel for pixel, in a named PNG in the storage folder,
// in history.json and on the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <filesystem>

#include "app/capture/Coordinator.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/history_store/HistoryFile.h"
#include "app/main/Launch.h"
#include "app/state/AppContext.h"
#include "common/files/FileIo.h"
#include "platform/Displays.h"
#include "platform/Windows.h"
#include "support/Clipboard.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::capture {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<platform::WindowInfo> window_titled(const std::string& title) {
  for (const auto& window : platform::listWindows())
    if (window.title == title && window.onScreen()) return window;
  return std::nullopt;
}

using marvokel::test::clipboard_png;

TEST(CaptureOnTheDesktop, ASelectionBecomesANamedPngInHistoryAndOnTheClipboard) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  test::ensureApplication();
  test::TempTree tree;
  test::ScopedEnv config_dir("MARVOKEL_CONFIG_DIR", (tree / "config").string());
  auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = 10min, .save = {}});
  ASSERT_TRUE(loaded) << loaded.error();
  auto settings = std::make_shared<config::SettingsHandle>(std::move(*loaded));
  fs::create_directories(tree / "shots");
  settings->store()->update([&](config::SettingsConfig& s) {
    s.storage.screenshots_path = (tree / "shots").string();
    s.storage.naming_pattern = "%type at %H";
    s.screenshot.capture_to_clipboard = true;  // no preview window on the shared display
  });

  state::AppContext context;
  auto client = app::create_daemon_client(settings, context.desktop_icons, fs::path(MARVOKEL_BIN_DIR) / "marvokel-daemon");
  context.app_state = state::AppState{client, settings};
  std::vector<std::pair<std::string, std::string>> toasts;
  install_coordinator(context, {.notify = [&](const std::string& t, const std::string& b) { toasts.emplace_back(t, b); },
                                .notify_app = {},
                                .play_sound = [] {}});

  const std::string title = "capture-core-e2e";
  test::TestWindows windows({"96x64+120+140:" + title + ":3060d0"});
  const auto window = window_titled(title);
  ASSERT_TRUE(window);
  const auto displays = platform::listDisplays();
  ASSERT_FALSE(displays.empty());
  const auto& display = displays.front();

  // A 48x40 area inside the window's client area, 8 pixels in.
  CaptureRequest request;
  request.area = CaptureArea{.x = window->bounds.x + 8, .y = window->bounds.y + 8, .width = 48, .height = 40,
                             .scale_factor = 1.0, .display_origin_x = display.frame.x,
                             .display_origin_y = display.frame.y, .display_id = display.id};
  coordinator_handle(context).handle_selection(std::move(request));

  const fs::path history_file = history_store::history_file(tree / "config");
  auto history = [&] { return history_store::read_items(history_file).value_or(std::vector<history_store::HistoryItem>{}); };
  ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty() || (history().size() == 1 && !clipboard_png().empty()); },
                              30s));
  ASSERT_TRUE(toasts.empty()) << toasts[0].first << ": " << toasts[0].second;

  std::vector<fs::path> saved;
  for (const auto& entry : fs::directory_iterator(tree / "shots")) saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].filename().string().starts_with("Screenshot at ")) << saved[0];
  EXPECT_EQ(saved[0].extension(), ".png");
  EXPECT_EQ(history()[0].original_path, saved[0].string());
  const std::string bytes = files::read_file(saved[0]).value();
  EXPECT_TRUE(bytes.starts_with("\x89PNG"));
  EXPECT_EQ(clipboard_png(), bytes);

  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
  ASSERT_EQ(image.width(), 48);
  ASSERT_EQ(image.height(), 40);
  int wrong = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) {
      const std::uint32_t expected = test::checkerColour(0x3060d0, x + 8, y + 8);
      if ((image.pixel(x, y) & 0xffffff) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  client->shutdown();
}

}  // namespace
}  // namespace marvokel::capture
