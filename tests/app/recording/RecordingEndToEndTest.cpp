// A screen recording as a user makes one: the built marvokel-app with its
// marvokel-daemon on the test desktop (openbox, with and without a
// compositor), "--intent record-screen" handed over by a second launch, a tone
// playing into the default sound output, the bar's stop button clicked with
// xdotool; the bundle checked with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <QImage>

#include "app/capture/AppDesktop.h"
#include "app/recording/RecordedSpan.h"
#include "app/recording/RecordingBar.h"
#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/video/recorder/SideFiles.h"
#include "common/files/FileIo.h"
#include "common/json/Json.h"
#include "platform/Displays.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/FakeDBusServices.h"
#include "support/MapWatch.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingScenery.h"
#include "support/ScreenRecorderRequests.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreviewTitle = "Marvokel capture preview";

// A grab of `area` under build/artifacts/, for a person to look at.
void save_artifact(const platform::Rect& area, const std::string& name) {
  const fs::path folder = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  fs::create_directories(folder);
  const std::string geometry = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                               std::to_string(area.x) + "+" + std::to_string(area.y);
  runProgram({"import", "-window", "root", "-crop", geometry, (folder / (name + ".png")).string()});
}

// Waits for the bar's start or stop button; where it is. `panel` is the bar
// as last seen, if it showed.
std::optional<Spot> wait_for_bar_button(Dot dot, std::optional<platform::Rect>& panel) {
  std::optional<Spot> spot;
  wait_until([&] {
    panel = shown_window(kControlsTitle);
    if (panel) spot = bar_button(*panel, dot);
    return spot.has_value();
  });
  return spot;
}

// Waits for the bar's button and clicks it as a user does.
::testing::AssertionResult click_bar_button(Dot dot) {
  std::optional<platform::Rect> panel;
  const std::optional<Spot> spot = wait_for_bar_button(dot, panel);
  if (!spot) {
    if (panel) save_artifact(*panel, dot == Dot::start ? "recording-bar-without-start" : "recording-bar-without-stop");
    if (!panel) return ::testing::AssertionFailure() << "the bar never showed";
    return ::testing::AssertionFailure() << "no " << (dot == Dot::start ? "start" : "stop") << " button on the bar";
  }
  xdotool({"mousemove", "--sync", std::to_string(spot->x), std::to_string(spot->y), "click", "1"});
  return ::testing::AssertionSuccess();
}

// The whole first display.
std::optional<platform::RgbaImage> grab_display() {
  const auto displays = platform::listDisplays();
  if (displays.empty()) return std::nullopt;
  auto grabbed = platform::grabScreen(displays.front().frame, platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  return std::move(*grabbed);
}

// A viewable window of a process: mapped, on or off the screen.
struct ShownWindow {
  std::string id;
  std::string title;
  std::string geometry;
  std::string described() const { return id + " \"" + title + "\" " + geometry; }
};

// The viewable windows that carry process `pid`'s id, popups such as
// tooltips too: what the X server still shows of it, whatever a compositor
// last painted.
std::vector<ShownWindow> windows_shown(pid_t pid) {
  std::vector<ShownWindow> shown;
  const auto found = runXdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--class", "."});
  std::istringstream lines(found.output);
  for (std::string id; std::getline(lines, id);) {
    std::string title = runProgram({"xdotool", "getwindowname", id}).output;
    if (!title.empty() && title.back() == '\n') title.pop_back();
    const auto geometry = runProgram({"xdotool", "getwindowgeometry", id}).output;
    shown.push_back({id, std::move(title), geometry.substr(geometry.find('\n') + 1)});
  }
  return shown;
}

// Pixels that differ between two grabs of the display, outside `spared`.
int differing_pixels(const platform::RgbaImage& a, const platform::RgbaImage& b, const platform::Rect& spared) {
  int differing = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const bool inside = x >= spared.x && x < spared.x + spared.width && y >= spared.y && y < spared.y + spared.height;
      if (!inside && rgbAt(a, x, y) != rgbAt(b, x, y)) ++differing;
    }
  return differing;
}

// The mean level of a sound file in dBFS (ffmpeg's volumedetect).
std::optional<double> mean_level(const fs::path& file) {
  const auto result =
      runProgram({"ffmpeg", "-hide_banner", "-nostats", "-i", file.string(), "-af", "volumedetect", "-f", "null", "-"});
  std::smatch match;
  static const std::regex mean(R"(mean_volume: (-?[0-9.]+|-inf) dB)");
  if (!std::regex_search(result.errors, match, mean)) return std::nullopt;
  return match[1] == "-inf" ? -HUGE_VAL : std::stod(match[1]);
}

// The history's entries as the app wrote them.
json::Json history(const fs::path& config) {
  std::ifstream in(config / "history.json");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  return json::Json::parse(text, nullptr, false);
}

bool in_history(const fs::path& config, const fs::path& bundle) {
  const json::Json entries = history(config);
  if (!entries.is_array()) return false;
  return std::ranges::any_of(entries, [&](const json::Json& entry) {
    return entry.is_object() && entry.value("originalPath", "") == bundle.string();
  });
}

std::vector<fs::path> bundles_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) found.push_back(entry.path());
  return found;
}

// A tone playing into the default sound output for as long as it lives.
class Tone {
 public:
  explicit Tone(const fs::path& folder) {
    const fs::path wav = folder / "tone.wav";
    const auto made = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=120", "-ac", "2", "-ar", "48000", wav.string()});
    if (made.code != 0) throw std::runtime_error("no tone: " + made.errors);
    player_.emplace(std::vector<std::string>{find_on_path("paplay"), wav.string()}, environment_with({}));
  }

 private:
  std::optional<Program> player_;
};

// The display once the app's start has left nothing moving on it.
std::optional<platform::RgbaImage> settled_display() {
  std::optional<platform::RgbaImage> settled;
  wait_until([&] {
    auto first = grab_display();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // two looks apart, to see it stand still
    auto second = grab_display();
    if (!first || !second || differing_pixels(*first, *second, {}) != 0) return false;
    settled = std::move(second);
    return true;
  });
  return settled;
}

// Opens the bar for the display, clicks its start button and waits through
// the countdown until the bar shows its stop button, which `stop` is set to;
// a failure says which step did not happen and when.
::testing::AssertionResult record_screen_from_the_bar(RunningApp& running, Spot& stop) {
  const auto asked = Clock::now();
  const auto since = [&] {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()) + " ms";
  };
  if (!running.hand_over("record-screen")) return ::testing::AssertionFailure() << "the intent was not handed over";
  if (auto clicked = click_bar_button(Dot::start); !clicked) return clicked << " (" << since() << " after the intent)";
  const auto clicked_after = since();
  std::optional<platform::Rect> panel;
  const std::optional<Spot> found = wait_for_bar_button(Dot::stop, panel);
  if (!found) {
    if (panel) save_artifact(*panel, "recording-bar-without-stop-after-start");
    return ::testing::AssertionFailure() << "start clicked " << clicked_after << " after the intent, but "
                                         << (panel ? "no stop button on the bar" : "the bar went")
                                         << " after " << since();
  }
  stop = *found;
  return ::testing::AssertionSuccess();
}

// The moment the recording is under way (the app heard that the first frame
// is written), with the movie file in the one bundle. The movie file is made
// before the capture has warmed up, so it does not mark the movie's start.
std::optional<Clock::time_point> movie_begun(RunningApp& running, const fs::path& movies) {
  const auto begun = recording_begun(running.app());
  if (!begun) return std::nullopt;
  const auto found = bundles_in(movies);
  std::error_code error;
  if (found.size() != 1 || fs::file_size(found.front() / "recording.mov", error) == 0 || error) return std::nullopt;
  return begun;
}

// The one bundle in `movies` once the history lists it.
std::optional<fs::path> handed_over_bundle(RunningApp& running, const fs::path& movies) {
  fs::path bundle;
  const bool listed = wait_until([&] {
    const auto found = bundles_in(movies);
    if (found.size() != 1) return false;
    bundle = found.front();
    return in_history(running.config(), bundle);
  });
  if (!listed) return std::nullopt;
  return bundle;
}

class RecordingDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
    ensureApplication();
    fs::create_directories(movies);
  }
  std::string settings() const { return R"({"storage": {"recordingsPath": ")" + movies.string() + R"("}})"; }
  // The settings of a machine with a microphone, brought to this desktop,
  // whose only sound source is its output's monitor.
  std::string settings_with_a_microphone() const {
    return R"({"storage": {"recordingsPath": ")" + movies.string() +
           R"("}, "recording": {"micEnabled": true,
                "selectedMicId": "alsa_input.usb-Blue_Microphones_Yeti-00.analog-stereo"}})";
  }

  TempTree tree;
  fs::path movies = tree / "movies";
};

