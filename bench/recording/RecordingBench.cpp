// Records the whole screen through the built daemon while a moving pattern
// is drawn, then the same with `ffmpeg -f x11grab ... -c:v libx264 -preset
// veryfast` in the same run: frames delivered (ffprobe), the longest gap
// between two frames, and the CPU time of the recorder and of the X server.
//
//   recording_bench [seconds] [frame rates...]     (default: 10 s at 30 and 60)
//
// Needs an X display; the X server's CPU is read from MARVOKEL_BENCH_X_PID
// when set (bench/run-peers sets it), else from the only Xvfb/Xorg running.
// MARVOKEL_BENCH_DAEMON names another daemon binary to measure instead.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace {

using namespace std::chrono_literals;
using marvokel::json::Json;
using Clock = std::chrono::steady_clock;

double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long long user = 0, system = 0;
  fields >> user >> system;
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

pid_t xServerPid() {
  if (const char* given = std::getenv("MARVOKEL_BENCH_X_PID")) return static_cast<pid_t>(std::atoi(given));
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    if (command == "Xvfb" || command == "Xorg") found.push_back(std::stoi(name));
  }
  return found.size() == 1 ? found[0] : 0;
}

// Full-screen vertical stripes that move every tick and a block that
// changes colour (a ticking clock), drawn on a connection of its own.
class MovingPattern {
 public:
  MovingPattern() : thread_([this] { run(); }) {}
  ~MovingPattern() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    auto next = Clock::now();
    for (std::uint32_t tick = 0; !stop_; ++tick) {
      for (int band = 0; band < 16; ++band) {
        const std::uint32_t colour = ((band * 40 + tick * 3) % 256) << 16 | ((band * 90) % 256) << 8 | (tick * 7 % 256);
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
        const int x = (band * w / 16 + static_cast<int>(tick) * 8) % w;
        const xcb_rectangle_t stripe{static_cast<std::int16_t>(x), 0, static_cast<std::uint16_t>(w / 16), static_cast<std::uint16_t>(h)};
        xcb_poly_fill_rectangle(c, window, gc, 1, &stripe);
      }
      const std::uint32_t clock = tick % 2 == 0 ? 0xFFFFFF : 0x000000;
      xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &clock);
      const xcb_rectangle_t block{40, 40, 200, 80};
      xcb_poly_fill_rectangle(c, window, gc, 1, &block);
      // A round trip keeps the drawing from running ahead of the server.
      free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
      next += std::chrono::microseconds(1'000'000 / 120);
      std::this_thread::sleep_until(next);
    }
    xcb_disconnect(c);
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Result {
  std::string who;
  int fps = 0;
  double seconds = 0;
  int frames = 0;
  double maxGapMs = 0;
  double maxGapAt = 0;  // movie time the longest gap starts at
  int longGaps = 0;     // gaps over two frame intervals
  double recorderCpu = 0;
  double serverCpu = 0;
};

// Frame times of the movie's video, read by decoding it.
std::vector<double> frameTimes(const std::filesystem::path& movie) {
  const auto probe = marvokel::test::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                 "frame=pts_time", "-of", "csv=p=0", movie.string()});
  std::vector<double> times;
  std::istringstream lines(probe.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line != "N/A") times.push_back(std::stod(line));
  }
  std::sort(times.begin(), times.end());
  return times;
}

// MARVOKEL_BENCH_FRAME_TIMES names a folder: each movie's frame times are
// written there, one a line, to find where gaps come from.
void measureMovie(const std::filesystem::path& movie, Result& r) {
  const auto times = frameTimes(movie);
  r.frames = static_cast<int>(times.size());
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double gap = (times[i] - times[i - 1]) * 1000;
    if (gap > r.maxGapMs) r.maxGapMs = gap, r.maxGapAt = times[i - 1];
    if (r.fps > 0 && gap > 2000.0 / r.fps) ++r.longGaps;
  }
  if (const char* folder = std::getenv("MARVOKEL_BENCH_FRAME_TIMES")) {
    std::ofstream out(std::filesystem::path(folder) / (movie.stem().string() + ".txt"));
    for (const double t : times) out << t << "\n";
  }
}

