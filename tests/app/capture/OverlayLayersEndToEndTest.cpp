// What lies above the capture overlay, as a user drives the built app on the
// test desktop with xdotool, with and without a compositing manager: the
// recording controls take the click that starts a recording, the timer's
// countdown shows on top while the desktop stays usable, the all-in-one
// toolbar lies whole on every display, and rounded panels show what is
// under their corners instead of black.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/capture/AppDesktop.h"
#include "app/main/AppProgram.h"
#include "app/recording/RecordedSpan.h"
#include "app/recording/RecordingBar.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/ScreenRecorderRequests.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kDesktopColour = 0xd08040;

const fs::path kArtifacts = MARVOKEL_ARTIFACTS_DIR;

// A desktop of one plain colour, so that what shows through is known.
class PlainDesktop {
 public:
  // Published as a root pixmap (as hsetroot does), which a compositor paints: a bare
  // root colour it would draw black.
  PlainDesktop() { EXPECT_EQ(runProgram({"hsetroot", "-solid", "#" + hex(kDesktopColour)}).code, 0); }
  ~PlainDesktop() {
    for (const char* atom : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) runProgram({"xprop", "-root", "-remove", atom});
    set("black");
  }
  PlainDesktop(const PlainDesktop&) = delete;
  PlainDesktop& operator=(const PlainDesktop&) = delete;

 private:
  static std::string hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", rgb);
    return text;
  }
  static void set(const std::string& colour) { EXPECT_EQ(runProgram({"xsetroot", "-solid", colour}).code, 0); }
};

std::optional<platform::WindowInfo> shown_window_where(const std::function<bool(const platform::WindowInfo&)>& match) {
  for (const auto& window : platform::listWindows())
    if (window.onScreen() && match(window)) return window;
  return std::nullopt;
}

std::optional<platform::WindowInfo> recording_controls() {
  return shown_window_where([](const auto& w) { return w.title == kControlsTitle; });
}

void save_screen(const std::string& name) {
  const auto screen = platform::grabScreen({0, 0, 1920, 1080}, platform::ExcludedWindows::keep);
  if (!screen) return;
  fs::create_directories(kArtifacts);
  QImage(screen->pixels.data(), screen->width, screen->height, screen->width * 4, QImage::Format_RGBA8888)
      .save(QString::fromStdString((kArtifacts / (name + ".png")).string()));
}

bool reddish(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return r > 170 && g < 110 && b < 110;
}

// The centre of the red Start dot inside the recording controls, as the
// screen shows it.
std::optional<std::pair<int, int>> start_dot(const platform::Rect& controls) {
  const auto grabbed = platform::grabScreen(controls, platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < grabbed->height; ++y)
    for (int x = 0; x < grabbed->width; ++x)
      if (reddish(rgbAt(*grabbed, x, y))) sx += x, sy += y, ++n;
  if (n < 20) return std::nullopt;
  return std::pair<int, int>{controls.x + static_cast<int>(sx / n), controls.y + static_cast<int>(sy / n)};
}

// The recording bundles under `folder`.
std::vector<fs::path> bundles_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_directory() && it->path().extension() == ".marvokel") found.push_back(it->path());
  return found;
}

// The app after its first run: no welcome window over the desktop.
constexpr const char* kSettings = R"({"onboarding": {"completed": true}})";

// Both kinds of desktop the app meets.
class OverlayLayers : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
    ensureApplication();
    if (GetParam()) {
      compositor_.emplace();
      ASSERT_TRUE(compositor_->running()) << "picom did not take the display";
    }
  }
  void TearDown() override {
    // The pointer goes back where no later test expects it.
    runProgram({"xdotool", "mousemove", "5", "1075"});
  }
  std::string tag(const std::string& what) const { return what + (GetParam() ? "-composited" : "-plain"); }

  PlainDesktop desktop_;
  std::optional<Compositor> compositor_;
};