class RecordingFromTheApp : public RecordingDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordingFromTheApp, RecordScreenCountsDownRecordsWithSoundAndStopsFromTheBar) {
  const bool compositing = GetParam();
  std::optional<Compositor> compositor;
  if (compositing) {
    compositor.emplace();
    ASSERT_TRUE(compositor->running()) << "picom did not take the display";
  }
  RunningApp running(settings());
  Tone tone(tree.root());

  const std::optional<platform::RgbaImage> before = settled_display();
  ASSERT_TRUE(before);
  std::vector<std::string> shown_before;
  for (const auto& window : windows_shown(running.app().pid())) shown_before.push_back(window.id);

  // The bar opens for the display; its start button counts down, then the
  // bar shows its stop button.
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  RecordedSpan span;
  span.asked = Clock::now();
  const auto begun = movie_begun(running, movies);
  ASSERT_TRUE(begun) << running.app().stop();
  span.begun = *begun;
  const std::string variant = compositing ? "composited" : "plain";
  if (const auto panel = shown_window(kControlsTitle)) save_artifact(*panel, "recording-bar-" + variant);
  std::this_thread::sleep_until(span.begun + std::chrono::seconds(4));  // the user records 4 s
  span.stopped = Clock::now();
  xdotool({"mousemove", "--sync", std::to_string(stop.x), std::to_string(stop.y), "click", "1"});

  // The bar goes, the bundle is handed over to the history.
  const auto handed = handed_over_bundle(running, movies);
  ASSERT_TRUE(handed) << running.app().stop();
  span.handed = Clock::now();
  const fs::path bundle = *handed;
  EXPECT_TRUE(wait_until([] { return !shown_window(kControlsTitle); }));
  // Every window of the recording is unmapped, not only painted over: of the
  // app's windows, only the preview card is new.
  std::vector<std::string> left;
  EXPECT_TRUE(wait_until([&] {
    left.clear();
    for (const auto& window : windows_shown(running.app().pid()))
      if (window.title != kPreviewTitle && std::ranges::find(shown_before, window.id) == shown_before.end())
        left.push_back(window.described());
    return left.empty();
  })) << left.size() << " windows of the app shown besides the preview card, first " << left.front();
  EXPECT_EQ(bundle.extension(), ".marvokel");

  const MovieProbe movie = probeMovie(bundle / "recording.mov");
  ASSERT_TRUE(movie.read) << "ffprobe reads recording.mov";
  EXPECT_EQ(movie.codec, "h264");
  EXPECT_TRUE(holds_the_recording(movie.duration, span));
  const auto level = mean_level(bundle / "system.m4a");
  ASSERT_TRUE(level.has_value()) << "ffmpeg reads system.m4a";
  EXPECT_GT(*level, -40.0) << "the tone is in the system sound";

  // The screen is the user's again: only the preview card is new on it.
  platform::Rect card{};
  ASSERT_TRUE(wait_until([&] {
    const auto shown = shown_window(kPreviewTitle);
    if (shown) card = *shown;
    return shown.has_value();
  })) << running.app().stop();
  // Room for the card's shadow and its slide-in.
  const platform::Rect spared{card.x - 32, card.y - 32, card.width + 64, card.height + 64};
  std::optional<platform::RgbaImage> after;
  const bool same = wait_until([&] {
    after = grab_display();
    return after && differing_pixels(*before, *after, spared) == 0;
  });
  if (!same) save_artifact({0, 0, after ? after->width : 0, after ? after->height : 0}, "recording-after-stop-" + variant);
  EXPECT_TRUE(same) << (after ? differing_pixels(*before, *after, spared) : -1)
                    << " pixels differ outside the preview card\n"
                    << running.app().stop();
}

// What the app writes once it has looked for recordings an earlier run left.
constexpr const char* kRecoveryLooked = "[recorder] looked for unfinished recordings";

// The entries of the history that name `bundle`.
std::size_t history_entries_of(const fs::path& config, const fs::path& bundle) {
  const json::Json entries = history(config);
  if (!entries.is_array()) return 0;
  return std::ranges::count_if(entries, [&](const json::Json& entry) {
    return entry.is_object() && entry.value("originalPath", "") == bundle.string();
  });
}

// Ends the app as the tray's Quit does and waits for its end.
::testing::AssertionResult quit_app(RunningApp& running) {
  if (!running.hand_over("quit")) return ::testing::AssertionFailure() << "the quit was not handed over";
  const auto ended = running.app().wait_exit();
  if (!ended) return ::testing::AssertionFailure() << "the app did not end:\n" << running.app().stop();
  return ::testing::AssertionSuccess();
}

// The tray's Quit, and SIGTERM (what a session that ends sends), while
// recording: the app stops the recording as the bar's stop does, hands the
// bundle over (project, history) and ends.
enum class AppEnding { quit, sigterm };

class EndingTheAppWhileRecording : public RecordingDesktop, public ::testing::WithParamInterface<AppEnding> {};

TEST_P(EndingTheAppWhileRecording, KeepsAPlayableMovieWithItsProjectInTheHistory) {
  RunningApp running(settings());
  ASSERT_TRUE(settled_display());
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  RecordedSpan span;
  span.asked = Clock::now();
  const auto begun = movie_begun(running, movies);
  ASSERT_TRUE(begun) << running.app().stop();
  span.begun = *begun;
  std::this_thread::sleep_until(span.begun + std::chrono::seconds(5));  // the user records 5 s
  span.stopped = Clock::now();
  if (GetParam() == AppEnding::quit) ASSERT_TRUE(running.hand_over("quit"));
  else ASSERT_EQ(::kill(running.app().pid(), SIGTERM), 0);
  const auto ended = running.app().wait_exit();
  ASSERT_TRUE(ended.has_value()) << "the app did not end:\n" << running.app().stop();
  EXPECT_TRUE(ended->success()) << running.app().stderr_text();

  const auto bundle = handed_over_bundle(running, movies);
  ASSERT_TRUE(bundle) << "the recording is not in the history:\n" << running.app().stderr_text();
  span.handed = Clock::now();
  EXPECT_TRUE(fs::exists(*bundle / "state.json"));
  const MovieProbe movie = probeMovie(*bundle / "recording.mov");
  ASSERT_TRUE(movie.read) << "ffprobe reads recording.mov";
  EXPECT_TRUE(holds_the_recording(movie.duration, span));
  // The stop finished the side files as it always does.
  EXPECT_TRUE(recorder::read_cursor_data(files::read_file(*bundle / "cursor.json").value_or("")));
}

INSTANTIATE_TEST_SUITE_P(Ending, EndingTheAppWhileRecording, ::testing::Values(AppEnding::quit, AppEnding::sigterm),
                         [](const auto& info) { return info.param == AppEnding::quit ? "Quit" : "Sigterm"; });

// Strongly coloured pixels in the preview part of an editor window (its upper
// left, away from the sidebar's and the timeline's own colours).
int colourful_pixels(const platform::Rect& window) {
  const auto grab = platform::grabScreen(window, platform::ExcludedWindows::keep);
  if (!grab) return 0;
  int count = 0;
  for (int y = 0; y < grab->height * 7 / 10; ++y)
    for (int x = 0; x < grab->width * 7 / 10; ++x) {
      const std::uint32_t rgb = rgbAt(*grab, x, y);
      const int r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
      if (std::max({r, g, b}) - std::min({r, g, b}) > 100) ++count;
    }
  return count;
}

// The app's daemon, found among its children.
std::optional<pid_t> daemon_of(const Program& app) {
  for (const auto& [pid, program] : children_of(app.pid()))
    if (program.filename() == "marvokel-daemon") return pid;
  return std::nullopt;
}

