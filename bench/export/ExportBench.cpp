// Exports a recording the daemon made (20 s of a 1920x1080 desktop with a
// video playing with sound in a window and the pointer moving: recording.mov,
// system.m4a and cursor.json, as a user's bundle has them) through the app's
// export job with the default composition at 1080p, then transcodes the same
// movie and sound with plain ffmpeg (libx264 veryfast, aac), and the same
// again with the export's own encoder settings; then the GIF preset (720p,
// 20 fps) through the export job beside ffmpeg's two-pass palettegen and
// paletteuse with the same filters. The recording is made on an X server and
// sound server of the benchmark's own, which are gone before the exports run.
// Runs alternate so that a change in the machine's load hits both sides; the
// table gives the median wall time, the CPU seconds (this process and its
// children), the peak memory the job added (this process's growth and its
// child processes together, sampled every 25 ms) and the load average.
//
//   export_bench [seconds] [runs] [recording frame rate] [ours]   (default: 20 3 30)
//
// With "ours" as the fourth argument only the export runs (for a profiler).
// MARVOKEL_EXPORT_BENCH_FOLDER names a folder that keeps the recording and
// the outputs: a recording found there is exported again, so that two builds
// run in turn compare on the same input (and their outputs can be compared).
// MARVOKEL_EXPORT_BENCH_MP4=1 leaves the GIF jobs out, and
// MARVOKEL_EXPORT_BENCH_GIF=1 the MP4 jobs.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <fmt/format.h>

#include "BenchDesktop.h"
#include "app/video/export/ExportJob.h"
#include "app/video/export/ExportSizing.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/model/StyleSettings.h"
#include "common/json/Json.h"
#include "support/CommandOutput.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

std::string load_average() {
  FILE* file = std::fopen("/proc/loadavg", "r");
  char text[32] = "?";
  if (file) {
    if (std::fscanf(file, "%31s", text) != 1) text[0] = '?', text[1] = 0;
    std::fclose(file);
  }
  return text;
}

bool run(const std::string& command) {
  const auto result = marvokel::test::command_output(command + " 2>&1");
  if (result.status != 0) std::fprintf(stderr, "export_bench: failed (%d): %s\n%s\n", result.status, command.c_str(),
                                       result.out.c_str());
  return result.status == 0;
}

// The first line of /proc/<pid>/<name> starting with `key` (the whole first
// line when `key` is empty); empty once the process is gone. Through stdio:
// a file stream throws when a process ends while it is read.
std::string proc_line(pid_t pid, const char* name, std::string_view key = {}) {
  FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/" + name).c_str(), "r");
  if (!file) return {};
  char line[512];
  std::string found;
  while (std::fgets(line, sizeof line, file))
    if (std::string_view(line).starts_with(key)) {
      found = line;
      break;
    }
  std::fclose(file);
  return found;
}

// Resident kilobytes of one process, 0 once it is gone.
long resident_kb(pid_t pid) {
  const std::string line = proc_line(pid, "status", "VmRSS:");
  return line.empty() ? 0 : std::atol(line.c_str() + 6);
}

// This process and every process below it, summed: the export's encoder
// children and the peer's ffmpeg runs alike.
long tree_resident_kb() {
  std::map<pid_t, pid_t> parent;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      const pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      const std::string text = proc_line(pid, "stat");
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      int ppid = 0;
      char state = 0;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2) parent[pid] = ppid;
    }
    ::closedir(proc);
  }
  const pid_t self = ::getpid();
  long total = resident_kb(self);
  for (const auto& [pid, ppid] : parent) {
    for (pid_t up = ppid; up > 1;) {
      if (up == self) {
        total += resident_kb(pid);
        break;
      }
      const auto it = parent.find(up);
      up = it == parent.end() ? 0 : it->second;
    }
  }
  return total;
}