// The target chosen, the Start dot of the controls clicked for real: the
// recording starts, and once the bar shows its stop button a few seconds
// are recorded and stopped from the bar; the movie plays for that long.
// Each corner of the controls shows the screen under it, not black.
void start_from_the_controls(const std::string& name, const std::function<void(RunningApp&)>& choose,
                             const std::string& settings = kSettings) {
  SCOPED_TRACE(name);
  RunningApp running(settings);
  choose(running);
  std::optional<platform::WindowInfo> controls;
  ASSERT_TRUE(wait_until([&] { return (controls = recording_controls()).has_value(); }))
      << "no recording controls\n" << running.app().stop();
  std::optional<std::pair<int, int>> dot;
  const bool dot_shown = wait_until([&] { return (dot = start_dot(controls->bounds)).has_value(); }, 10s);
  save_screen(name);
  ASSERT_TRUE(dot_shown) << "the Start button is not on screen (covered by the overlay?)";

  const platform::Rect& b = controls->bounds;
  const auto corners = platform::grabScreen({b.x, b.y, b.width, b.height}, platform::ExcludedWindows::keep);
  ASSERT_TRUE(corners);
  for (const auto& [x, y] : {std::pair{0, 0}, {b.width - 1, 0}, {0, b.height - 1}, {b.width - 1, b.height - 1}})
    EXPECT_NE(rgbAt(*corners, x, y), 0u) << "black corner at " << x << "," << y;

  ASSERT_TRUE(bundles_in(running.home()).empty());
  xdotool({"mousemove", "--sync", std::to_string(dot->first), std::to_string(dot->second), "click", "1"});
  ASSERT_TRUE(wait_until([&] { return bundles_in(running.home()).size() == 1; }))
      << "the click did not start the recording\n" << running.app().stop();
  const fs::path bundle = bundles_in(running.home()).front();

  // Recording: after the countdown the bar shows its stop button as the
  // start is asked for; the recording is under way once the app says so.
  std::optional<Spot> stop;
  const bool recording = wait_until([&] {
    const auto bar = shown_window(kControlsTitle);
    if (bar) stop = bar_button(*bar, Dot::stop);
    return stop.has_value();
  });
  RecordedSpan span;
  span.asked = Clock::now();
  save_screen(name + "-recording");
  ASSERT_TRUE(recording) << "no stop button on the bar\n" << running.app().stop();
  const auto begun = recording_begun(running.app());
  ASSERT_TRUE(begun) << "the recording did not start\n" << running.app().stop();
  span.begun = *begun;
  std::this_thread::sleep_until(span.begun + 3s);  // the user records 3 s
  span.stopped = Clock::now();
  xdotool({"mousemove", "--sync", std::to_string(stop->x), std::to_string(stop->y), "click", "1"});

  // The bar goes and the movie is finished: it plays for the recorded time.
  EXPECT_TRUE(wait_until([&] { return !recording_controls(); })) << running.app().stop();
  MovieProbe movie;
  EXPECT_TRUE(wait_until([&] { return (movie = probeMovie(bundle / "recording.mov")).read && movie.duration > 0; }))
      << "ffprobe does not read " << (bundle / "recording.mov") << "\n" << running.app().stop();
  span.handed = Clock::now();
  EXPECT_EQ(movie.codec, "h264");
  EXPECT_TRUE(holds_the_recording(movie.duration, span));
}

TEST_P(OverlayLayers, RecordingStartsFromTheControlsOverTheSelection) {
  TestWindows windows({"640x360+1000+500:record-me:3366cc"});
  start_from_the_controls(tag("record-area"), [](RunningApp& running) {
    ASSERT_TRUE(running.open_overlay("record-area"));
    RunningApp::drag({200, 300, 480, 270});
  });
  start_from_the_controls(tag("record-window"), [](RunningApp& running) {
    ASSERT_TRUE(running.open_overlay("record-window"));
    xdotool({"mousemove", "--sync", "1300", "700", "click", "1"});
  });
  // The all-in-one overlay opening in its video mode, as the user left it.
  start_from_the_controls(
      tag("all-in-one-record"),
      [](RunningApp& running) {
        ASSERT_TRUE(running.open_overlay("all-in-one"));
        RunningApp::drag({200, 300, 480, 270});
      },
      R"({"onboarding": {"completed": true}, "allInOne": {"rememberChoices": true, "lastMode": "record"}})");
}

// The toolbar sits centred near the top of each display; on the dimmed
// plain desktop its extent is where the row of pixels stops being uniform.
TEST_P(OverlayLayers, TheAllInOneToolbarLiesWholeOnEveryDisplay) {
  const std::vector<std::vector<std::pair<std::string, platform::Rect>>> layouts = {
      {{"AIO-S", {0, 0, 640, 480}}},
      {{"AIO-L", {0, 0, 1280, 1080}}, {"AIO-R", {1280, 0, 640, 1080}}},
      {{"AIO-W", {0, 0, 1920, 1080}}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.front().first);
    TestMonitors monitors(layout);
    RunningApp running(kSettings);
    ASSERT_TRUE(running.open_overlay("all-in-one"));
    const platform::Rect& first = layout.front().second;
    const int row = first.y + 48 + 16;
    int left = -1, right = -1;
    // Both rows are measured only once the screen stands still: grabs that
    // straddle the overlay's appearance (the toolbar's row not yet dimmed,
    // the bottom row already) make the whole row look like toolbar.
    std::vector<std::uint8_t> earlier;
    const bool found = wait_until([&] {
      const auto grabbed = platform::grabScreen({first.x, row, first.width, 1}, platform::ExcludedWindows::keep);
      const auto bottom =
          platform::grabScreen({first.x, first.y + first.height - 3, first.width, 1}, platform::ExcludedWindows::keep);
      if (!grabbed || !bottom) return false;
      std::vector<std::uint8_t> now = grabbed->pixels;
      now.insert(now.end(), bottom->pixels.begin(), bottom->pixels.end());
      if (std::exchange(earlier, now) != now) return false;
      // The dimming is the most common colour of a row near the bottom; the
      // toolbar is the longest run of other pixels on its own row (the
      // pointer's guide line is one pixel wide).
      std::map<std::uint32_t, int> counts;
      for (int x = 0; x < first.width; ++x) ++counts[rgbAt(*bottom, x, 0)];
      const std::uint32_t dimming =
          std::ranges::max_element(counts, {}, &std::pair<const std::uint32_t, int>::second)->first;
      left = right = -1;
      for (int x = 0, start = -1; x <= first.width; ++x) {
        const bool other = x < first.width && rgbAt(*grabbed, x, 0) != dimming;
        if (other && start < 0) start = x;
        if (!other && start >= 0) {
          if (x - 1 - start > right - left) left = start, right = x - 1;
          start = -1;
        }
      }
      return left >= 0 && right - left > 150;
    });
    save_screen(tag("all-in-one-" + layout.front().first));
    ASSERT_TRUE(found) << "no toolbar on the first display's row " << row;
    // Uniform dimming at both ends: the toolbar is inside, not cut by the left edge.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, first.width - 1);
    EXPECT_NEAR(left, first.width - 1 - right, 4) << "not centred: " << left << ".." << right;
  }
}

