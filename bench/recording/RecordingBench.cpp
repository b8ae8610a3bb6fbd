// Records a whole screen as a user has one (a 60 Hz video window over a
// desktop of text windows) through the built daemon, then the same screen
// with `ffmpeg -f x11grab -framerate N ... -c:v libx264 -preset veryfast
// -tune zerolatency -pix_fmt yuv420p` in the same run: frames delivered
// (ffprobe), the longest gap between two frames, the CPU time of the
// recorder and of the X server, the recorder's peak memory and the file's
// bit rate. ffmpeg runs with `-fps_mode passthrough` (no encoder setting):
// without it the MP4 muxer would repeat frames to a constant rate and hide
// the grabs it missed.
//
//   recording_bench [seconds] [WIDTHxHEIGHT@RATE[+busyN]]...
//   (default: 10 s of 1920x1080@30 1920x1080@60 3840x2160@30 1920x1080@30+busy6)
//
// Each configuration gets an X server of its own at its size (Xvfb, with
// openbox, two xterms showing a text and ffplay playing testsrc2 at 60 fps
// in a window a quarter of the screen); "+busyN" keeps N threads spinning
// on the CPU through both recordings. MARVOKEL_BENCH_DAEMON names another
// daemon binary to measure instead of the built one; MARVOKEL_BENCH_FRAME_TIMES
// a folder to write each movie's frame times to.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchDesktop.h"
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

// The process's peak resident memory in MB (VmHWM).
double peakMegabytesOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

struct Configuration {
  int width = 1920;
  int height = 1080;
  int fps = 30;
  int busy = 0;
  std::string text;
};

std::optional<Configuration> parseConfiguration(const std::string& text) {
  Configuration c;
  c.text = text;
  if (std::sscanf(text.c_str(), "%dx%d@%d+busy%d", &c.width, &c.height, &c.fps, &c.busy) < 3) return std::nullopt;
  if (c.width < 16 || c.height < 16 || c.fps < 1 || c.busy < 0) return std::nullopt;
  return c;
}

// Threads spinning on the CPU while they live: other work on the machine.
class BusyCores {
 public:
  explicit BusyCores(int count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        volatile std::uint64_t sink = 0;
        while (!stop_.load(std::memory_order_relaxed)) sink = sink + 1;
      });
    }
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

struct Result {
  std::string who;
  int fps = 0;
  double seconds = 0;
  int frames = 0;
  double maxGapMs = 0;
  double maxGapAt = 0;  // movie time the longest gap starts at
  int longGaps = 0;     // gaps over three frame intervals
  double recorderCpu = 0;
  double serverCpu = 0;
  double peakMegabytes = 0;
  double megabitsPerSecond = 0;
  std::string load;
  bool failed = false;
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

void measureMovie(const std::filesystem::path& movie, const std::string& tag, Result& r) {
  const auto times = frameTimes(movie);
  r.frames = static_cast<int>(times.size());
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double gap = (times[i] - times[i - 1]) * 1000;
    if (gap > r.maxGapMs) r.maxGapMs = gap, r.maxGapAt = times[i - 1];
    if (r.fps > 0 && gap > 3000.5 / r.fps) ++r.longGaps;
  }
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(movie, ec);
  if (!ec && r.seconds > 0) r.megabitsPerSecond = double(bytes) * 8 / 1e6 / r.seconds;
  if (const char* folder = std::getenv("MARVOKEL_BENCH_FRAME_TIMES")) {
    std::ofstream out(std::filesystem::path(folder) / (tag + ".txt"));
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
    const auto text = daemon.readLine(60s);
    if (!text) return {};
    Json line = Json::parse(*text, nullptr, false);
    if (line.is_object() && line.value("id", "") == id) return line;
  }
}

Result recordWithDaemon(const Configuration& c, double seconds, pid_t xPid, const std::filesystem::path& folder) {
  Result r;
  r.who = "marvokel";
  r.fps = c.fps;
  const std::string tag = "daemon-" + c.text;
  // A folder each: the daemon writes its side files beside the movie and
  // refuses a path where an earlier recording's are.
  std::filesystem::create_directories(folder / tag);
  const auto movie = folder / tag / "recording.mov";
  const char* other = std::getenv("MARVOKEL_BENCH_DAEMON");
  marvokel::test::DaemonProcess daemon = other != nullptr ? marvokel::test::DaemonProcess(std::vector<std::string>{other})
                                                          : marvokel::test::DaemonProcess();
  daemon.expectReady();
  const double cpu0 = cpuSecondsOf(daemon.pid()), x0 = cpuSecondsOf(xPid);
  daemon.write(request("s", "start", {{"outputPath", movie.string()}, {"frameRate", c.fps}, {"includeAudio", false}}).dump() + "\n");
  const Json started = replyTo(daemon, "s");
  if (!started.value("success", false)) {
    std::fprintf(stderr, "recording_bench: the daemon did not start: %s\n", started.dump().c_str());
    r.failed = true;
    return r;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));  // the recording's length
  daemon.write(request("t", "stop").dump() + "\n");
  const Json stopped = replyTo(daemon, "t");
  r.recorderCpu = cpuSecondsOf(daemon.pid()) - cpu0;
  r.serverCpu = cpuSecondsOf(xPid) - x0;
  r.peakMegabytes = peakMegabytesOf(daemon.pid());
  r.load = marvokel::bench::loadAverage();
  r.failed = !stopped.value("success", false);
  r.seconds = r.failed ? 0.0 : stopped["result"].value("duration", 0.0);
  measureMovie(movie, tag, r);
  return r;
}

