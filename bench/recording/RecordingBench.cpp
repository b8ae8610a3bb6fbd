// Records a whole screen as a user has one (a 60 Hz video window over a
// desktop of text windows) through the built daemon, then the same screen
// with `ffmpeg -f x11grab -framerate N ... -c:v libx264 -preset veryfast
// -tune zerolatency -pix_fmt yuv420p` in the same run: frames delivered
// (ffprobe), frames with new content (those ffmpeg's mpdecimate keeps: a
// repeat written to fill the frame rate is not one; the video changes every
// frame, so a recording that keeps up has one a frame of the video, up to
// the recording's rate), the longest gap between two frames, the CPU time of the
// recorder and of the X server, the recorder's peak memory and the file's
// bit rate. ffmpeg runs with `-fps_mode passthrough` (no encoder setting):
// without it the MP4 muxer would repeat frames to a constant rate and hide
// the grabs it missed.
//
//   recording_bench [seconds] [WIDTHxHEIGHT@RATE[+busyN|+loadN]]...
//   (default: 10 s of 1920x1080@30 1920x1080@60 3840x2160@30 1920x1080@30+busy6
//    1920x1080@60+load12 3840x2160@30+load12)
//
// Each configuration gets an X server of its own at its size (Xvfb, with
// openbox, two xterms showing a text and ffplay playing testsrc2 at 60 fps
// in a window a quarter of the screen); "+busyN" keeps N threads spinning
// on the CPU through both recordings, "+loadN" as many (up to N) as bring
// the machine's runnable threads to about N, whatever else runs on it
// (others' work counts; more than N of it cannot be helped). Beside the load
// averages the table gives the mean count of runnable threads while
// recording, which follows a load that began seconds ago.
// MARVOKEL_BENCH_DAEMON names another daemon binary to measure instead of
// the built one; MARVOKEL_BENCH_EARLIER_DAEMON one (a copy kept from before
// a change) to record first in each run, as "marvokel (earlier)";
// MARVOKEL_BENCH_FRAME_TIMES a folder to write each movie's frame times to;
// with MARVOKEL_LOG set, the daemon's log is passed on to stderr.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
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

// The rate of the video on the bench's desktop.
constexpr int kVideoRate = 60;

struct Configuration {
  int width = 1920;
  int height = 1080;
  int fps = 30;
  int busy = 0;
  bool topUp = false;  // "+loadN": busy is the runnable threads to reach
  std::string text;
};

std::optional<Configuration> parseConfiguration(const std::string& text) {
  Configuration c;
  c.text = text;
  const int read = std::sscanf(text.c_str(), "%dx%d@%d+busy%d", &c.width, &c.height, &c.fps, &c.busy);
  if (read < 3) return std::nullopt;
  if (read == 3 && text.find('+') != std::string::npos) {
    if (std::sscanf(text.c_str(), "%dx%d@%d+load%d", &c.width, &c.height, &c.fps, &c.busy) != 4) return std::nullopt;
    c.topUp = true;
  }
  if (c.width < 16 || c.height < 16 || c.fps < 1 || c.busy < 0) return std::nullopt;
  return c;
}

// The number of runnable threads on the machine now (procs_running), -1 when unknown.
int runnableNow() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("procs_running ", 0) == 0) return std::atoi(line.c_str() + 14);
  }
  return -1;
}

// Threads spinning on the CPU while they live: other work on the machine.
// Either all of them, or (topUp) as many as bring the runnable threads to
// about `count`, looked at five times a second.
class BusyCores {
 public:
  BusyCores(int count, bool topUp) : active_(topUp ? 0 : count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this, i] {
        volatile std::uint64_t sink = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
          if (i < active_.load(std::memory_order_relaxed)) {
            for (int n = 0; n < 1'000'000; ++n) sink = sink + 1;
          } else {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, 50ms);
          }
        }
      });
    }
    if (topUp) {
      threads_.emplace_back([this, count] {
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, 200ms, [this] { return stop_.load(); })) {
          // Our own spinning threads are in the count: the rest is others' work.
          const int others = runnableNow() - active_.load();
          active_ = std::clamp(count - others, 0, count);
        }
      });
    }
  }
  ~BusyCores() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> active_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
};

// The mean number of runnable threads on the machine while it lives
// (procs_running, read four times a second).
class RunnableSampler {
 public:
  RunnableSampler() {
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      do {
        lock.unlock();
        const int running = runnableNow();
        lock.lock();
        if (running >= 0) sum_ += running, ++samples_;
      } while (!wake_.wait_for(lock, 250ms, [this] { return stop_; }));
    });
  }
  ~RunnableSampler() { stop(); }

  // Stops sampling; the mean so far.
  double stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return samples_ > 0 ? double(sum_) / samples_ : 0.0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  long long sum_ = 0;
  int samples_ = 0;
  std::thread thread_;
};

struct Result {
  std::string who;
  int fps = 0;
  double seconds = 0;
  int frames = 0;
  int newFrames = 0;  // frames mpdecimate keeps
  double runnable = 0;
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

// Frames of the movie that differ from the one before (mpdecimate's default
// thresholds), each written time kept as it is.
int newContentFrames(const std::filesystem::path& movie) {
  const auto decimated = marvokel::test::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", movie.string(), "-vf",
                                                     "mpdecimate", "-fps_mode", "passthrough", "-f", "framecrc", "-"});
  int frames = 0;
  std::istringstream lines(decimated.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') ++frames;
  }
  return frames;
}

