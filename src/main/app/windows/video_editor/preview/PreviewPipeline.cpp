#include "app/windows/video_editor/preview/PreviewPipeline.h"

#include <cmath>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/video/audio/AudioSources.h"
#include "app/video/composition/VideoCompositor.h"
#include "app/video/frame/PreviewFrames.h"
#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFiles.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/video/timemap/TimeMap.h"
#include "app/video/tools/FfmpegTool.h"

namespace marvokel::video_editor {
namespace {

using Clock = std::chrono::steady_clock;

// Frames for the same source time closer than this are the same frame.
constexpr double kSameFrameEpsilon = 2.2e-16;

bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::optional<QImage> load_picture(const std::optional<std::string>& path) {
  if (!path || path->empty()) return std::nullopt;
  QImage image(QString::fromStdString(*path));
  if (image.isNull()) return std::nullopt;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

composition::CompositorInput compositor_input(const model::VideoEditorState& state,
                                              const std::filesystem::path& recording, double width, double height) {
  composition::CompositorInput input;
  input.state = state;
  input.cursor_data = recorder::load_cursor_data(recording);
  if (auto keys = keyboard_audio::load_keyboard_data(recording)) {
    input.keyboard_data = std::make_shared<const keyboard_audio::KeyboardData>(std::move(*keys));
  }
  input.subtitle_data = transcription::load_subtitle_file(recording);
  input.background_image = load_picture(state.wallpaper.background_image);
  input.first_frame_image = load_picture(state.first_frame.image_data);
  input.source_width = width;
  input.source_height = height;
  input.frame_rate = composition::VideoCompositor::frame_rate_of(state.export_settings);
  return input;
}

// The source time of output time t after the lead-in: through the clip map,
// else the last clip's end, or t itself without clips.
double source_time(const PreviewPipeline& pipeline, double t) {
  const auto& map = pipeline.compositor.time_map();
  if (auto s = video_export::output_to_source_time(map, t)) return *s;
  if (!map.empty()) return map.back().source_end;
  return t;
}

class LockGuard {
 public:
  explicit LockGuard(RendererLock& lock) : lock_(lock) { lock_.lock(); }
  ~LockGuard() { lock_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  RendererLock& lock_;
};

}  // namespace

bool RendererLock::try_lock() {
  std::uint8_t current = value_.load();
  if (current & 1) return false;
  return value_.compare_exchange_strong(current, static_cast<std::uint8_t>(current + 1));
}

void RendererLock::lock() {
  while (!try_lock()) std::this_thread::yield();
}

void RendererLock::unlock() { value_.fetch_add(1); }

std::expected<OpenedPreview, std::string> open_preview(const model::VideoEditorState& state,
                                                       const std::filesystem::path& recording) {
  const std::filesystem::path movie = project::recording_path(recording);
  auto screen = decoder::open_video(movie);
  if (!screen) return std::unexpected(fmt::format("could not open {}", movie.string()));
  if (screen->width == 0 || screen->height == 0) {
    return std::unexpected(fmt::format("{} has no picture size", movie.string()));
  }
  std::optional<decoder::VideoDecoder> camera;
  const std::filesystem::path camera_movie = project::camera_video_path(recording);
  if (is_file(camera_movie)) camera = decoder::open_video(camera_movie);

  composition::CompositorInput input = compositor_input(state, recording, screen->width, screen->height);
  const double output_rate = input.frame_rate;
  composition::VideoCompositor compositor(std::move(input));
  const composition::OutputSize output{compositor.output_width(), compositor.output_height()};

  OpenedPreview opened;
  opened.has_sound = screen->has_audio || is_file(project::system_audio_path(recording)) ? HasSound::Yes
                                                                                         : HasSound::No;
  opened.frame_rate = screen->frame_rate;
  opened.duration = screen->duration;
  opened.video_size = QSize(static_cast<int>(screen->width), static_cast<int>(screen->height));
  opened.output = output;
  const audio::AudioSources sources = audio::find_audio_sources(recording);
  for (const auto& file : {sources.system, sources.microphone}) {
    if (!file) continue;
    if (auto sound = decoder::probe_sound(video::ffmpeg_path(), *file)) opened.sounds.emplace_back(*file, *sound);
  }
  opened.renderer = std::make_shared<PreviewRenderer>(PreviewPipeline{
      .screen = std::move(*screen),
      .camera = std::move(camera),
      .compositor = std::move(compositor),
      .last_screen = std::nullopt,
      .last_camera = std::nullopt,
      .output = output,
      .frame_rate = output_rate,
  });
  return opened;
}

FrameJobResult run_frame_job(const FrameJobRequest& request) {
  const auto started = Clock::now();
  FrameJobResult result;
  result.generation = request.generation;
  result.interactive = request.interactive;
  if (!request.renderer) return result;
  if (request.cancel && request.cancel->fired()) return result;

  LockGuard guard(request.renderer->lock);
  PreviewPipeline& pipeline = request.renderer->pipeline;
  composition::VideoCompositor& compositor = pipeline.compositor;
  const double t = request.time;

  const auto compose = [&](const composition::FrameSources& sources) -> QImage {
    std::optional<preview::MaxSize> max;
    if (request.target) {
      max = preview::MaxSize{static_cast<float>(request.target->width()),
                             static_cast<float>(request.target->height())};
    }
    const auto scaled = preview::scaled_size(compositor.output_width(), compositor.output_height(), max);
    auto frame = scaled ? compositor.compose_frame(sources, scaled->first, scaled->second, t)
                        : compositor.render_frame_at(sources, t);
    return frame ? std::move(*frame) : QImage();
  };

  const double lead_in = compositor.lead_in_duration();
  if (lead_in > 0 && t < lead_in) {
    result.image = compose({});
    result.total = Clock::now() - started;
    return result;
  }
  const double s = source_time(pipeline, std::max(t - lead_in, 0.0));

  std::optional<thread::CancelReceiver> no_cancel;
  const auto& camera_cancel = request.camera_cancel;
  auto fetch = [&](const decoder::VideoDecoder& decoder, const std::optional<thread::CancelReceiver>& second)
      -> QImage {
    const auto wait_started = Clock::now();
    auto frame = decoder::start_stream_at(decoder, request.cancel, second, wait_started, s);
    result.waiting += Clock::now() - wait_started;
    // The picture shares the decoder's buffer, which goes back to the pool when it is dropped.
    return frame ? composition::picture_of(*frame).value_or(QImage()) : QImage();
  };

  if (!pipeline.last_screen || std::abs(pipeline.last_screen->time - s) >= kSameFrameEpsilon) {
    QImage screen = fetch(pipeline.screen, no_cancel);
    if (screen.isNull()) {
      result.total = Clock::now() - started;
      return result;
    }
    pipeline.last_screen = TimedPicture{s, std::move(screen)};
  }

  const model::VideoEditorState& state = compositor.input().state;
  bool camera_wanted = pipeline.camera && camera_cancel && state.camera_style.visible;
  if (camera_wanted) {
    camera_wanted = false;
    for (const model::CameraSegment& segment : state.camera_segments) {
      if (segment.end_time > t) camera_wanted = true;
    }
  }
  if (!camera_wanted) {
    pipeline.last_camera.reset();
  } else if (!pipeline.last_camera || std::abs(pipeline.last_camera->time - s) >= kSameFrameEpsilon) {
    QImage camera = fetch(*pipeline.camera, camera_cancel);
    if (camera.isNull()) {
      pipeline.last_camera.reset();
    } else {
      pipeline.last_camera = TimedPicture{s, std::move(camera)};
    }
  }

  composition::FrameSources sources;
  sources.screen = pipeline.last_screen->image;
  if (pipeline.last_camera) sources.camera = pipeline.last_camera->image;
  if (!(request.cancel && request.cancel->fired())) result.image = compose(sources);
  result.total = Clock::now() - started;
  return result;
}

RendererSyncResult sync_renderer(PreviewRenderer& renderer, const model::VideoEditorState& state) {
  LockGuard guard(renderer.lock);
  PreviewPipeline& pipeline = renderer.pipeline;
  const composition::CompositorInput& old = pipeline.compositor.input();
  if (!state.camera_style.visible) pipeline.last_camera.reset();

  composition::CompositorInput input;
  input.state = state;
  input.cursor_data = old.cursor_data;
  input.keyboard_data = old.keyboard_data;
  input.subtitle_data = old.subtitle_data;
  input.source_width = old.source_width;
  input.source_height = old.source_height;
  input.background_image = state.wallpaper.background_image == old.state.wallpaper.background_image
                               ? old.background_image
                               : load_picture(state.wallpaper.background_image);
  input.first_frame_image = state.first_frame.image_data == old.state.first_frame.image_data
                                ? old.first_frame_image
                                : load_picture(state.first_frame.image_data);
  input.frame_rate = std::max(composition::VideoCompositor::frame_rate_of(state.export_settings), 1.0);
  pipeline.compositor.replace_input(std::move(input));
  pipeline.output = {pipeline.compositor.output_width(), pipeline.compositor.output_height()};
  pipeline.frame_rate = pipeline.compositor.input().frame_rate;
  return {pipeline.output, pipeline.frame_rate};
}

}  // namespace marvokel::video_editor