Result recordWithFfmpeg(const Configuration& c, double seconds, pid_t xPid, const std::filesystem::path& folder) {
  Result r;
  r.who = "ffmpeg x11grab";
  r.fps = c.fps;
  r.seconds = seconds;
  const std::string tag = "ffmpeg-" + c.text;
  const auto movie = folder / (tag + ".mp4");
  const char* display = std::getenv("DISPLAY");
  const std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-framerate", std::to_string(c.fps),
                                      "-video_size", std::to_string(c.width) + "x" + std::to_string(c.height), "-i",
                                      std::string(display ? display : ":0") + "+0,0", "-t", std::to_string(seconds),
                                      "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-pix_fmt",
                                      "yuv420p", "-fps_mode", "passthrough", movie.string()};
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
  r.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
  r.load = marvokel::bench::loadAverage();
  r.failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  measureMovie(movie, tag, r);
  return r;
}

std::string ratio(double ours, double theirs) {
  if (!(theirs > 0)) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", ours / theirs);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  std::vector<Configuration> configurations;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (auto c = parseConfiguration(arg)) {
      configurations.push_back(*c);
    } else if (i == 1 && std::atof(argv[i]) > 0) {
      seconds = std::atof(argv[i]);
    } else {
      std::fprintf(stderr, "recording_bench: not a length or WIDTHxHEIGHT@RATE[+busyN]: %s\n", argv[i]);
      return 2;
    }
  }
  if (configurations.empty()) {
    for (const char* text : {"1920x1080@30", "1920x1080@60", "3840x2160@30", "1920x1080@30+busy6"})
      configurations.push_back(*parseConfiguration(text));
  }
  marvokel::test::TempTree folder;
  std::printf("%g s per recording; the screen: a 60 fps video window over two terminals of text\n\n", seconds);
  std::printf("| screen | recorder | frames | of expected | max gap ms (at s) | gaps > 3 frames | recorder CPU s | "
              "X server CPU s | total CPU s | CPU vs ffmpeg | peak MB | MB vs ffmpeg | Mb/s | load |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
  for (const Configuration& c : configurations) {
    marvokel::bench::BenchDesktop desktop(c.width, c.height, /*sound=*/false);
    if (!desktop.ready()) {
      std::fprintf(stderr, "recording_bench: the desktop for %s did not come up\n", c.text.c_str());
      return 1;
    }
    const pid_t xPid = desktop.serverPid();
    BusyCores busy(c.busy);
    // A folder a run, so that a screen named twice is recorded twice.
    const auto runFolder = folder / std::to_string(&c - configurations.data());
    std::filesystem::create_directories(runFolder);
    const Result ours = recordWithDaemon(c, seconds, xPid, runFolder);
    const Result peer = recordWithFfmpeg(c, seconds, xPid, runFolder);
    for (const Result* side : {&ours, &peer}) {
      const Result& r = *side;
      const double expected = r.seconds * r.fps;
      const bool isOurs = side == &ours;
      std::printf("| %s | %s%s | %d | %.0f %% | %.0f (%.2f) | %d | %.2f | %.2f | %.2f | %s | %.0f | %s | %.1f | %s |\n",
                  c.text.c_str(), r.who.c_str(), r.failed ? " (failed)" : "", r.frames,
                  expected > 0 ? 100.0 * r.frames / expected : 0.0, r.maxGapMs, r.maxGapAt, r.longGaps, r.recorderCpu,
                  r.serverCpu, r.recorderCpu + r.serverCpu,
                  isOurs ? ratio(r.recorderCpu + r.serverCpu, peer.recorderCpu + peer.serverCpu).c_str() : "1",
                  r.peakMegabytes, isOurs ? ratio(r.peakMegabytes, peer.peakMegabytes).c_str() : "1",
                  r.megabitsPerSecond, r.load.c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