// What a recording looks like when the recorder is killed 6 s into it, on a
// screen that stands still but for a clock ticking once a second, and on one
// that moves: the movie holds all but its last second or two and plays, the
// pointer and keys tracked so far are read, the bundle is handed over as a
// stopped one is, opens in the video editor with its pointer and keys, and
// is listed once, also after the next start.
class DaemonKilledWhileRecording : public RecordingDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(DaemonKilledWhileRecording, KeepsAllButTheLastSecondsWithPointerAndKeys) {
  const bool moving = GetParam();
  PlayedPicture picture(moving ? kMovingPicture : kTickingClock);
  ASSERT_TRUE(picture.running());
  std::optional<RunningApp> running(std::in_place, settings());
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(*running, stop)) << running->app().stop();
  const auto begun = movie_begun(*running, movies);
  ASSERT_TRUE(begun) << running->app().stop();
  // The user moves the pointer and types a shortcut while recording.
  std::this_thread::sleep_until(*begun + std::chrono::seconds(1));
  xdotool({"mousemove", "--sync", "700", "500", "mousemove", "--sync", "720", "520"});
  xdotool({"key", "ctrl+shift+s"});
  std::this_thread::sleep_until(*begun + std::chrono::seconds(6));
  const auto daemon = daemon_of(running->app());
  ASSERT_TRUE(daemon) << "no daemon under the app";
  ASSERT_EQ(::kill(*daemon, SIGKILL), 0);

  // The app hears of it and keeps what was recorded: history and project.
  const auto bundle = handed_over_bundle(*running, movies);
  ASSERT_TRUE(bundle) << "the recording is not in the history:\n" << running->app().stop();
  EXPECT_TRUE(wait_until([&] { return fs::exists(*bundle / "state.json"); }));
  const MovieProbe movie = probeMovie(*bundle / "recording.mov");
  ASSERT_TRUE(movie.read) << "ffprobe reads the movie of a killed recorder";
  EXPECT_GE(movie.duration, 4.0) << "a kill 6 s in loses at most the last 2 s";
  const auto decoded = runProgram({"ffmpeg", "-v", "error", "-i", (*bundle / "recording.mov").string(), "-f", "null", "-"});
  EXPECT_EQ(decoded.code, 0) << decoded.errors;

  const auto cursor = recorder::load_cursor_data(*bundle);
  ASSERT_TRUE(cursor) << "cursor.json of a killed recorder reads";
  EXPECT_GE(cursor->events.size(), 2u) << "the first position and the moves";
  const auto keys = keyboard_audio::load_keyboard_data(*bundle);
  ASSERT_TRUE(keys) << "keys.json of a killed recorder reads";
  EXPECT_TRUE(std::ranges::any_of(keys->events, [](const auto& e) {
    return e.type == "down" && (e.key == "s" || e.key == "S");
  }))
      << "the shortcut's S is in keys.json";

  // The video editor opens it: its preview shows the recorded picture
  // (ffplay's colours) where the placeholder of an editor without a movie
  // is dark grey.
  ASSERT_TRUE(running->hand_over_arguments({bundle->string()}));
  const std::string title = bundle->stem().string();
  std::optional<platform::Rect> editor;
  const bool showing = wait_until([&] {
    editor = shown_window(title);
    return editor && colourful_pixels(*editor) > 1000;
  });
  if (editor)
    save_artifact(*editor, moving ? "video-editor-after-killed-recorder-moving" : "video-editor-after-killed-recorder-still");
  EXPECT_TRUE(showing) << "the editor does not show the recording\n" << running->app().stderr_text();
  // It read both side files, up to their last whole record.
  const std::string cursor_read = "[video] " + (*bundle / "cursor.json").string() + " was cut short";
  const std::string keys_read = "[video] " + (*bundle / "keys.json").string() + " was cut short";
  EXPECT_TRUE(running->app().wait_for_texts({cursor_read, keys_read})) << running->app().stderr_text();
  EXPECT_EQ(running->app().stderr_text().find("failed to parse"), std::string::npos) << running->app().stderr_text();
  EXPECT_EQ(running->app().stderr_text().find("preview load failed"), std::string::npos) << running->app().stderr_text();

  // Listed once, and still once after the next start.
  EXPECT_EQ(history_entries_of(running->config(), *bundle), 1u);
  ASSERT_TRUE(quit_app(*running));
  running.emplace(running->folders());
  ASSERT_TRUE(running->app().wait_for_texts({kRecoveryLooked})) << running->app().stop();
  EXPECT_EQ(history_entries_of(running->config(), *bundle), 1u);
}

INSTANTIATE_TEST_SUITE_P(Screen, DaemonKilledWhileRecording, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Moving" : "StillWithAClock"; });

// An app killed while recording (its daemon then ends the files itself)
// leaves a bundle without project or history entry: the next start finds it,
// makes it openable and lists it, once.
TEST_F(RecordingDesktop, AnAppKilledWhileRecordingIsListedAtTheNextStartOnce) {
  std::optional<RunningApp> running(std::in_place, settings());
  ASSERT_TRUE(settled_display());
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(*running, stop)) << running->app().stop();
  const auto begun = movie_begun(*running, movies);
  ASSERT_TRUE(begun) << running->app().stop();
  std::this_thread::sleep_until(*begun + std::chrono::seconds(4));
  const auto daemon = daemon_of(running->app());
  ASSERT_TRUE(daemon);
  ASSERT_EQ(::kill(running->app().pid(), SIGKILL), 0);
  ASSERT_TRUE(running->app().wait_exit());
  // The daemon ends its files once its input is gone.
  ASSERT_TRUE(wait_until([&] { return ::kill(*daemon, 0) != 0; })) << "the daemon outlived its app";
  const auto found = bundles_in(movies);
  ASSERT_EQ(found.size(), 1u);
  const fs::path bundle = found.front();
  ASSERT_FALSE(fs::exists(bundle / "state.json"));
  ASSERT_EQ(history_entries_of(running->config(), bundle), 0u);

  running.emplace(running->folders());
  ASSERT_TRUE(wait_until([&] { return history_entries_of(running->config(), bundle) == 1; }, std::chrono::seconds(60)))
      << running->app().stop();
  EXPECT_TRUE(wait_until([&] { return fs::exists(bundle / "state.json"); }));
  const MovieProbe movie = probeMovie(bundle / "recording.mov");
  ASSERT_TRUE(movie.read);
  EXPECT_GE(movie.duration, 3.0);
  EXPECT_TRUE(running->app().wait_for_texts({"[recorder] recovered " + bundle.string()}));

  ASSERT_TRUE(quit_app(*running));
  running.emplace(running->folders());
  ASSERT_TRUE(running->app().wait_for_texts({kRecoveryLooked})) << running->app().stop();
  EXPECT_EQ(history_entries_of(running->config(), bundle), 1u) << "listed once";
}

// What a failed full-disk test saw: the files on the disk and the toasts.
std::string what_happened(const fs::path& disk, const FakeNotificationServer& notifications) {
  std::string seen = "on the disk:";
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(disk, error))
    seen += " " + entry.path().filename().string() + "(" +
            std::to_string(entry.is_regular_file() ? entry.file_size() : 0) + ")";
  seen += "\nshown:";
  for (const auto& shown : notifications.shown) seen += " [" + shown.summary.toStdString() + "]";
  if (const auto panel = shown_window(kControlsTitle)) {
    seen += "\nthe bar is still shown";
    save_artifact(*panel, "recording-bar-full-disk");
  }
  return seen + "\n";
}

// The recordings folder on a disk with 8 MB free that a noisy picture fills:
// the app shows the recorder's error as soon as the disk is full, the bar
// goes, and the movie up to the failure plays.
TEST_F(RecordingDesktop, AFullDiskEndsTheRecordingAtOnceWithTheErrorShown) {
  SmallDisk disk(tree / "small");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a 20 MB tmpfs here (" << disk.error() << "); needs CAP_SYS_ADMIN";
  // A loaded machine records few frames of the noise: with only 8 MB free
  // the disk still fills within a minute, and an idle one records over a
  // second before it is full.
  ASSERT_TRUE(disk.leave_free(8 << 20));
  const fs::path recordings = tree / "small" / "recordings";
  fs::create_directories(recordings);
  FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered()) << "needs the test desktop's session bus";
  RunningApp running(R"({"storage": {"recordingsPath": ")" + recordings.string() + R"("}})");
  // A click on a bar opened before the app's start has settled can be lost;
  // the moving picture comes after, or the display would never stand still.
  ASSERT_TRUE(settled_display());
  ASSERT_TRUE(running.hand_over("record-screen"));
  // On an idle machine the disk can be full, and the bar gone, before a look
  // at the bar would find its stop button, so the disk and the notifications
  // are watched from the click on.
  const auto started = click_bar_button(Dot::start);
  ASSERT_TRUE(started) << started.message() << "\n" << running.app().stop();
  Motion motion;

  const auto failed = [&] {
    return std::ranges::find(notifications.shown, QString("Recording failed"), &FakeNotificationServer::Shown::summary) !=
           notifications.shown.end();
  };
  std::optional<Clock::time_point> full_at;
  ASSERT_TRUE(waitUntil(
      [&] {
        if (!full_at && disk.full()) full_at = Clock::now();
        return failed();
      },
      std::chrono::seconds(90)))
      << "no error shown within 90 s of recording onto a full disk\n"
      << what_happened(tree / "small", notifications) << running.app().stop();
  const auto shown_at = Clock::now();
  ASSERT_TRUE(motion.running()) << "ffplay showed no moving picture to fill the disk with";
  ASSERT_TRUE(full_at) << "the error came before the disk was seen full";
  // The recorder reports within 2 s; the app's toast follows on the next turns.
  EXPECT_LE(std::chrono::duration<double>(shown_at - *full_at).count(), 2.5);
  const auto& shown = *std::ranges::find(notifications.shown, QString("Recording failed"),
                                         &FakeNotificationServer::Shown::summary);
  EXPECT_TRUE(shown.body.contains("No space left on device")) << shown.body.toStdString();
  EXPECT_TRUE(wait_until([] { return !shown_window(kControlsTitle); })) << "the bar stays after the failure";

  const auto bundles = bundles_in(recordings);
  ASSERT_EQ(bundles.size(), 1u);
  const MovieProbe movie = probeMovie(bundles.front() / "recording.mov");
  ASSERT_TRUE(movie.read) << "the movie up to the failure is readable";
  EXPECT_EQ(movie.codec, "h264");
  EXPECT_GT(movie.duration, 0.5);
}

