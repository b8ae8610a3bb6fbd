#include "app/video/export/GifConversion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "common/files/FileIo.h"
#include "common/text/Utf8.h"
#include "common/thread/ThreadName.h"

namespace marvokel::video_export {

namespace {

// The frames as the GIF shows them, at F and G.
constexpr const char* kGifFrames = "fps={},scale={}:-1:flags=lanczos";
constexpr const char* kPaletteGen = "palettegen=max_colors=256:stats_mode=diff";
constexpr const char* kPaletteUse = "paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle";

std::string gif_frames(std::uint32_t frame_rate, std::uint32_t gif_width) {
  return fmt::format(fmt::runtime(kGifFrames), frame_rate, gif_width);
}

// One pass over the intermediate; progress (seconds of it written) maps to
// `from` + `span` x its fraction of the duration.
std::expected<void, std::string> run_pass(const GifConversionPlan& plan, std::vector<std::string> arguments,
                                          float from, float span,
                                          const std::function<void(float)>& report, const CancelCheck& cancel) {
  video::SupervisedCommand command{plan.ffmpeg, std::move(arguments), video::StdinMode::null_device};
  auto run = run_conversion_reporting(command, "gif-conversion", plan.duration, plan.time_limit, cancel,
                                      [&](double fraction) { report(from + span * static_cast<float>(fraction)); });
  if (!run) return std::unexpected(fmt::format("could not run FFmpeg: {}", run.error()));
  const ConversionOutcome& outcome = *run;
  if (outcome.crashed) return std::unexpected(std::string("the GIF conversion failed"));
  if (!outcome.result) return std::unexpected(fmt::format("could not run FFmpeg: {}", outcome.result.error().message));
  if (!outcome.result->status.success()) {
    const std::string text(text::trim_unicode_whitespace(text::sanitize_utf8(outcome.result->stderr_bytes)));
    return std::unexpected(text.empty() ? std::string("the GIF could not be written") : text);
  }
  return {};
}

}  // namespace

std::expected<ConversionOutput, video::ToolError> run_ffmpeg_conversion(const video::SupervisedCommand& command,
                                                                        thread::Sender<double> progress,
                                                                        const CancelCheck& cancel,
                                                                        std::chrono::nanoseconds limit) {
  auto shared = std::make_shared<thread::Sender<double>>(std::move(progress));
  video::StdoutReader<std::monostate> reader =
      [shared](os::UniqueFd fd) -> std::expected<std::monostate, video::ToolError> {
    auto read = parse_progress_line(fd.get(), [&](double seconds) { return shared->send(seconds); });
    shared->reset();  // lets the job's progress loop end
    if (!read) return std::unexpected(video::ToolError{video::ToolErrorKind::os_error, read.error()});
    return std::monostate{};
  };
  auto run = video::run_supervised<std::monostate>(command, std::move(reader), limit, cancel);
  shared->reset();  // also when the reader never ran
  if (!run) return std::unexpected(std::move(run.error()));
  return ConversionOutput{std::move(run->stderr_bytes), run->status};
}

std::expected<ConversionOutcome, std::string> run_conversion_reporting(const video::SupervisedCommand& command,
                                                                       const char* thread_name, double duration,
                                                                       std::chrono::nanoseconds limit,
                                                                       const CancelCheck& cancel,
                                                                       const std::function<void(double)>& fraction) {
  auto [progress_tx, progress_rx] = thread::make_channel<double>(0);
  ConversionOutcome outcome;
  std::thread worker;
  try {
    worker = std::thread([&, tx = std::move(progress_tx)]() mutable {
      thread::set_current_name(thread_name);
      try {
        outcome.result = run_ffmpeg_conversion(command, std::move(tx), cancel, limit);
      } catch (...) {
        outcome.crashed = true;
      }
    });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  while (auto seconds = progress_rx.recv()) {
    const double f = duration > 0 ? *seconds / duration : 0.0;
    if (fraction) fraction(std::clamp(f, 0.0, 1.0));
  }
  worker.join();
  return outcome;
}

std::filesystem::path intermediate_path(const std::filesystem::path& output) {
  std::filesystem::path path = output;
  return path.replace_extension("gif-temp.mp4");
}

std::uint32_t gif_final_delay(std::uint64_t frame_count, std::uint32_t frame_rate, double duration) {
  // The muxer stamps frame i at round(i * 100 / F) hundredths (ties away from zero).
  const unsigned __int128 f = std::max<std::uint32_t>(frame_rate, 1);
  const unsigned __int128 last = frame_count > 0 ? frame_count - 1 : 0;
  const double last_mark = static_cast<double>((last * 200 + f) / (2 * f));
  const double end_mark = std::isfinite(duration) ? std::round(std::max(duration, 0.0) * 100) : 0;
  return static_cast<std::uint32_t>(std::clamp(end_mark - last_mark, 1.0, 65535.0));
}

std::filesystem::path palette_path(const std::filesystem::path& output) {
  std::filesystem::path path = output;
  return path.replace_extension("gif-palette.png");
}

std::vector<std::string> gif_palette_arguments(const std::filesystem::path& intermediate,
                                               const std::filesystem::path& palette, std::uint32_t frame_rate,
                                               std::uint32_t gif_width) {
  return {"-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1", "-y", "-i", intermediate.string(),
          "-vf", fmt::format("{},{}", gif_frames(frame_rate, gif_width), kPaletteGen), "-frames:v", "1",
          palette.string()};
}

std::vector<std::string> gif_conversion_arguments(const std::filesystem::path& intermediate,
                                                  const std::filesystem::path& palette,
                                                  const std::filesystem::path& output, std::uint32_t frame_rate,
                                                  std::uint32_t gif_width, std::uint32_t final_delay) {
  return {"-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1", "-y", "-i", intermediate.string(),
          "-i", palette.string(), "-filter_complex",
          fmt::format("[0:v]{}[s];[s][1:v]{}[out]", gif_frames(frame_rate, gif_width), kPaletteUse), "-map", "[out]",
          "-loop", "0", "-final_delay", std::to_string(final_delay), output.string()};
}

std::expected<void, std::string> export_gif_with_ffmpeg(const GifConversionPlan& plan, const Mp4Encode& encode,
                                                        const std::filesystem::path& output,
                                                        const ProgressCallback& progress, const CancelCheck& cancel) {
  const auto intermediate = intermediate_path(output);
  const auto palette = palette_path(output);
  auto fail = [&](std::string error) -> std::expected<void, std::string> {
    files::remove_quietly(intermediate);
    files::remove_quietly(palette);
    files::remove_quietly(output);
    return std::unexpected(std::move(error));
  };
  auto report = [&](float p) {
    if (progress) progress(p);
  };

  auto encoded = encode(intermediate, [&](float p) { report(std::clamp(p, 0.0f, 1.0f) * 0.7f); });
  if (!encoded) return fail(encoded.error());
  if (cancel && cancel()) return fail("the export was cancelled");

  // The palette first, then the frames mapped to it: two passes over the
  // intermediate, where one pass would hold every scaled frame in memory
  // until the palette of all of them is known (gigabytes for a minute).
  if (auto made = run_pass(plan, gif_palette_arguments(intermediate, palette, plan.frame_rate, plan.gif_width),
                           0.7f, 0.15f, report, cancel);
      !made)
    return fail(made.error());
  const std::uint32_t final_delay = gif_final_delay(plan.frame_count, plan.frame_rate, plan.duration);
  if (auto made = run_pass(plan,
                           gif_conversion_arguments(intermediate, palette, output, plan.frame_rate, plan.gif_width,
                                                    final_delay),
                           0.85f, 0.15f, report, cancel);
      !made)
    return fail(made.error());
  files::remove_quietly(intermediate);
  files::remove_quietly(palette);
  report(1.0f);
  return {};
}

}  // namespace marvokel::video_export
