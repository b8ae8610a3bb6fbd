#include "app/video/export/RecordingTranscode.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "app/video/export/EncodeLoop.h"
#include "app/video/export/GifConversion.h"
#include "app/video/export/RenderContext.h"
#include "common/files/FileIo.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"
#include "common/text/Utf8.h"

namespace marvokel::video_export {

namespace {

// The mix as FFmpeg reads it, removed again when the run is over.
class StagedAudio {
 public:
  StagedAudio() = default;
  StagedAudio(const StagedAudio&) = delete;
  StagedAudio& operator=(const StagedAudio&) = delete;
  ~StagedAudio() {
    if (!path_.empty()) files::remove_quietly(path_);
  }

  std::expected<void, std::string> write(const std::filesystem::path& path, audio::MixStream& sound) {
    os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return std::unexpected(fmt::format("audio staging failed: {}", std::strerror(errno)));
    path_ = path;
    // Cut or padded to whole AAC frames, as the frame path's encoder stages it.
    std::size_t room = encoder::aac_aligned_frames(sound.total() / 2) * 2;
    std::vector<std::int16_t> block(std::min(kSoundBlockSamples, room));
    while (room > 0) {
      const std::size_t n = std::min(room, block.size());
      const std::size_t got = sound.read(std::span(block).first(n));
      std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.begin() + static_cast<std::ptrdiff_t>(n),
                std::int16_t{0});
      const auto bytes = little_endian_bytes(std::span(block).first(n));
      if (auto r = os::write_all(fd.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
          !r)
        return std::unexpected(fmt::format("audio staging failed: {}", r.error().message()));
      room -= n;
    }
    return {};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

bool exports_recording_frames(const ExportRenderContext& context) {
  const auto& compositor = context.compositor;
  if (context.width != compositor.output_width() || context.height != compositor.output_height()) return false;
  const TimeMap& map = context.time_map;
  return map.size() == 1 && map[0].source_start == 0 && map[0].output_start == 0 && map[0].speed == 1;
}

bool exports_recording_as_is(const ExportRenderContext& context) {
  return exports_recording_frames(context) &&
         context.compositor.drawn_over_screen(context.camera_decoder.has_value()) ==
             composition::VideoCompositor::OverScreen::nothing;
}

std::expected<void, std::string> transcode_recording(const TranscodePlan& plan, const std::filesystem::path& output,
                                                     const ProgressCallback& progress, const CancelCheck& cancel) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plan.ffmpeg, ec))
    return std::unexpected(fmt::format("FFmpeg was not found at {}", plan.ffmpeg.string()));
  if (cancel && cancel()) return std::unexpected(std::string("the export was cancelled"));

  encoder::EncoderSettings settings = plan.settings;
  settings.has_audio = has_sound(plan.sound);
  StagedAudio staged;
  const auto staged_path = plan.staging_dir / encoder::staged_audio_name(std::chrono::system_clock::now());
  if (settings.has_audio) {
    if (auto written = staged.write(staged_path, *plan.sound); !written) return written;
  }

  const video::SupervisedCommand command{
      plan.ffmpeg, encoder::transcode_arguments(settings, plan.movie, plan.frame_count, staged_path, output),
      video::StdinMode::null_device};
  auto run = run_conversion_reporting(command, "video-encoder", plan.duration, plan.time_limit, cancel,
                                      [&](double fraction) {
                                        if (progress) progress(static_cast<float>(fraction));
                                      });
  if (!run) return std::unexpected(fmt::format("could not start the encoder: {}", run.error()));
  if (run->crashed) return std::unexpected(std::string("the encoder stopped"));
  if (!run->result) {
    if (run->result.error().kind == video::ToolErrorKind::interrupted)
      return std::unexpected(std::string("the export was cancelled"));
    return std::unexpected(fmt::format("could not run FFmpeg: {}", run->result.error().message));
  }
  if (!run->result->status.success()) {
    const std::string text(text::trim_unicode_whitespace(text::sanitize_utf8(run->result->stderr_bytes)));
    if (!text.empty()) return std::unexpected(text);
    return std::unexpected(fmt::format("FFmpeg exited with {}", encoder::exit_status_text(run->result->status)));
  }
  if (progress) progress(1.0f);
  return {};
}

}  // namespace marvokel::video_export