// The highest tree_resident_kb while it lives, minus the figure at its start.
class PeakMemory {
 public:
  PeakMemory() : start_(tree_resident_kb()), thread_([this] {
    while (!done_.load()) {
      peak_ = std::max(peak_, tree_resident_kb());
      std::this_thread::sleep_for(std::chrono::milliseconds(25));  // the sampling period
    }
  }) {}
  PeakMemory(const PeakMemory&) = delete;
  PeakMemory& operator=(const PeakMemory&) = delete;
  ~PeakMemory() { stop(); }
  double added_mib() {
    stop();
    return double(std::max(peak_ - start_, 0L)) / 1024.0;
  }

 private:
  void stop() {
    done_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  long start_;
  long peak_ = 0;  // the sampler's until it is joined
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// One side of the comparison: every run's wall and CPU seconds and memory.
struct Side {
  Side(std::string name, fs::path output, std::function<bool()> once)
      : name(std::move(name)), output(std::move(output)), once(std::move(once)) {}
  std::string name;
  fs::path output;
  std::function<bool()> once;
  const Side* peer = nullptr;  // what its ratios are against
  std::vector<double> wall, cpu, memory;
  std::string load;
  bool failed = false;

  void measure() {
    if (failed) return;
    const double cpu_before = cpu_seconds();
    PeakMemory peak;
    const auto start = Clock::now();
    failed = !once();
    wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    memory.push_back(peak.added_mib());
    cpu.push_back(cpu_seconds() - cpu_before);
    load = load_average();
  }
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
  }
};

std::string stream_summary(const fs::path& movie) {
  auto out = marvokel::test::command_output(
                 "ffprobe -v error -select_streams v -count_packets -show_entries "
                 "stream=codec_name,width,height,nb_read_packets -of csv=p=0 " +
                 quoted(movie))
                 .out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

marvokel::json::Json recorder_request(const std::string& id, const std::string& method,
                                      const marvokel::json::Json& params = nullptr) {
  marvokel::json::Json line{{"id", id}, {"module", "screen-recorder"}, {"method", method}};
  if (!params.is_null()) line["params"] = params;
  return line;
}

marvokel::json::Json reply_to(marvokel::test::DaemonProcess& daemon, const std::string& id) {
  for (;;) {
    const auto text = daemon.readLine(std::chrono::seconds(60));
    if (!text) return {};
    auto line = marvokel::json::Json::parse(*text, nullptr, false);
    if (line.is_object() && line.value("id", "") == id) return line;
  }
}

// The daemon records `seconds` of a desktop of the benchmark's own into
// `movie`, with the system audio and the cursor beside it.
std::expected<void, std::string> record_bundle(const fs::path& movie, double seconds, int rate) {
  marvokel::bench::BenchDesktop desktop(1920, 1080, /*sound=*/true);
  if (!desktop.ready()) return std::unexpected(std::string("the desktop to record did not come up"));
  marvokel::bench::PointerTour pointer;
  marvokel::test::DaemonProcess daemon;
  daemon.expectReady();
  daemon.write(recorder_request("s", "start", {{"outputPath", movie.string()}, {"frameRate", rate}}).dump() + "\n");
  const auto started = reply_to(daemon, "s");
  if (!started.value("success", false)) return std::unexpected("the daemon did not record: " + started.dump());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));  // the recording's length
  daemon.write(recorder_request("t", "stop").dump() + "\n");
  const auto stopped = reply_to(daemon, "t");
  if (!stopped.value("success", false)) return std::unexpected("the recording did not finish: " + stopped.dump());
  return {};
}

// A whole argument as a positive number, or none: "abc", "0", "-1", "5x" or
// "inf" would otherwise be read as a recording of no length (or none that
// ends) and a run of nothing to measure.
template <typename T>
std::optional<T> positive(const char* text) {
  T value{};
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || !(value > 0)) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

