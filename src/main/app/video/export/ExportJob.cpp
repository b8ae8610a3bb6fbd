#include "app/video/export/ExportJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <cmath>

#include <fmt/format.h>

#include "app/editor/export/ImageSources.h"
#include "app/video/decoder/VideoDecoder.h"
#include "app/video/export/ExportSizing.h"
#include "app/video/export/GifConversion.h"
#include "app/video/export/GifDirect.h"
#include "app/video/export/RenderContext.h"
#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/reconcile/Reconcile.h"
#include "app/video/recorder/SideFiles.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/video/tools/FfmpegTool.h"
#include "common/files/FileIo.h"
#include "common/files/SyncDirectory.h"
#include "common/files/TemporaryNames.h"
#include "app/windows/video_editor/model/TimelineItems.h"
#include "platform/Allocator.h"

namespace marvokel::video_export {

namespace {

std::optional<QImage> load_image(const std::optional<std::string>& source) {
  if (!source || source->empty()) return std::nullopt;
  return window::cached_pixmap_copy(*source);
}

// Hands freed memory back to the system once the export's buffers are gone.
struct MemoryRelief {
  ~MemoryRelief() { platform::returnFreeMemory(); }
};

bool regular_file_at(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Where the export is written until it is whole: a hidden name beside the
// chosen file, with its extension (FFmpeg picks a GIF's container by it).
std::filesystem::path staging_path(const std::filesystem::path& output) {
  static files::NameCounter names;
  const auto stamp = names.next();
  return output.parent_path() /
         fmt::format(".{}.export-{}-{}{}", output.stem().string(), stamp.pid, stamp.count, output.extension().string());
}

}  // namespace

std::expected<std::filesystem::path, std::string> run_export(ExportRequest request, bool camera_segments_stored,
                                                             const ProgressCallback& progress,
                                                             const CancelCheck& cancel) {
  auto& state = request.state;
  const auto& recording = request.recording_path;
  // Only a whole export takes the chosen name: a failed or cancelled one
  // leaves a file the user chose to replace as it was.
  const std::filesystem::path output = staging_path(request.output_path);
  const bool gif = state.export_settings.format == "gif";
  // A GIF has no sound.
  std::optional<SoundPrefetch> sound;
  if (!gif) sound.emplace(state, recording, request.decoded_sound);

  // A GIF's frames are composed while x264 encodes the intermediate beside
  // them: its decoders run lean to keep that peak down.
  const auto memory = gif ? decoder::StreamMemory::lean : decoder::StreamMemory::normal;
  auto screen = decoder::open_video(project::recording_path(recording), memory);
  if (!screen) return std::unexpected(std::string("the recording could not be decoded"));
  if (!video_export::camera_segments_from_meta(recording, state, !camera_segments_stored, screen->duration))
    return std::unexpected(std::string("the recording has an invalid duration"));
  std::optional<decoder::VideoDecoder> camera;
  if (const auto camera_path = project::camera_video_path(recording); regular_file_at(camera_path))
    camera = decoder::open_video(camera_path, memory);  // a camera that does not open is left out

  const std::uint32_t frame_rate = parse_frame_rate(state.export_settings.frame_rate);
  composition::CompositorInput input;
  input.state = state;
  input.cursor_data = recorder::load_cursor_data(recording);
  if (auto keys = keyboard_audio::load_keyboard_data(recording))
    input.keyboard_data = std::make_shared<const keyboard_audio::KeyboardData>(std::move(*keys));
  input.subtitle_data = subtitles::load_subtitle_file(recording);
  input.background_image = load_image(state.wallpaper.background_image);
  input.first_frame_image = load_image(state.first_frame.image_data);
  input.source_width = screen->width;
  input.source_height = screen->height;
  input.frame_rate = frame_rate;
  TimeMap time_map = build_time_map(state.segments);
  composition::VideoCompositor compositor(std::move(input));

  const std::uint32_t canvas_width = std::max<std::uint32_t>(compositor.output_width(), 1);
  const std::uint32_t canvas_height = std::max<std::uint32_t>(compositor.output_height(), 1);
  const OutputSize size = output_size(canvas_width, canvas_height, state.export_settings.resolution);
  const double lead_in = compositor.lead_in_duration();
  const double duration =
      model::timeline_duration(state.segments, state.source_duration.value_or(screen->duration)) + lead_in;
  if (!(duration > 0)) return std::unexpected(std::string("the timeline is empty"));
  const std::uint64_t frames = frame_count(duration, frame_rate);
  const double source_duration = state.source_duration.value_or(screen->duration);

  MemoryRelief relief;  // declared before the context: runs after it is gone
  ExportRenderContext context{std::nullopt,
                              std::nullopt,
                              std::move(compositor),
                              std::move(*screen),
                              std::move(time_map),
                              std::move(camera),
                              size.render_scale,
                              size.width,
                              size.height,
                              frames,
                              duration,
                              source_duration,
                              frame_rate,
                              std::move(request.decoded_sound)};
  if (sound) sound->add_to(context.decoded_sound);

  std::expected<void, std::string> written;
  if (!gif) {
    written = encode_video(state, recording, output, context, VideoUse::file, progress, cancel);
    if (!written) files::remove_quietly(output);
  } else if (const auto ffmpeg = video::ffmpeg_path(); regular_file_at(ffmpeg)) {
    GifConversionPlan plan{ffmpeg, frame_rate, gif_width_for_resolution(state.export_settings.resolution), duration,
                           frames};
    written = export_gif_with_ffmpeg(
        plan,
        [&](const std::filesystem::path& intermediate, const ProgressCallback& mapped) {
          return encode_video(state, recording, intermediate, context, VideoUse::gif_intermediate, mapped, cancel);
        },
        output, progress, cancel);
  } else {
    const OutputSize gif_size =
        direct_gif_size(canvas_width, canvas_height, gif_width_for_resolution(state.export_settings.resolution));
    context.width = gif_size.width;
    context.height = gif_size.height;
    context.render_scale = gif_size.render_scale;
    written = write_gif_directly({gif_size.width, gif_size.height, frame_rate, frames, duration}, output,
                                 [&](double t) { return render_export_frame(context, lead_in, t); }, progress, cancel);
  }
  if (!written) {
    files::remove_quietly(output);
    return std::unexpected(written.error());
  }
  if (cancel && cancel()) {
    files::remove_quietly(output);
    return std::unexpected(std::string("the export was cancelled"));
  }
  // A file already at the chosen name is the user's: the export that replaces
  // it keeps the mode they gave it.
  struct stat chosen {};
  if (::stat(request.output_path.c_str(), &chosen) == 0 && S_ISREG(chosen.st_mode))
    (void)::chmod(output.c_str(), chosen.st_mode & 07777);
  if (::rename(output.c_str(), request.output_path.c_str()) != 0) {
    const std::string error = fmt::format("could not save the export: {}", std::strerror(errno));
    files::remove_quietly(output);
    return std::unexpected(error);
  }
  (void)files::sync_directory(request.output_path.parent_path());
  return request.output_path;
}

}  // namespace marvokel::video_export
