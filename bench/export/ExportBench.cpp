// Exports a recording the daemon made (20 s of a 1920x1080 desktop with a
// video playing with sound in a window and the pointer moving: recording.mov,
// system.m4a and cursor.json, as a user's bundle has them) through the app's
// export job with the default composition at 1080p, then transcodes the same
// movie and sound with plain ffmpeg (libx264 veryfast, aac), and the same
// again with the export's own encoder settings. The recording is made on an
// X server and sound server of the benchmark's own, which are gone before
// the exports run. Runs alternate so that a change in the machine's load hits
// both sides; the table gives the median wall time, the CPU seconds (this
// process and its children) and the load average.
//
//   export_bench [seconds] [runs] [recording frame rate] [ours]   (default: 20 3 30)
//
// With "ours" as the fourth argument only the export runs (for a profiler).
#include <sys/resource.h>

#include <algorithm>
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
#include <thread>
#include <type_traits>
#include <vector>

#include <QApplication>

#include "BenchDesktop.h"
#include "app/video/export/ExportJob.h"
#include "app/video/export/ExportSizing.h"
#include "app/video/project/ProjectPaths.h"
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

// One side of the comparison: every run's wall and CPU seconds.
struct Side {
  Side(std::string name, std::function<bool()> once) : name(std::move(name)), once(std::move(once)) {}
  std::string name;
  std::function<bool()> once;
  std::vector<double> wall, cpu;
  std::string load;
  bool failed = false;

  void measure() {
    if (failed) return;
    const double cpu_before = cpu_seconds();
    const auto start = Clock::now();
    failed = !once();
    wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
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

  marvokel::test::TempTree folder;
  const fs::path bundle = folder / "Bench.marvokel";
  fs::create_directory(bundle);
  const fs::path movie = marvokel::project::recording_path(bundle);
  const fs::path audio = marvokel::project::system_audio_path(bundle);
  if (auto recorded = record_bundle(movie, seconds, rate); !recorded) {
    std::fprintf(stderr, "export_bench: %s\n", recorded.error().c_str());
    return 1;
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

  std::string export_error;
  std::vector<Side> sides{
      {"ours: export job, default composition, MP4 1080p",
       [&] {
         auto result = marvokel::video_export::run_export(request, true, {}, {});
         if (!result) export_error = result.error();
         return result.has_value();
       }},
      {"ffmpeg -c:v libx264 -preset veryfast -c:a aac",
       [&] {
         return run("ffmpeg -y -hide_banner -loglevel error -i " + quoted(movie) + audio_input +
                    " -c:v libx264 -preset veryfast -c:a aac " + quoted(plain_out));
       }},
      {"ffmpeg with the export's encoder settings",
       [&] {
         return run("ffmpeg -y -hide_banner -loglevel error -i " + quoted(movie) + audio_input + " -r " +
                    request.state.export_settings.frame_rate +
                    " -c:v libx264 -preset veryfast -b:v " + std::to_string(bitrate) +
                    " -pix_fmt yuv420p -force_key_frames 'expr:eq(t,0)' -c:a aac -b:a 128k -movflags +faststart " +
                    quoted(same_out));
       }},
  };
  if (args->ours_only) sides.erase(sides.begin() + 1, sides.end());
  for (int i = 0; i < runs; ++i)
    for (auto& side : sides) side.measure();
  if (sides[0].failed) {
    std::fprintf(stderr, "export_bench: the export failed: %s\n", export_error.c_str());
    return 1;
  }

  std::printf("%g s of 1920x1080 at %d fps, %d runs each, alternating; medians\n\n", seconds, rate, runs);
  std::printf("| job | wall s | CPU s | speed vs plain ffmpeg | load (1 min) | output |\n");
  std::printf("| --- | --- | --- | --- | --- | --- |\n");
  const double plain = sides.size() > 1 ? Side::median(sides[1].wall) : -1;
  const fs::path outputs[] = {ours_out, plain_out, same_out};
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const auto& side = sides[i];
    if (side.failed) {
      std::printf("| %s | failed | | | %s | |\n", side.name.c_str(), side.load.c_str());
      continue;
    }
    const double wall = Side::median(side.wall);
    std::printf("| %s | %.2f | %.1f | %.2f | %s | %s |\n", side.name.c_str(), wall, Side::median(side.cpu),
                plain > 0 ? plain / wall : 0.0, side.load.c_str(), stream_summary(outputs[i]).c_str());
  }
  return 0;
}