struct Arguments {
  double seconds = 20;
  int runs = 3;
  int rate = 30;
  bool ours_only = false;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments args;
  if (argc > 5 || (argc > 4 && std::string(argv[4]) != "ours")) return std::nullopt;
  const auto seconds = argc > 1 ? positive<double>(argv[1]) : args.seconds;
  const auto runs = argc > 2 ? positive<int>(argv[2]) : args.runs;
  const auto rate = argc > 3 ? positive<int>(argv[3]) : args.rate;
  if (!seconds || !runs || !rate) return std::nullopt;
  return Arguments{*seconds, *runs, *rate, argc > 4};
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse_arguments(argc, argv);
  if (!args) {
    std::fprintf(stderr,
                 "usage: export_bench [seconds] [runs] [recording frame rate] [ours]\n"
                 "seconds, runs and the frame rate are positive numbers (defaults 20, 3 and 30)\n");
    return 2;
  }
  const double seconds = args->seconds;
  const int runs = args->runs;
  const int rate = args->rate;
  static char name[] = "export_bench", flag[] = "-platform", platform[] = "offscreen";
  static char* qt_argv[] = {name, flag, platform, nullptr};
  int qt_argc = 3;
  QApplication app(qt_argc, qt_argv);

  marvokel::test::TempTree scratch;
  const char* kept = std::getenv("MARVOKEL_EXPORT_BENCH_FOLDER");
  const fs::path folder = kept && *kept ? fs::path(kept) : scratch.root();
  const char* mp4 = std::getenv("MARVOKEL_EXPORT_BENCH_MP4");
  const bool mp4_only = mp4 && std::string_view(mp4) == "1";
  const char* gif = std::getenv("MARVOKEL_EXPORT_BENCH_GIF");
  const bool gif_only = gif && std::string_view(gif) == "1";
  if (mp4_only && gif_only) {
    std::fprintf(stderr, "export_bench: MARVOKEL_EXPORT_BENCH_MP4 and MARVOKEL_EXPORT_BENCH_GIF leave nothing to run\n");
    return 2;
  }
  const fs::path bundle = folder / "Bench.marvokel";
  fs::create_directories(bundle);
  const fs::path movie = marvokel::project::recording_path(bundle);
  const fs::path audio = marvokel::project::system_audio_path(bundle);
  if (!fs::exists(movie)) {
    if (auto recorded = record_bundle(movie, seconds, rate); !recorded) {
      std::fprintf(stderr, "export_bench: %s\n", recorded.error().c_str());
      return 1;
    }
  }
  // Every recording a user makes has its pointer track, and the export of one
  // with a track is the case measured.
  if (!fs::exists(bundle / "cursor.json")) {
    std::fprintf(stderr, "export_bench: the daemon's recording has no cursor.json\n");
    return 1;
  }
  const bool has_audio = fs::exists(audio);
  std::printf("the recording: %s; side files:", stream_summary(movie).c_str());
  for (const auto& entry : fs::directory_iterator(bundle))
    if (entry.path() != movie) std::printf(" %s", entry.path().filename().c_str());
  std::printf("\n\n");
  const std::string audio_input = has_audio ? " -i " + quoted(audio) + " -map 0:v -map 1:a" : "";

  const fs::path ours_out = folder / "ours.mp4";
  const fs::path plain_out = folder / "plain.mp4";
  const fs::path same_out = folder / "same-settings.mp4";
  marvokel::video_export::ExportRequest request;
  request.state.export_settings.resolution = "1080p";  // otherwise the default composition as a new project has it
  request.recording_path = bundle;
  request.output_path = ours_out;
  const std::uint32_t bitrate = marvokel::video_export::video_bitrate(
      request.state.export_settings.quality_preset, 1920, 1080,
      marvokel::video_export::parse_frame_rate(request.state.export_settings.frame_rate), false);

  // The GIF preset as a user picks it: the export panel applies it with the format.
  marvokel::video_export::ExportRequest gif_request = request;
  gif_request.state.export_settings.format = "gif";
  marvokel::model::ExportSettings::apply_preset(gif_request.state.export_settings);
  const fs::path gif_ours_out = folder / "ours.gif";
  const fs::path gif_peer_out = folder / "peer.gif";
  const fs::path palette = folder / "palette.png";
  gif_request.output_path = gif_ours_out;
  const std::string gif_rate = gif_request.state.export_settings.frame_rate;
  const std::string gif_scale = "fps=" + gif_rate + ",scale=" +
                                std::to_string(marvokel::video_export::gif_width_for_resolution(
                                    gif_request.state.export_settings.resolution)) +
                                ":-1:flags=lanczos";