// Settings brought from a machine with a microphone (config.json has it on),
// on a desktop whose only sound source is its output's monitor: Record fails
// with the recorder's words and names the bundle folder it leaves; the
// microphone stays on as the user set it, so the next Record fails alike.
TEST_F(RecordingDesktop, AMicrophoneFromAnotherMachineFailsEachStartAndStaysOn) {
  FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered()) << "needs the test desktop's session bus";
  RunningApp running(settings_with_a_microphone());
  ASSERT_TRUE(settled_display());
  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(running.hand_over("record-screen"));
    ASSERT_TRUE(click_bar_button(Dot::start)) << running.app().stop();
    ASSERT_TRUE(waitUntil([&] { return notifications.shown.size() == attempt; }, kAppWait))
        << "the start said nothing\n" << running.app().stop();
    // The failure closes the bar, and its folder stays where the toast says.
    ASSERT_TRUE(wait_until([] { return !shown_window(kControlsTitle); })) << running.app().stop();
    const auto bundles = bundles_in(movies);
    ASSERT_EQ(bundles.size(), attempt);
    const auto& shown = notifications.shown.back();
    EXPECT_EQ(shown.summary.toStdString(), "Recording failed");
    const auto named = std::ranges::find_if(bundles, [&](const fs::path& bundle) {
      return shown.body.toStdString() ==
             "No microphone found. Partial recording files may be available at " + bundle.string() + ".";
    });
    EXPECT_NE(named, bundles.end()) << shown.body.toStdString();
  }
  std::ifstream in(running.config() / "config.json");
  const json::Json saved = json::Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  ASSERT_TRUE(saved.is_object() && saved.contains("recording"));
  EXPECT_TRUE(saved["recording"].value("micEnabled", false)) << "config.json has the microphone off";
}

// The first frame of a movie filled into a card's 200 x 140 picture (scaled
// to cover it, the middle kept), as RGB bytes; empty when ffmpeg cannot.
std::vector<std::uint8_t> card_frame(const fs::path& movie, const fs::path& out) {
  const auto made = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", movie.string(), "-vf",
                                "scale=200:140:force_original_aspect_ratio=increase:flags=area,crop=200:140",
                                "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", out.string()});
  if (made.code != 0) return {};
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How far `grab` at (left, top) is from the 200 x 140 RGB `picture`: of the
// differences of each channel's mean over 10 x 10 blocks (inside a margin
// that leaves the rounded corners out), the one that nine in ten blocks stay
// under, so a badge drawn over a corner of the picture does not count.
int picture_distance(const platform::RgbaImage& grab, int left, int top, const std::vector<std::uint8_t>& picture) {
  std::vector<int> blocks;
  for (int by = 10; by < 130; by += 10)
    for (int bx = 10; bx < 190; bx += 10) {
      int block = 0;
      for (int c = 0; c < 3; ++c) {
        long shown = 0, wanted = 0;
        for (int y = by; y < by + 10; ++y)
          for (int x = bx; x < bx + 10; ++x) {
            shown += channel(rgbAt(grab, left + x, top + y), 16 - 8 * c);
            wanted += picture[(std::size_t(y) * 200 + x) * 3 + c];
          }
        block = std::max(block, int(std::abs(shown - wanted) / 100));
      }
      blocks.push_back(block);
    }
  std::sort(blocks.begin(), blocks.end());
  return blocks[blocks.size() * 9 / 10];
}

// The card picture's best match in a grab of the preview window: every
// fourth place first, then the places around the best of those.
int best_picture_distance(const platform::RgbaImage& grab, const std::vector<std::uint8_t>& picture) {
  if (grab.width < 200 || grab.height < 140) return 255;
  int best = 255, best_left = 0, best_top = 0;
  for (int top = 0; top + 140 <= grab.height; top += 4)
    for (int left = 0; left + 200 <= grab.width; left += 4)
      if (const int d = picture_distance(grab, left, top, picture); d < best) {
        best = d;
        best_left = left;
        best_top = top;
      }
  for (int top = std::max(best_top - 3, 0); top <= std::min(best_top + 3, grab.height - 140); ++top)
    for (int left = std::max(best_left - 3, 0); left <= std::min(best_left + 3, grab.width - 200); ++left)
      best = std::min(best, picture_distance(grab, left, top, picture));
  return best;
}

TEST_F(RecordingDesktop, TheCardAfterARecordingShowsItThenLeavesByItself) {
  TestWindows windows({"900x560+300+200:preview-subject:cc5511"});
  RunningApp running(R"({"storage": {"recordingsPath": ")" + movies.string() +
                     R"("}, "preview": {"autoDismiss": true, "autoDismissSeconds": 5}})");
  ASSERT_TRUE(settled_display());
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the user records 3 s
  xdotool({"mousemove", "--sync", std::to_string(stop.x), std::to_string(stop.y), "click", "1"});

  platform::Rect card{};
  ASSERT_TRUE(wait_until([&] {
    const auto shown = shown_window(kPreviewTitle);
    if (shown) card = *shown;
    return shown.has_value();
  })) << running.app().stop();
  // What the card shows in its first seconds, looked at every 50 ms; the
  // first look is the loading card.
  const auto opened = Clock::now();
  std::vector<std::pair<Clock::time_point, platform::RgbaImage>> looks;
  while (Clock::now() < opened + std::chrono::seconds(6)) {
    if (auto grab = platform::grabScreen(card, platform::ExcludedWindows::keep))
      looks.emplace_back(Clock::now(), std::move(*grab));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a look now and then, not a wait
  }
  ASSERT_FALSE(looks.empty());
  const auto handed = handed_over_bundle(running, movies);
  ASSERT_TRUE(handed) << running.app().stop();
  const auto expected = card_frame(*handed / "recording.mov", tree / "card.rgb");
  ASSERT_EQ(expected.size(), 200u * 140u * 3u) << "ffmpeg could not decode the recording";

  // The recording shows on the card: unlike the loading card, like the movie.
  const int loading = best_picture_distance(looks.front().second, expected);
  std::optional<Clock::time_point> shown_at;
  int distance = 255;
  for (const auto& [at, look] : looks) {
    distance = best_picture_distance(look, expected);
    if (distance <= 12 && distance < loading) {
      shown_at = at;
      break;
    }
  }
  save_artifact(card, "recording-preview-card");
  ASSERT_TRUE(shown_at) << "the card does not show the recording (distance " << distance << ", loading " << loading
                        << ")\n"
                        << running.app().stop();
  // About a second on a quiet machine; the bound leaves room for a busy one.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(*shown_at - opened);
  std::printf("the card showed the recording %lld ms after it opened\n", static_cast<long long>(took.count()));
  EXPECT_LT(took, std::chrono::seconds(5)) << "the recording took long to show";

  // Left alone, the card leaves five seconds after its picture came.
  ASSERT_TRUE(wait_until([] { return !shown_window(kPreviewTitle); }, std::chrono::seconds(20)))
      << "the card never left\n" << running.app().stop();
  const auto left_after = Clock::now() - *shown_at;
  EXPECT_GT(left_after, std::chrono::milliseconds(4500));
  EXPECT_LT(left_after, std::chrono::seconds(9));
}


