#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QSize>

#include "app/video/composition/VideoCompositor.h"
#include "app/video/decoder/VideoDecoder.h"
#include "app/video/decoder/VideoProbe.h"
#include "app/windows/video_editor/model/VideoEditorState.h"
#include "common/thread/Channel.h"

// The editor's preview pipeline: the opened recording and camera decoders
// with a compositor, shared between the UI thread and the preview jobs
// behind a one-byte try-lock. The jobs here run on the background pool and
// touch nothing but their request and the pipeline they locked.
namespace marvokel::video_editor {

// Even: free; odd: held. The UI thread only tries it; the jobs wait for it.
class RendererLock {
 public:
  bool try_lock();
  void lock();
  void unlock();
  bool held() const { return (value_.load() & 1) != 0; }

 private:
  std::atomic<std::uint8_t> value_{0};
};

// A decoded picture and the source time it belongs to.
struct TimedPicture {
  double time = 0;
  QImage image;
};

struct PreviewPipeline {
  decoder::VideoDecoder screen;
  std::optional<decoder::VideoDecoder> camera;  // camera.mov, when it is a file
  composition::VideoCompositor compositor;
  std::optional<TimedPicture> last_screen;
  std::optional<TimedPicture> last_camera;
  composition::OutputSize output;
  double frame_rate = 60;
};

// The shared handle the window keeps as its preview renderer.
struct PreviewRenderer {
  explicit PreviewRenderer(PreviewPipeline p) : pipeline(std::move(p)) {}
  RendererLock lock;
  PreviewPipeline pipeline;  // guarded by lock
};

// Whether the recording has sound: unknown, yes, no (the window's has_audio).
enum class HasSound : std::uint8_t { No = 0, Yes = 1, Unknown = 2 };

struct OpenedPreview {
  std::shared_ptr<PreviewRenderer> renderer;
  HasSound has_sound = HasSound::Unknown;
  double frame_rate = 60;  // the recording's
  double duration = 0;     // the recording's
  QSize video_size;        // the recording's display size
  composition::OutputSize output;
  // The sound of the recording's own audio files (its movie, system audio,
  // microphone), as far as they have any.
  std::vector<std::pair<std::filesystem::path, decoder::SoundFormat>> sounds;
};

// Opens the recording of `recording` for preview with a copy of the state.
// Fails with a text for the log when the movie cannot be opened or has no
// picture size.
std::expected<OpenedPreview, std::string> open_preview(const model::VideoEditorState& state,
                                                       const std::filesystem::path& recording);

struct FrameJobRequest {
  std::shared_ptr<PreviewRenderer> renderer;
  double time = 0;
  std::optional<QSize> target;  // none: full output size
  std::optional<thread::CancelReceiver> cancel;         // the request
  std::optional<thread::CancelReceiver> camera_cancel;  // none: no camera this time
  std::uint64_t generation = 0;
  bool at_end = false;
  bool first_frame = false;
  bool interactive = false;
};

struct FrameJobResult {
  std::uint64_t generation = 0;
  bool interactive = false;
  std::chrono::duration<double> total{0};
  std::chrono::duration<double> waiting{0};  // spent waiting for decoded frames
  QImage image;                              // null: none
  double render_seconds() const { return std::max((total - waiting).count(), 0.0); }
};

// Composes the frame at the request's time (blocks on the renderer lock and
// the decoders).
FrameJobResult run_frame_job(const FrameJobRequest& request);

struct RendererSyncResult {
  composition::OutputSize output;
  double frame_rate = 60;
};

// Hands `state` to the renderer: time maps, caches, output size, frame rate
// and the pictures whose paths changed.
RendererSyncResult sync_renderer(PreviewRenderer& renderer, const model::VideoEditorState& state);

}  // namespace marvokel::video_editor