  std::string export_error;
  const auto export_side = [&](std::string name, const marvokel::video_export::ExportRequest& job) {
    return Side(std::move(name), job.output_path, [&] {
      auto result = marvokel::video_export::run_export(job, true, {}, {});
      if (!result) export_error = result.error();
      return result.has_value();
    });
  };
  std::vector<Side> sides{
      export_side("ours: export job, default composition, MP4 1080p", request),
      {"ffmpeg -c:v libx264 -preset veryfast -c:a aac", plain_out,
       [&] {
         return run("ffmpeg -y -hide_banner -loglevel error -i " + quoted(movie) + audio_input +
                    " -c:v libx264 -preset veryfast -c:a aac " + quoted(plain_out));
       }},
      {"ffmpeg with the export's encoder settings", same_out,
       [&] {
         return run("ffmpeg -y -hide_banner -loglevel error -i " + quoted(movie) + audio_input + " -r " +
                    request.state.export_settings.frame_rate +
                    " -c:v libx264 -preset veryfast -b:v " + std::to_string(bitrate) +
                    " -pix_fmt yuv420p -force_key_frames 'expr:eq(t,0)' -c:a aac -b:a 128k -movflags +faststart " +
                    quoted(same_out));
       }},
      export_side("ours: export job, GIF preset (" + gif_request.state.export_settings.resolution + ", " + gif_rate +
                      " fps)",
                  gif_request),
      {"ffmpeg 2-pass palettegen + paletteuse", gif_peer_out,
       [&] {
         return run("ffmpeg -y -hide_banner -loglevel error -i " + quoted(movie) + " -vf '" + gif_scale +
                    ",palettegen=max_colors=256:stats_mode=diff' " + quoted(palette)) &&
                run("ffmpeg -y -hide_banner -loglevel error -i " + quoted(movie) + " -i " + quoted(palette) +
                    " -filter_complex '[0:v]" + gif_scale +
                    "[s];[s][1:v]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle' -loop 0 " +
                    quoted(gif_peer_out));
       }},
  };
  if (args->ours_only) {
    sides = {sides[0], sides[3]};
    if (mp4_only) sides.pop_back();
    if (gif_only) sides.erase(sides.begin());
  } else if (gif_only) {
    sides.erase(sides.begin(), sides.begin() + 3);
    sides[0].peer = &sides[1];
  } else {
    // The MP4 export against ffmpeg with the same encoder settings, and the
    // plain transcode beside that one too.
    if (mp4_only) sides.erase(sides.begin() + 3, sides.end());
    else sides[3].peer = &sides[4];
    sides[0].peer = sides[1].peer = &sides[2];
  }
  for (int i = 0; i < runs; ++i)
    for (auto& side : sides) side.measure();
  const auto ours_failed = std::any_of(sides.begin(), sides.end(),
                                       [](const Side& side) { return side.failed && side.name.starts_with("ours"); });
  if (ours_failed) {
    std::fprintf(stderr, "export_bench: the export failed: %s\n", export_error.c_str());
    return 1;
  }

  std::printf("%g s of 1920x1080 at %d fps, %d runs each, alternating; medians; memory: the peak the job added\n\n",
              seconds, rate, runs);
  std::printf("| job | wall s | CPU s | time vs peer | peak MiB | memory vs peer | load (1 min) | output |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const auto& side = sides[i];
    if (side.failed) {
      std::printf("| %s | failed | | | | | %s | |\n", side.name.c_str(), side.load.c_str());
      continue;
    }
    const double wall = Side::median(side.wall), memory = Side::median(side.memory);
    const bool against = side.peer && !side.peer->failed;
    const auto ratio = [&](double ours, double theirs) {
      return against && theirs > 0 ? fmt::format("{:.2f}x", ours / theirs) : std::string();
    };
    std::printf("| %s | %.2f | %.1f | %s | %.0f | %s | %s | %s |\n", side.name.c_str(), wall, Side::median(side.cpu),
                ratio(wall, against ? Side::median(side.peer->wall) : 0).c_str(), memory,
                ratio(memory, against ? Side::median(side.peer->memory) : 0).c_str(), side.load.c_str(),
                stream_summary(side.output).c_str());
  }
  return 0;
}