void measureMovie(const std::filesystem::path& movie, const std::string& tag, Result& r) {
  const auto times = frameTimes(movie);
  r.frames = static_cast<int>(times.size());
  r.newFrames = newContentFrames(movie);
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

// `program`: the daemon binary, the built one when none.
Result recordWithDaemon(const Configuration& c, double seconds, pid_t xPid, const std::filesystem::path& folder,
                        const char* program, const std::string& who) {
  Result r;
  r.who = who;
  r.fps = c.fps;
  const std::string tag = "daemon-" + who + "-" + c.text;
  // A folder each: the daemon writes its side files beside the movie and
  // refuses a path where an earlier recording's are.
  std::filesystem::create_directories(folder / tag);
  const auto movie = folder / tag / "recording.mov";
  marvokel::test::DaemonProcess daemon = program != nullptr
                                             ? marvokel::test::DaemonProcess(std::vector<std::string>{program})
                                             : marvokel::test::DaemonProcess();
  daemon.expectReady();
  const double cpu0 = cpuSecondsOf(daemon.pid()), x0 = cpuSecondsOf(xPid);
  RunnableSampler runnable;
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
  r.runnable = runnable.stop();
  r.recorderCpu = cpuSecondsOf(daemon.pid()) - cpu0;
  // With MARVOKEL_LOG set (debug: the frames the stream skipped), the daemon's log goes on to ours.
  if (std::getenv("MARVOKEL_LOG") != nullptr) std::fprintf(stderr, "%s", daemon.stderrText(200ms).c_str());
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
  RunnableSampler runnable;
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
  r.runnable = runnable.stop();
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
      std::fprintf(stderr, "recording_bench: not a length or WIDTHxHEIGHT@RATE[+busyN|+loadN]: %s\n", argv[i]);
      return 2;
    }
  }
  if (configurations.empty()) {
    for (const char* text : {"1920x1080@30", "1920x1080@60", "3840x2160@30", "1920x1080@30+busy6",
                             "1920x1080@60+load12", "3840x2160@30+load12"})
      configurations.push_back(*parseConfiguration(text));
  }
  // A copy of the daemon kept from before a change, recorded first in each run.
  const char* earlier = std::getenv("MARVOKEL_BENCH_EARLIER_DAEMON");
  marvokel::test::TempTree folder;
  std::printf("%g s per recording; the screen: a 60 fps video window over two terminals of text\n\n", seconds);
  std::printf("| screen | recorder | frames | of expected | new-content frames | of the content's | new vs ffmpeg | "
              "max gap ms (at s) | gaps > 3 frames | recorder CPU s | X server CPU s | total CPU s | CPU vs ffmpeg | "
              "peak MB | MB vs ffmpeg | Mb/s | load | runnable |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- "
              "| --- |\n");
  for (const Configuration& c : configurations) {
    marvokel::bench::BenchDesktop desktop(c.width, c.height, /*sound=*/false);
    if (!desktop.ready()) {
      std::fprintf(stderr, "recording_bench: the desktop for %s did not come up\n", c.text.c_str());
      return 1;
    }
    const pid_t xPid = desktop.serverPid();
    BusyCores busy(c.busy, c.topUp);
    // A folder a run, so that a screen named twice is recorded twice.
    const auto runFolder = folder / std::to_string(&c - configurations.data());
    std::filesystem::create_directories(runFolder);
    std::vector<Result> results;
    if (earlier) results.push_back(recordWithDaemon(c, seconds, xPid, runFolder, earlier, "marvokel (earlier)"));
    results.push_back(recordWithDaemon(c, seconds, xPid, runFolder, std::getenv("MARVOKEL_BENCH_DAEMON"), "marvokel"));
    results.push_back(recordWithFfmpeg(c, seconds, xPid, runFolder));
    const Result& peer = results.back();
    for (const Result& r : results) {
      const double expected = r.seconds * r.fps;
      // The video shows a new picture 60 times a second; a recording at a lower rate can keep one a frame.
      const double content = r.seconds * std::min(r.fps, kVideoRate);
      const bool isOurs = &r != &peer;
      std::printf("| %s | %s%s | %d | %.0f %% | %d | %.0f %% | %s | %.0f (%.2f) | %d | %.2f | %.2f | %.2f | %s | %.0f | "
                  "%s | %.1f | %s | %.1f |\n",
                  c.text.c_str(), r.who.c_str(), r.failed ? " (failed)" : "", r.frames,
                  expected > 0 ? 100.0 * r.frames / expected : 0.0, r.newFrames,
                  content > 0 ? 100.0 * r.newFrames / content : 0.0,
                  isOurs ? ratio(r.newFrames, peer.newFrames).c_str() : "1", r.maxGapMs, r.maxGapAt, r.longGaps,
                  r.recorderCpu, r.serverCpu, r.recorderCpu + r.serverCpu,
                  isOurs ? ratio(r.recorderCpu + r.serverCpu, peer.recorderCpu + peer.serverCpu).c_str() : "1",
                  r.peakMegabytes, isOurs ? ratio(r.peakMegabytes, peer.peakMegabytes).c_str() : "1",
                  r.megabitsPerSecond, r.load.c_str(), r.runnable);
    }
    std::fflush(stdout);
  }
  return 0;
}