// Frame `index` of a movie scaled to `width` x `height`, as RGB bytes; empty
// when ffmpeg cannot give it.
std::vector<std::uint8_t> movie_frame(const fs::path& movie, int index, int width, int height, const fs::path& out) {
  const std::string filter = "select=eq(n\\," + std::to_string(index) + "),scale=" + std::to_string(width) + ":" +
                             std::to_string(height) + ":flags=neighbor";
  const auto made = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", movie.string(), "-vf",
                                filter, "-vsync", "0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                out.string()});
  if (made.code != 0) return {};
  std::ifstream in(out, std::ios::binary);
  std::vector<std::uint8_t> frame{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (frame.size() != std::size_t(width) * height * 3) return {};
  return frame;
}

// Every frame of a movie as big as the display, cut to `part`, as RGB bytes;
// none when ffmpeg cannot give them.
std::vector<std::vector<std::uint8_t>> movie_frames_in(const fs::path& movie, const platform::Rect& part,
                                                       const fs::path& out) {
  const std::string filter = "crop=" + std::to_string(part.width) + ":" + std::to_string(part.height) + ":" +
                             std::to_string(part.x) + ":" + std::to_string(part.y);
  const auto made = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", movie.string(), "-vf",
                                filter, "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24", out.string()});
  if (made.code != 0) return {};
  std::ifstream in(out, std::ios::binary);
  const std::vector<std::uint8_t> all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t size = std::size_t(part.width) * part.height * 3;
  if (all.empty() || all.size() % size != 0) return {};
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at < all.size(); at += size) frames.emplace_back(all.begin() + at, all.begin() + at + size);
  return frames;
}

// How many frames a movie holds (ffprobe counts its video packets); 0 when
// ffprobe cannot read it.
int frames_in(const fs::path& movie) {
  const auto probed = runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                                  "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", movie.string()});
  int frames = 0;
  if (probed.code != 0 || std::sscanf(probed.output.c_str(), "%d", &frames) != 1) return 0;
  return frames;
}

bool inside_any(const std::vector<platform::Rect>& rects, const platform::Rect& r) {
  return std::ranges::any_of(rects, [&](const platform::Rect& s) { return !platform::intersect(s, r).empty(); });
}

// The 16 x 16 blocks of the display, outside `spared`, whose mean colour in
// the movie's frame (RGB bytes) is more than a few levels from the grab's in
// some channel: the picture's coding blurs edges, never a block's mean. The
// frame may be cut to `part` of the display (its blocks counted from there).
std::vector<std::string> differing_blocks(const platform::RgbaImage& grab, const std::vector<std::uint8_t>& frame,
                                          const std::vector<platform::Rect>& spared,
                                          std::optional<platform::Rect> part = std::nullopt) {
  constexpr int kBlock = 16, kLevels = 12;
  const platform::Rect in = part.value_or(platform::Rect{0, 0, grab.width, grab.height});
  std::vector<std::string> differing;
  for (int by = in.y; by + kBlock <= in.y + in.height; by += kBlock)
    for (int bx = in.x; bx + kBlock <= in.x + in.width; bx += kBlock) {
      if (inside_any(spared, {bx, by, kBlock, kBlock})) continue;
      int worst = 0;
      long shown[3] = {}, wanted[3] = {};
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x)
          for (int c = 0; c < 3; ++c) {
            shown[c] += frame[(std::size_t(y - in.y) * in.width + (x - in.x)) * 3 + c];
            wanted[c] += grab.pixel(x, y)[c];
          }
      for (int c = 0; c < 3; ++c) worst = std::max(worst, int(std::abs(shown[c] - wanted[c]) / (kBlock * kBlock)));
      if (worst > kLevels) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d,%d) %02lx%02lx%02lx for %02lx%02lx%02lx", bx, by,
                      shown[0] / (kBlock * kBlock), shown[1] / (kBlock * kBlock), shown[2] / (kBlock * kBlock),
                      wanted[0] / (kBlock * kBlock), wanted[1] / (kBlock * kBlock), wanted[2] / (kBlock * kBlock));
        differing.push_back(text);
      }
    }
  return differing;
}

// Where the pointer is, from xdotool.
std::optional<Spot> pointer() {
  const auto shown = runXdotool({"getmouselocation", "--shell"});
  std::smatch match;
  static const std::regex place(R"(X=(\d+)\s+Y=(\d+))");
  if (shown.code != 0 || !std::regex_search(shown.output, match, place)) return std::nullopt;
  return Spot{std::stoi(match[1]), std::stoi(match[2])};
}

class RecordingOnAWallpaper : public RecordingDesktop, public ::testing::WithParamInterface<Wallpaper::Setter> {};

// A picture the app saved, as the display's grabs are held.
std::optional<platform::RgbaImage> rgba_of(const fs::path& png) {
  const QImage image = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  platform::RgbaImage rgba(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(image.constScanLine(y), std::size_t(image.width()) * 4, rgba.pixel(0, y));
  return rgba;
}

// The desktop's picture, however it was set, is in the recording as the
// screen shows it, as a screenshot (the test's grab, and the app's own
// capture of the screen) shows it: also beneath the recording controls,
// which the recording leaves out.
TEST_P(RecordingOnAWallpaper, AFullScreenRecordingShowsTheDesktopAsAScreenshotDoes) {
  Wallpaper wallpaper(GetParam(), tree.root());
  RunningApp running(settings());
  const std::optional<platform::RgbaImage> screenshot = settled_display();
  ASSERT_TRUE(screenshot);
  // Something moving, so that the recording has frames to write.
  Motion motion;
  ASSERT_TRUE(motion.shown()) << "ffplay showed no window";
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  const auto begun = movie_begun(running, movies);
  ASSERT_TRUE(begun) << running.app().stop();
  // What moves, and the pointer the recording draws, are not desktop.
  std::vector<platform::Rect> spared;
  for (const auto& window : platform::listWindows())
    if (window.onScreen() && window.title != kControlsTitle) spared.push_back(window.outerBounds());
  // The user records 2 s, and on until the movie holds frame 10 (its
  // fragments reach the file as it records), however slowly a loaded
  // machine records.
  std::this_thread::sleep_until(*begun + std::chrono::seconds(2));
  const fs::path recording = bundles_in(movies).front() / "recording.mov";
  int recorded = 0;
  ASSERT_TRUE(wait_until([&] { return (recorded = frames_in(recording)) >= 11; }, std::chrono::seconds(60)))
      << "the movie holds " << recorded << " frames after a minute\n" << running.app().stop();
  // The bar settles its width once the clock shows: the stop button as it is now.
  ASSERT_TRUE(click_bar_button(Dot::stop)) << running.app().stop();
  const auto handed = handed_over_bundle(running, movies);
  if (!handed)
    if (const auto panel = shown_window(kControlsTitle)) save_artifact(*panel, "recording-bar-after-stop-click");
  ASSERT_TRUE(handed) << running.app().stop();
  const auto at = pointer();
  ASSERT_TRUE(at);
  spared.push_back({at->x - 40, at->y - 40, 80, 80});

  const int frames = frames_in(*handed / "recording.mov");
  ASSERT_GE(frames, 11) << "the stopped movie lost frames it held while recording";
  const auto frame = movie_frame(*handed / "recording.mov", 10, screenshot->width, screenshot->height,
                                 tree / "frame.rgb");
  ASSERT_FALSE(frame.empty()) << "no frame 10 of " << frames << " from ffmpeg";
  const auto save_frame = [&](const std::string& against) {
    const fs::path folder = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
    fs::create_directories(folder);
    QImage(frame.data(), screenshot->width, screenshot->height, screenshot->width * 3, QImage::Format_RGB888)
        .save(QString::fromStdString(
            (folder / ("recording-frame-" + std::string(Wallpaper::name(GetParam())) + "-" + against + ".png"))
                .string()));
  };
  const auto differing = differing_blocks(*screenshot, frame, spared);
  if (!differing.empty()) save_frame("grab");
  EXPECT_TRUE(differing.empty()) << differing.size() << " blocks of the desktop differ from the screenshot, first "
                                 << differing.front();

  // The app's own screenshot of the screen, with the card of the recording
  // that just ended on it.
  ASSERT_TRUE(running.hand_over("capture-screen"));
  ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == 1; })) << running.app().stop();
  const auto captured = rgba_of(*files_in(running.pictures()).begin());
  ASSERT_TRUE(captured && captured->width == screenshot->width && captured->height == screenshot->height);
  if (const auto card = shown_window(kPreviewTitle))
    spared.push_back({card->x - 32, card->y - 32, card->width + 64, card->height + 64});
  const auto differing_from_capture = differing_blocks(*captured, frame, spared);
  if (!differing_from_capture.empty()) save_frame("capture");
  EXPECT_TRUE(differing_from_capture.empty())
      << differing_from_capture.size() << " blocks of the desktop differ from the app's screenshot, first "
      << differing_from_capture.front();
}

INSTANTIATE_TEST_SUITE_P(Desktop, RecordingOnAWallpaper,
                         ::testing::Values(Wallpaper::Setter::colour, Wallpaper::Setter::rootPicture,
                                           Wallpaper::Setter::publishedPicture),
                         [](const auto& info) { return std::string(Wallpaper::name(info.param)); });