// A timer selection: the countdown shows on top of the dimmed overlay and
// counts down (its digits change on screen), clicks reach the desktop
// meanwhile, and the selection is captured when it ends.
TEST_P(OverlayLayers, TheTimerCountdownShowsOnTopAndTheDesktopStaysUsable) {
  TestWindows windows({"500x300+1200+600:click-target:33cc66", "300x100+450+450:under-selection:3366cc"});
  RunningApp running(kSettings);
  ASSERT_TRUE(running.open_overlay("timer-capture"));
  const platform::Rect selection{400, 400, 400, 200};
  RunningApp::drag(selection);

  // Centred above the selection, 140 x 52.
  const platform::Rect box{400 + 200 - 70, 400 - 72, 140, 52};
  std::optional<platform::WindowInfo> countdown;
  ASSERT_TRUE(wait_until([&] {
    countdown = shown_window_where([&](const auto& w) { return w.bounds.width == box.width && w.bounds.height == box.height; });
    return countdown.has_value();
  })) << running.app().stop();
  EXPECT_EQ(countdown->bounds.x, box.x);
  EXPECT_EQ(countdown->bounds.y, box.y);

  // The digits' area on screen is the countdown's own picture (not the
  // overlay, nor the countdown dimmed under it), and it changes as it counts.
  const platform::Rect digits{box.x + 12, box.y + 10, box.width - 24, box.height - 20};
  std::vector<std::vector<std::uint8_t>> seen;
  const bool counting = wait_until(
      [&] {
        const auto own = platform::grabWindow(countdown->id);
        const auto screen = platform::grabScreen(digits, platform::ExcludedWindows::keep);
        if (!own || !screen) return false;
        for (int y = 0; y < digits.height; ++y)
          for (int x = 0; x < digits.width; ++x)
            if (rgbAt(*own, x + 12, y + 10) != rgbAt(*screen, x, y)) return false;
        if (std::ranges::find(seen, screen->pixels) == seen.end()) seen.push_back(screen->pixels);
        return seen.size() >= 2;
      },
      8s);
  save_screen(tag("timer-countdown"));
  EXPECT_TRUE(counting) << "the countdown is not on top of the overlay, or does not count";

  // Rounded corners show the dimmed desktop around them, not black.
  const auto whole = platform::grabScreen(box, platform::ExcludedWindows::keep);
  ASSERT_TRUE(whole);
  EXPECT_NE(rgbAt(*whole, 0, 0), 0u);
  EXPECT_NE(rgbAt(*whole, box.width - 1, box.height - 1), 0u);

  // The selection shows the live screen that will be captured.
  windows.recolour(1, 0xcc3366);
  const auto listed = platform::listWindows();
  const auto client = std::ranges::find_if(listed, [&](const auto& w) { return w.id == windows.ids()[1]; });
  ASSERT_NE(client, listed.end());
  EXPECT_TRUE(wait_until(
      [&] {
        const auto live = platform::grabScreen({client->bounds.x, client->bounds.y, 16, 16}, platform::ExcludedWindows::keep);
        return live && rgbAt(*live, 4, 4) == checkerColour(0xcc3366, 4, 4);
      },
      5s))
      << "the selection does not show the live screen";

  // A click on a window under the dimming reaches it: the window manager activates it.
  xdotool({"mousemove", "--sync", "1450", "750", "click", "1"});
  EXPECT_TRUE(wait_until(
      [&] {
        const auto active = runProgram({"xdotool", "getactivewindow"}).output;
        return !active.empty() && std::stoul(active) == windows.ids().front();
      },
      5s))
      << "the click did not reach the desktop";

  // The countdown ends with a capture of the selection.
  ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == 1; })) << running.app().stop();
  const QImage saved(QString::fromStdString(files_in(running.pictures()).begin()->string()));
  EXPECT_EQ(saved.size(), QSize(selection.width, selection.height));
}

INSTANTIATE_TEST_SUITE_P(Desktops, OverlayLayers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Composited" : "Plain"; });

}  // namespace
}  // namespace marvokel::test