Json request(const std::string& id, const std::string& method, const Json& params = nullptr) {
  Json line{{"id", id}, {"module", "screen-recorder"}, {"method", method}};
  if (!params.is_null()) line["params"] = params;
  return line;
}

Json replyTo(marvokel::test::DaemonProcess& daemon, const std::string& id) {
  for (;;) {
    const auto text = daemon.readLine(30s);
    if (!text) return {};
    Json line = Json::parse(*text, nullptr, false);
    if (line.is_object() && line.value("id", "") == id) return line;
  }
}

Result recordWithDaemon(int fps, double seconds, pid_t xPid, const std::filesystem::path& folder) {
  Result r{"marvokel", fps};
  const auto movie = folder / ("daemon-" + std::to_string(fps) + ".mov");
  // MARVOKEL_BENCH_DAEMON: another build's daemon, to measure before and after a change.
  const char* other = std::getenv("MARVOKEL_BENCH_DAEMON");
  marvokel::test::DaemonProcess daemon = other != nullptr ? marvokel::test::DaemonProcess(std::vector<std::string>{other})
                                                          : marvokel::test::DaemonProcess();
  daemon.expectReady();
  const double cpu0 = cpuSecondsOf(daemon.pid()), x0 = cpuSecondsOf(xPid);
  daemon.write(request("s", "start", {{"outputPath", movie.string()}, {"frameRate", fps}, {"includeAudio", false}}).dump() + "\n");
  const Json started = replyTo(daemon, "s");
  if (!started.value("success", false)) {
    std::fprintf(stderr, "start failed: %s\n", started.dump().c_str());
    return r;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  daemon.write(request("t", "stop").dump() + "\n");
  const Json stopped = replyTo(daemon, "t");
  r.recorderCpu = cpuSecondsOf(daemon.pid()) - cpu0;
  r.serverCpu = cpuSecondsOf(xPid) - x0;
  r.seconds = stopped.value("success", false) ? stopped["result"].value("duration", 0.0) : 0.0;
  measureMovie(movie, r);
  return r;
}

Result recordWithFfmpeg(int fps, double seconds, pid_t xPid, const std::filesystem::path& folder) {
  Result r{"ffmpeg x11grab", fps, seconds};
  const auto movie = folder / ("ffmpeg-" + std::to_string(fps) + ".mp4");
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const std::string size = std::to_string(screen->width_in_pixels) + "x" + std::to_string(screen->height_in_pixels);
  xcb_disconnect(c);
  const char* display = std::getenv("DISPLAY");
  const std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-framerate", std::to_string(fps),
                                      "-video_size", size, "-i", std::string(display ? display : ":0") + "+0,0", "-t",
                                      std::to_string(seconds), "-c:v", "libx264", "-preset", "veryfast", movie.string()};
  const double x0 = cpuSecondsOf(xPid);
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  r.serverCpu = cpuSecondsOf(xPid) - x0;
  r.recorderCpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  measureMovie(movie, r);
  return r;
}

std::string loadNow() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::vector<int> rates;
  for (int i = 2; i < argc; ++i) rates.push_back(std::atoi(argv[i]));
  if (rates.empty()) rates = {30, 60};
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "recording_bench: no DISPLAY\n");
    return 2;
  }
  const pid_t xPid = xServerPid();
  marvokel::test::TempTree folder;
  MovingPattern pattern;
  std::printf("| recorder | fps | s | frames | of expected | max gap ms (at s) | gaps > 2 frames | recorder CPU s | X server CPU s | total CPU s | load |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
  for (const int fps : rates) {
    for (const Result& r : {recordWithDaemon(fps, seconds, xPid, folder.root()), recordWithFfmpeg(fps, seconds, xPid, folder.root())}) {
      const double expected = r.seconds * r.fps;
      std::printf("| %s | %d | %.1f | %d | %.0f %% | %.0f (%.2f) | %d | %.2f | %s | %.2f | %s |\n", r.who.c_str(), r.fps,
                  r.seconds, r.frames, expected > 0 ? 100.0 * r.frames / expected : 0.0, r.maxGapMs, r.maxGapAt,
                  r.longGaps, r.recorderCpu,
                  xPid > 0 ? std::to_string(r.serverCpu).substr(0, 5).c_str() : "n/a", r.recorderCpu + r.serverCpu,
                  loadNow().c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