// A press on the stop button held through the clock's next tick (a slow
// click) still stops the recording: the bar keeps its buttons under the
// pointer while the clock counts.
TEST_F(RecordingDesktop, AStopPressHeldThroughTheClocksTickStillStops) {
  RunningApp running(settings());
  ASSERT_TRUE(settled_display());
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  ASSERT_TRUE(movie_begun(running, movies)) << running.app().stop();
  std::optional<platform::Rect> panel;
  const auto button = wait_for_bar_button(Dot::stop, panel);
  ASSERT_TRUE(button) << running.app().stop();
  xdotool({"mousemove", "--sync", std::to_string(button->x), std::to_string(button->y), "mousedown", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the user holds the button over a second
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(handed_over_bundle(running, movies)) << "the recording did not stop\n" << running.app().stop();
}

// The controls window's height: 44 for the bar, 300 with a device menu open.
int controls_height() {
  const auto shown = shown_window(kControlsTitle);
  return shown ? shown->height : 0;
}

// Opens the microphone menu, whose trigger sits 100 px right of Start (the
// camera trigger between).
bool open_microphone_menu(const Spot& start) {
  xdotool({"mousemove", "--sync", std::to_string(start.x + 100), std::to_string(start.y), "click", "1"});
  return wait_until([] { return controls_height() == 300; });
}

// Escape pressed on the desktop before the recording, where the app holds the
// key for the whole screen: an open device menu closes first and the bar
// stays; the next Escape closes the bar.
TEST_F(RecordingDesktop, EscapeClosesAnOpenDeviceMenuBeforeTheBar) {
  RunningApp running(settings());
  ASSERT_TRUE(running.hand_over("record-screen"));
  std::optional<platform::Rect> panel;
  const auto start = wait_for_bar_button(Dot::start, panel);
  ASSERT_TRUE(start) << running.app().stop();
  ASSERT_TRUE(open_microphone_menu(*start)) << "the menu did not open\n" << running.app().stop();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(wait_until([] { return controls_height() == 44; })) << "the bar went with its menu\n" << running.app().stop();
  // The bar stays, also once the menu's exit is over.
  EXPECT_FALSE(wait_until([] { return !shown_window(kControlsTitle); }, std::chrono::milliseconds(500)));
  xdotool({"key", "Escape"});
  EXPECT_TRUE(wait_until([] { return !shown_window(kControlsTitle); })) << running.app().stop();
}

// The same over the selection of an area: Escape closes the bar's open
// device menu and nothing else, the selection stays on the screen; the next
// Escape cancels both.
TEST_F(RecordingDesktop, EscapeClosesAnOpenDeviceMenuAndKeepsTheSelectedArea) {
  RunningApp running(settings());
  ASSERT_TRUE(running.open_overlay("record-area")) << running.app().stop();
  RunningApp::drag({400, 250, 500, 350});
  std::optional<platform::Rect> panel;
  const auto start = wait_for_bar_button(Dot::start, panel);
  ASSERT_TRUE(start) << running.app().stop();
  ASSERT_TRUE(open_microphone_menu(*start)) << "the menu did not open\n" << running.app().stop();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(wait_until([] { return controls_height() == 44; })) << "the menu stayed\n" << running.app().stop();
  EXPECT_FALSE(wait_until([] { return visible_overlays().empty(); }, std::chrono::milliseconds(500)))
      << "the selection went with the menu";
  EXPECT_TRUE(shown_window(kControlsTitle).has_value()) << "the bar went with the menu";
  xdotool({"key", "Escape"});
  EXPECT_TRUE(wait_until([] { return !shown_window(kControlsTitle) && visible_overlays().empty(); }))
      << running.app().stop();
}

// The window the window manager has made active.
std::optional<std::uint32_t> active_window() {
  const auto active = runProgram({"xdotool", "getactivewindow"});
  std::uint32_t id = 0;
  if (active.code != 0 || std::sscanf(active.output.c_str(), "%u", &id) != 1) return std::nullopt;
  return id;
}

std::optional<std::uint32_t> bar_window() {
  for (const auto& window : platform::listWindows())
    if (window.title == kControlsTitle && window.onScreen()) return window.id;
  return std::nullopt;
}

// The user works in another window while recording and then clicks Stop:
// the press makes the bar the active window again, which changes nothing
// on the bar, so the release finds the button the press found.
TEST_F(RecordingDesktop, AStopClickThatActivatesTheBarStillStops) {
  TestWindows other({"500x300+300+500:another-window:cc8844"});
  RunningApp running(settings());
  ASSERT_TRUE(settled_display());
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  ASSERT_TRUE(movie_begun(running, movies)) << running.app().stop();
  const auto bar = bar_window();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(wait_until([&] { return active_window() == bar; })) << "the start click did not make the bar active";
  xdotool({"mousemove", "--sync", "550", "650", "click", "1"});
  ASSERT_TRUE(wait_until([&] { return active_window() != bar; })) << "the other window did not take the focus";
  std::optional<platform::Rect> panel;
  const auto button = wait_for_bar_button(Dot::stop, panel);
  ASSERT_TRUE(button) << running.app().stop();
  xdotool({"mousemove", "--sync", std::to_string(button->x), std::to_string(button->y), "mousedown", "1"});
  // The release comes once the press has made the bar active.
  const bool activated = wait_until([&] { return active_window() == bar; });
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(activated) << "the press did not make the bar active";
  EXPECT_TRUE(handed_over_bundle(running, movies)) << "the recording did not stop\n" << running.app().stop();
}

// The bar and beneath it, where its tips show, in whole 16-pixel blocks of the screen.
platform::Rect near_the_bar(const platform::Rect& panel, const platform::RgbaImage& screen) {
  const int left = std::max(0, (panel.x - 64) / 16 * 16), top = std::max(0, panel.y / 16 * 16);
  return {left, top, std::min(screen.width - left, (panel.width + 128 + 15) / 16 * 16),
          std::min(screen.height - top, (panel.bottom() - top + 96 + 15) / 16 * 16)};
}

// `near` of `image` as RGB bytes, as movie_frames_in gives a frame.
std::vector<std::uint8_t> rgb_in(const platform::RgbaImage& image, const platform::Rect& near) {
  std::vector<std::uint8_t> rgb;
  for (int y = near.y; y < near.bottom(); ++y)
    for (int x = near.x; x < near.right(); ++x) rgb.insert(rgb.end(), image.pixel(x, y), image.pixel(x, y) + 3);
  return rgb;
}

// Whether the screen shows something in `near` that is not the desktop of
// `screenshot`, outside the bar (last seen at `panel`) and `pointers`: its tip.
bool tip_shows_beside_the_bar(const platform::RgbaImage& screenshot, const platform::Rect& near,
                              const std::vector<platform::Rect>& pointers, const platform::Rect& panel) {
  const auto now = grab_display();
  std::vector<platform::Rect> spared = pointers;
  spared.push_back(shown_window(kControlsTitle).value_or(panel));
  return now && !differing_blocks(screenshot, rgb_in(*now, near), spared, near).empty();
}

// Every frame of the movie shows the desktop of `screenshot` in `near`, but
// where the pointer was (`pointers`); the first frame that does not is saved
// under build/artifacts/ as `artifact`.
::testing::AssertionResult frames_show_the_desktop(const fs::path& movie, const platform::Rect& near,
                                                   const platform::RgbaImage& screenshot,
                                                   const std::vector<platform::Rect>& pointers, const fs::path& scratch,
                                                   const std::string& artifact) {
  const auto frames = movie_frames_in(movie, near, scratch);
  if (frames.empty()) return ::testing::AssertionFailure() << "no frames from ffmpeg";
  const fs::path folder = fs::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  fs::create_directories(folder);
  const auto save = [&](std::size_t i, const std::string& name) {
    QImage(frames[i].data(), near.width, near.height, near.width * 3, QImage::Format_RGB888)
        .save(QString::fromStdString((folder / (name + ".png")).string()));
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto differing = differing_blocks(screenshot, frames[i], pointers, near);
    if (differing.empty()) continue;
    save(i, artifact);
    return ::testing::AssertionFailure() << "frame " << i << " of " << frames.size() << ": " << differing.size()
                                         << " blocks of " << near.width << "x" << near.height << "+" << near.x << "+"
                                         << near.y << " are not the desktop, first " << differing.front();
  }
  save(frames.size() / 2, artifact + "-passed");
  return ::testing::AssertionSuccess();
}

// The bar's tooltips show on the screen, never in the recording: the pointer
// that clicked start rests on the pause button, whose tooltip shows; it goes
// and comes back while the recording runs, and no frame of the movie holds
// the tooltip, nor anything else of the bar.
TEST_F(RecordingDesktop, TheBarsTooltipShowsOnTheScreenAndInNoFrame) {
  Wallpaper wallpaper(Wallpaper::Setter::rootPicture, tree.root());
  RunningApp running(settings());
  const std::optional<platform::RgbaImage> screenshot = settled_display();
  ASSERT_TRUE(screenshot);
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  ASSERT_TRUE(movie_begun(running, movies)) << running.app().stop();
  const auto pause = pointer();
  const auto panel = shown_window(kControlsTitle);
  ASSERT_TRUE(pause && panel) << running.app().stop();
  const platform::Rect near = near_the_bar(*panel, *screenshot);
  const Spot away{near.x + near.width / 2, near.y + near.height + 200};
  // Where the pointer, which the recording draws, rested.
  std::vector<platform::Rect> pointers{{pause->x - 24, pause->y - 24, 48, 48}, {away.x - 24, away.y - 24, 48, 48},
                                       {stop.x - 24, stop.y - 24, 48, 48}};
  const auto tip_shows = [&] { return tip_shows_beside_the_bar(*screenshot, near, pointers, *panel); };
  ASSERT_TRUE(wait_until(tip_shows)) << "the pause button's tooltip never showed\n" << running.app().stop();
  save_artifact(near, "recording-bar-tooltip-on-screen");
  for (int i = 0; i < 4; ++i) {
    xdotool({"mousemove", "--sync", std::to_string(away.x), std::to_string(away.y)});
    ASSERT_TRUE(wait_until([&] { return !tip_shows(); })) << "the tooltip stayed\n" << running.app().stop();
    xdotool({"mousemove", "--sync", std::to_string(pause->x), std::to_string(pause->y)});
    ASSERT_TRUE(wait_until(tip_shows)) << "the tooltip did not come back\n" << running.app().stop();
  }
  ASSERT_TRUE(click_bar_button(Dot::stop)) << running.app().stop();
  const auto handed = handed_over_bundle(running, movies);
  ASSERT_TRUE(handed) << running.app().stop();
  if (const auto at = pointer()) pointers.push_back({at->x - 24, at->y - 24, 48, 48});
  EXPECT_TRUE(frames_show_the_desktop(*handed / "recording.mov", near, *screenshot, pointers, tree / "frames.rgb",
                                      "recording-frame-with-bar-tooltip"));
}

class RecordingUnderALaterCompositor : public RecordingDesktop,
                                       public ::testing::WithParamInterface<Wallpaper::Setter> {};

// A compositing manager started after the app (and its daemon), which then
// paints the bare desktop itself: beneath the bar, and its tooltip, every
// frame shows the desktop as the screen showed it before the recording (the
// manager's grey for a bare colour), however its picture was set; the
// recording's full-screen overlays come before any frame.
TEST_P(RecordingUnderALaterCompositor, BeneathTheBarAndItsTipTheRecordingShowsTheDesktop) {
  Wallpaper wallpaper(GetParam(), tree.root());
  RunningApp running(settings());
  ASSERT_TRUE(settled_display());
  Compositor compositor;
  ASSERT_TRUE(compositor.paints()) << "picom does not take the display or paint";
  const std::optional<platform::RgbaImage> screenshot = settled_display();
  ASSERT_TRUE(screenshot);
  Spot stop;
  ASSERT_TRUE(record_screen_from_the_bar(running, stop)) << running.app().stop();
  const auto begun = movie_begun(running, movies);
  ASSERT_TRUE(begun) << running.app().stop();
  const auto pause = pointer();
  const auto panel = shown_window(kControlsTitle);
  ASSERT_TRUE(pause && panel) << running.app().stop();
  const platform::Rect near = near_the_bar(*panel, *screenshot);
  std::vector<platform::Rect> pointers{{pause->x - 24, pause->y - 24, 48, 48}, {stop.x - 24, stop.y - 24, 48, 48}};
  // The pointer that clicked start rests on the pause button, whose tip shows beside the bar.
  ASSERT_TRUE(wait_until([&] { return tip_shows_beside_the_bar(*screenshot, near, pointers, *panel); }))
      << "the pause button's tooltip never showed\n" << running.app().stop();
  save_artifact(near, std::string("recording-bar-under-a-later-compositor-") + Wallpaper::name(GetParam()));
  std::this_thread::sleep_until(*begun + std::chrono::seconds(2));  // the user records 2 s
  const auto panel_at_the_end = shown_window(kControlsTitle);
  ASSERT_TRUE(panel_at_the_end) << running.app().stop();
  ASSERT_TRUE(click_bar_button(Dot::stop)) << running.app().stop();
  const auto handed = handed_over_bundle(running, movies);
  ASSERT_TRUE(handed) << running.app().stop();
  if (const auto at = pointer()) pointers.push_back({at->x - 24, at->y - 24, 48, 48});
  const fs::path movie = *handed / "recording.mov";
  const std::string name = Wallpaper::name(GetParam());
  // Where the bar stayed all along (in whole blocks), every pixel is what the recording put beneath it.
  const platform::Rect stayed = platform::intersect(*panel, *panel_at_the_end);
  const int left = (stayed.x + 15) / 16 * 16, top = (stayed.y + 15) / 16 * 16;
  const platform::Rect bar{left, top, stayed.right() / 16 * 16 - left, stayed.bottom() / 16 * 16 - top};
  ASSERT_GT(bar.width, 0);
  ASSERT_GT(bar.height, 0);
  EXPECT_TRUE(frames_show_the_desktop(movie, bar, *screenshot, pointers, tree / "bar.rgb",
                                      "recording-frame-under-a-later-compositor-bar-" + name));
  // Beside it, its tip too. A picture set by `display -window root` leaves
  // the compositing manager a root picture it cannot paint: it never paints
  // the root again where windows went (the countdown), so the screen, and
  // with it the recording, keeps them there.
  if (GetParam() != Wallpaper::Setter::rootPicture) {
    EXPECT_TRUE(frames_show_the_desktop(movie, near, *screenshot, pointers, tree / "frames.rgb",
                                        "recording-frame-under-a-later-compositor-" + name));
  }
}

INSTANTIATE_TEST_SUITE_P(Desktop, RecordingUnderALaterCompositor,
                         ::testing::Values(Wallpaper::Setter::colour, Wallpaper::Setter::rootPicture,
                                           Wallpaper::Setter::publishedPicture),
                         [](const auto& info) { return std::string(Wallpaper::name(info.param)); });

// The daemon's windows that are viewable now (they carry its process id).
std::vector<std::string> daemon_windows_shown(pid_t app) {
  std::vector<std::string> shown;
  for (const auto& [child, program] : children_of(app)) {
    if (program.filename() != "marvokel-daemon") continue;
    for (const auto& window : windows_shown(child)) shown.push_back(window.described());
  }
  return shown;
}

// The centre of the rightmost icon on the bar's row through the stop button
// (the discard button while recording): on a band of rows, the columns that
// stand out from the bar's own colour (the commonest there) gather into
// icons; the last one before the bar ends is it.
std::optional<Spot> rightmost_bar_icon(const platform::Rect& panel, const Spot& stop) {
  const auto grabbed = platform::grabScreen(panel, platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  const int row = stop.y - panel.y, from = stop.x - panel.x + 12;
  if (row < 4 || row + 4 >= panel.height || from >= panel.width) return std::nullopt;
  std::map<std::uint32_t, int> counts;
  for (int x = from; x < panel.width; ++x) ++counts[rgbAt(*grabbed, x, row)];
  const std::uint32_t bar = std::ranges::max_element(counts, {}, [](const auto& c) { return c.second; })->first;
  const auto far = [&](std::uint32_t c) {
    return std::abs(channel(c, 16) - channel(bar, 16)) + std::abs(channel(c, 8) - channel(bar, 8)) +
               std::abs(channel(c, 0) - channel(bar, 0)) >=
           120;
  };
  const auto stands_out = [&](int x) {
    for (int y = row - 4; y <= row + 4; ++y)
      if (far(rgbAt(*grabbed, x, y))) return true;
    return false;
  };
  // Groups of standing-out columns with gaps of at most 5: icons, and where the bar ends.
  std::vector<std::pair<int, int>> groups;
  for (int x = from; x < panel.width; ++x) {
    if (!stands_out(x)) continue;
    if (!groups.empty() && x - groups.back().second <= 6) groups.back().second = x;
    else groups.emplace_back(x, x);
  }
  std::optional<Spot> found;
  for (const auto& [left, right] : groups) {
    const bool inside = right + 4 < panel.width && !stands_out(right + 2) && !stands_out(right + 4);
    if (right - left <= 24 && inside) found = Spot{panel.x + (left + right) / 2, stop.y};
  }
  return found;
}

enum class Target { area, window };

class RecordingEnds : public RecordingDesktop, public ::testing::WithParamInterface<std::tuple<Target, bool>> {
 protected:
  void SetUp() override {
    RecordingDesktop::SetUp();
    if (std::get<1>(GetParam())) {
      compositor.emplace();
      ASSERT_TRUE(compositor->running()) << "picom did not take the display";
    }
    recorded.emplace(std::vector<std::string>{"640x400+500+300:recorded-window:2277cc"});
  }

  // The user picks the target; the bar opens for it.
  ::testing::AssertionResult pick(RunningApp& running) const {
    if (std::get<0>(GetParam()) == Target::area) {
      if (auto opened = running.open_overlay("record-area"); !opened) return opened;
      RunningApp::drag({400, 250, 700, 450});
    } else {
      if (auto opened = running.open_overlay("record-window"); !opened) return opened;
      xdotool({"mousemove", "--sync", "820", "500", "click", "1"});
    }
    if (!wait_until([] { return shown_window(kControlsTitle).has_value(); }))
      return ::testing::AssertionFailure() << "the bar did not open";
    return ::testing::AssertionSuccess();
  }

  // A second after the end, what the daemon still shows.
  static std::vector<std::string> shown_a_second_after(Clock::time_point end, pid_t app) {
    std::this_thread::sleep_until(end + std::chrono::seconds(1));  // the moment to look at, not a wait
    return daemon_windows_shown(app);
  }

  std::optional<Compositor> compositor;
  std::optional<TestWindows> recorded;
};

// Whether a recording is stopped or discarded, the daemon's windows that
// marked its target (the dimming around an area, the outline around a
// window) are gone a second later, with and without a compositor.
TEST_P(RecordingEnds, NoDaemonWindowStaysShownAfterAStopOrADiscard) {
  RunningApp running(settings());
  ASSERT_TRUE(settled_display());
  const pid_t app = running.app().pid();
  ASSERT_TRUE(daemon_windows_shown(app).empty());

  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "discarded" : "stopped");
    ASSERT_TRUE(pick(running)) << running.app().stop();
    ASSERT_TRUE(click_bar_button(Dot::start)) << running.app().stop();
    std::optional<platform::Rect> panel;
    const auto stop = wait_for_bar_button(Dot::stop, panel);
    ASSERT_TRUE(stop && panel) << running.app().stop();
    // Recording: the target is marked on screen.
    ASSERT_TRUE(wait_until([&] { return !daemon_windows_shown(app).empty(); })) << running.app().stop();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the user records a second
    Spot button = *stop;
    if (discard) {
      const auto icon = rightmost_bar_icon(*panel, *stop);
      if (!icon) save_artifact(*panel, "recording-bar-without-discard");
      ASSERT_TRUE(icon) << "no discard button on the bar";
      button = *icon;
    }
    xdotool({"mousemove", "--sync", std::to_string(button.x), std::to_string(button.y), "click", "1"});
    ASSERT_TRUE(wait_until([] { return !shown_window(kControlsTitle); })) << running.app().stop();
    const auto left = shown_a_second_after(Clock::now(), app);
    EXPECT_TRUE(left.empty()) << left.size() << " daemon windows shown, first " << left.front();
  }
  EXPECT_TRUE(wait_until([&] { return bundles_in(movies).size() == 1; })) << "one kept, one discarded";
}

// A start the recorder refuses (the settings came from a machine with a
// microphone; this desktop's only sound source is its output's monitor) ends
// the recording before it began: what the daemon showed of the target while
// the start was under way goes as at any other end.
TEST_P(RecordingEnds, NoDaemonWindowStaysShownAfterAFailedStart) {
  FakeNotificationServer notifications;
  ASSERT_TRUE(notifications.registered()) << "needs the test desktop's session bus";
  RunningApp running(settings_with_a_microphone());
  ASSERT_TRUE(settled_display());
  const pid_t app = running.app().pid();
  ASSERT_TRUE(pick(running)) << running.app().stop();
  std::optional<pid_t> daemon;
  ASSERT_TRUE(wait_until([&] { return (daemon = daemon_of(running.app())).has_value(); })) << "no daemon under the app";
  // The daemon marks the target as the start begins and takes the marks
  // down as it fails, within a moment: watched as the X server maps them.
  MapWatch marks(*daemon);
  ASSERT_TRUE(marks.watching()) << "no second client of the test display";
  ASSERT_TRUE(click_bar_button(Dot::start)) << running.app().stop();
  const auto failed = [&] {
    return std::ranges::find(notifications.shown, QString("Recording failed"), &FakeNotificationServer::Shown::summary) !=
           notifications.shown.end();
  };
  ASSERT_TRUE(waitUntil(failed, kAppWait)) << "the start did not fail\n" << running.app().stop();
  // The end as the user sees it: the failure told, the bar gone.
  ASSERT_TRUE(wait_until([] { return !shown_window(kControlsTitle); })) << running.app().stop();
  const auto left = shown_a_second_after(Clock::now(), app);
  EXPECT_FALSE(marks.mapped().empty()) << "the daemon showed no mark of the target before the start failed";
  EXPECT_TRUE(left.empty()) << left.size() << " daemon windows shown, first " << left.front();
  // The start's folder stays, and the toast says where it is.
  const auto bundles = bundles_in(movies);
  ASSERT_EQ(bundles.size(), 1u);
  const auto& shown = *std::ranges::find(notifications.shown, QString("Recording failed"),
                                         &FakeNotificationServer::Shown::summary);
  EXPECT_EQ(shown.body.toStdString(),
            "No microphone found. Partial recording files may be available at " + bundles.front().string() + ".");
}

INSTANTIATE_TEST_SUITE_P(Desktop, RecordingEnds,
                         ::testing::Combine(::testing::Values(Target::area, Target::window),
                                            ::testing::Values(false, true)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Target::area ? "Area" : "Window") +
                                  (std::get<1>(info.param) ? "Compositor" : "NoCompositor");
                         });

