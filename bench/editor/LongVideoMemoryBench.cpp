// Resident memory of the video editor on a long video: a movie of the given
// length (default two hours) at 320x240 with stereo sound, made with ffmpeg,
// opened in the editor window as the app opens it, played for 5 s, seeked
// to the middle and played again, then exported to MP4 with the editor's own
// export. Prints this process's resident memory after each step and its
// peak (VmHWM), with the load average, and the peak against the goal of
// 1.2 GB. Runs on an X server and sound server of its own. Run by hand:
//
//   build/bin/long_video_memory_bench [seconds] [movie]   (default: 7200)
//
// With a movie given, that one is opened instead of a new one.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QApplication>

#include "BenchDesktop.h"
#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsWriter.h"
#include "app/state/AppContext.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/video_editor/SaveDialogAnswer.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "support/CommandOutput.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;
using namespace marvokel;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
// The peak the editor may reach on the two-hour movie through open, play,
// seek and export.
constexpr double kGoalBytes = 1.2e9;

// "VmRSS" or "VmHWM" of this process in MiB.
double status_mib(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) != 0) continue;
    return std::strtod(line.c_str() + std::strlen(key) + 1, nullptr) / 1024.0;
  }
  return -1;
}

void report(const char* step) {
  std::printf("%-28s rss %7.0f MiB  peak %7.0f MiB  load %s\n", step, status_mib("VmRSS"), status_mib("VmHWM"),
              bench::loadAverage().c_str());
  std::fflush(stdout);
}

// Runs the event loop until `done` or `limit`; false at the limit.
template <typename Done>
bool run_until(Done done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

void run_for(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 7200;
  if (argc > 1) {
    const std::string_view text = argv[1];
    if (std::from_chars(text.data(), text.data() + text.size(), seconds).ec != std::errc{} || seconds < 10) {
      std::fprintf(stderr, "usage: long_video_memory_bench [seconds >= 10] [movie]\n");
      return 2;
    }
  }
  test::TempTree tree;
  const fs::path movie = argc > 2 ? fs::path(argv[2]) : tree / "long.mp4";
  if (argc <= 2) std::printf("making a %d s 320x240 movie with stereo sound...\n", seconds);
  std::fflush(stdout);
  const auto made = argc > 2 ? test::CommandResult{0, {}} : test::command_output(
      "ffmpeg -v error -y -f lavfi -i testsrc2=s=320x240:r=30:d=" + std::to_string(seconds) +
      " -f lavfi -i 'sine=f=440:r=48000:d=" + std::to_string(seconds) +
      ",aformat=channel_layouts=stereo' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
      movie.string() + "' 2>&1");
  if (made.status != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", made.out.c_str());
    return 1;
  }

  bench::BenchDesktop desktop(1280, 800, true);
  if (!desktop.ready()) {
    std::fprintf(stderr, "the benchmark desktop did not start\n");
    return 1;
  }
  const fs::path config = tree / "config";
  fs::create_directories(config);
  ::setenv("MARVOKEL_CONFIG_DIR", config.c_str(), 1);
  int qt_argc = 1;
  char name[] = "long_video_memory_bench";
  char* qt_argv[] = {name, nullptr};
  QApplication app(qt_argc, qt_argv);
  auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
  if (!loaded) {
    std::fprintf(stderr, "settings did not load\n");
    return 1;
  }
  state::AppContext context;
  context.app_state = state::AppState{nullptr, std::make_shared<config::SettingsHandle>(std::move(*loaded))};
  context.theme.init_provider();
  theme::install(context.theme, theme::kLight, "default");
  report("started");

  video_editor::VideoEditorWindow::open(context, movie, true);
  const auto handle = registry::window_handle(registry::WindowKind::VideoEditor);
  auto* window = handle ? handle->view<video_editor::VideoEditorWindow>() : nullptr;
  if (!window || !run_until([&] { return window->playback().preview_load_state() == 2 && !window->playback().current_frame().isNull(); },
                            std::chrono::minutes(5))) {
    std::fprintf(stderr, "the editor did not load the movie\n");
    return 1;
  }
  run_for(std::chrono::seconds(5));  // the sound is prepared in the background
  report("opened");

  window->playback().toggle_playback();
  run_for(std::chrono::seconds(5));
  window->playback().toggle_playback();
  report("played 5 s");
  window->playback().seek(seconds / 2.0);
  window->playback().toggle_playback();
  run_for(std::chrono::seconds(5));
  window->playback().toggle_playback();
  report("seeked, played 5 s");

  const fs::path out = tree / "exported.mp4";
  window->commands().set_save_dialog(video_editor::test_support::save_dialog_answering(out));
  window->document().set_export_open_in_finder(false);
  const auto started = Clock::now();
  window->commands().choose_export_path();
  if (!run_until([&] { return !window->exporting() && fs::exists(out); }, std::chrono::hours(2))) {
    std::fprintf(stderr, "the export did not finish\n");
    return 1;
  }
  std::printf("exported in %.0f s\n", std::chrono::duration<double>(Clock::now() - started).count());
  report("exported");
  window->close();
  run_for(std::chrono::seconds(1));
  const double peak = status_mib("VmHWM");
  std::printf("peak resident memory: %.0f MiB (%.2f GB), goal at most %.2f GB: %s\n", peak, peak * kMiB / 1e9,
              kGoalBytes / 1e9, peak * kMiB <= kGoalBytes ? "met" : "missed");
  return 0;
}