// A screenshot taken while an area is recorded leaves the daemon's marks of
// the recording out: beneath them, the bare root colour, as on the screen.
TEST_F(RecordingDesktop, AScreenshotDuringAnAreaRecordingShowsTheBareRootBeneathItsMarks) {
  Wallpaper colour(Wallpaper::Setter::colour, tree.root());
  RunningApp running(settings());
  ASSERT_TRUE(settled_display());
  const platform::Rect recorded{700, 300, 400, 300};
  ASSERT_TRUE(running.open_overlay("record-area"));
  RunningApp::drag(recorded);
  ASSERT_TRUE(click_bar_button(Dot::start)) << running.app().stop();
  std::optional<platform::Rect> bar;
  const auto stop = wait_for_bar_button(Dot::stop, bar);
  ASSERT_TRUE(stop && bar) << running.app().stop();
  // The daemon marks the area once the recording leaves its marks out.
  ASSERT_TRUE(wait_until([&] { return !daemon_windows_shown(running.app().pid()).empty(); })) << running.app().stop();

  // The area and what lies around it, where the recording's marks are.
  const platform::Rect around{recorded.x - 60, recorded.y - 60, recorded.width + 120, recorded.height + 120};
  ASSERT_TRUE(running.open_overlay("capture-area"));
  RunningApp::drag(around);
  ASSERT_TRUE(wait_until([&] { return files_in(running.pictures()).size() == 1; })) << running.app().stop();
  xdotool({"mousemove", "--sync", std::to_string(stop->x), std::to_string(stop->y), "click", "1"});
  QImage saved(QString::fromStdString(files_in(running.pictures()).begin()->string()));
  ASSERT_EQ(saved.size(), QSize(around.width, around.height));
  int wrong = 0;
  std::string first;
  for (int y = 0; y < around.height; ++y)
    for (int x = 0; x < around.width; ++x) {
      // The app's own bar is no mark of the daemon's.
      if (!platform::intersect(*bar, {around.x + x, around.y + y, 1, 1}).empty()) continue;
      const std::uint32_t got = saved.pixel(x, y) & 0xFFFFFFu;
      if (got != Wallpaper::kColour && wrong++ == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "(%d,%d) %06x", around.x + x, around.y + y, got);
        first = text;
      }
    }
  EXPECT_EQ(wrong, 0) << "pixels other than the root colour, first " << first;
  EXPECT_TRUE(handed_over_bundle(running, movies)) << running.app().stop();
}

INSTANTIATE_TEST_SUITE_P(Desktop, RecordingFromTheApp, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compositor" : "NoCompositor"; });

}  // namespace
}  // namespace marvokel::test
