#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include "app/video/decoder/VideoProbe.h"
#include "app/video/preview_audio/PreviewAudio.h"
#include "app/windows/video_editor/audio/PreviewAudioSetup.h"
#include "app/windows/video_editor/preview/PreviewPipeline.h"
#include "app/windows/video_editor/preview/PreviewQuality.h"
#include "common/thread/Channel.h"

namespace marvokel::video_editor {

class VideoEditorDocument;

// How long one scrub snippet sounds after a seek.
inline constexpr std::chrono::milliseconds kScrubSnippet{120};

// The video editor's playback: the preview renderer and its frame requests
// (cancellation, latest-time coalescing, decoder parking), the preview sound
// and the play/pause/seek clock. It reads the project from the document,
// owns no widget, and tells its listener (the window) when to redraw. UI
// thread only; background jobs come back through queued calls guarded by a
// QPointer to this object.
class VideoEditorPlayback : public QObject {
 public:
  // What playback needs of the window that shows it.
  class Listener {
   public:
    // The frame, the playhead or the load state changed: a redraw.
    virtual void redraw() = 0;
    // The playhead jumped or moved on: the timeline scrolls to keep it in view.
    virtual void keep_playhead_visible() = 0;

   protected:
    ~Listener() = default;
  };

  VideoEditorPlayback(VideoEditorDocument& document, Listener& listener);
  ~VideoEditorPlayback() override;

  // The first load of the preview and its sound.
  void start();
  // The window's state when it opens; later changes come through the two observers.
  void set_window_state(bool suspended, bool active);

  // Hands the current state to the preview renderer (one job at a time).
  void sync_preview_renderer();
  void request_frame();
  void cancel_frame_request();
  void reload_preview();
  // Drops the renderer first, then reloads.
  void reset_preview();
  // Drops the renderer and the frame asked of it: nothing reads the
  // recording's files until the preview loads again.
  void release_preview_renderer();
  void schedule_play_tick();
  // The window observers installed when the window opens.
  void on_visibility_changed(bool suspended);
  void on_activation_changed(bool active);
  // The preview area's new size in device pixels: a frame at that size follows.
  void on_preview_resized(QSize device_pixels);

  // Playhead, hover preview and playback.
  void seek(double time);
  void seek_to(double time) { seek(time); }
  void seek_by(double seconds);
  void set_hover_time(std::optional<double> time);
  // A timeline gesture runs (the document holds its snapshot).
  bool is_dragging() const;
  void resync_audio();
  void restart_play_clock();
  void release_idle_decoders();
  void toggle_playback();
  // Advances playback; whether it still runs.
  bool playback_tick();
  // A new frame at the stored preview size, unless playing, seeking on the
  // ruler or dragging.
  void refresh_preview_frame();
  // Scrubbing on the timeline and seeking on the ruler: interactive frames
  // while they run, a full frame when the primary button is released.
  void begin_scrub();
  void begin_ruler_seek();
  void end_scrub();
  bool scrubbing() const { return scrubbing_; }
  bool ruler_seeking() const { return ruler_seek_; }

  // Scrub audio on or off (no edit).
  void set_scrub_audio(bool enabled);
  void stop_scrub_audio();
  // Preview audio after an edit (volumes, then a new preparation when the
  // audio key changed).
  void refresh_after_edit();
  // A finished preparation from the background; dropped unless it is the
  // newest one.
  void apply_preview_audio(PreviewAudioResult result);
  // The opened movie turned out to carry sound (or not): its "Audio" track
  // joins the project, and the preview decodes the movie again.
  void on_recording_audio_known(bool has_audio);
  // Audio position = playhead minus the first-frame lead-in.
  double audio_position() const;
  // False only for the "system" source while the movie has no sound.
  bool audio_track_enabled(std::string_view source) const;
  // The probe found no sound in the recording movie.
  bool movie_audio_off() const { return has_audio_ == 0; }
  // The probe found sound in the recording movie.
  bool movie_has_sound() const { return has_audio_ == 1; }
  // The sound format of one of the recording's audio files, once loaded.
  std::optional<decoder::SoundFormat> source_sound(const std::filesystem::path& file) const;
  std::size_t source_sound_count() const { return source_sounds_.size(); }

  preview_audio::PreviewAudio& preview_audio() { return preview_audio_; }
  const preview_audio::PreviewAudio& preview_audio() const { return preview_audio_; }
  std::uint64_t preview_audio_generation() const { return preview_audio_generation_; }
  // Tests play through a fake output.
  void set_audio_output_opener_for_tests(preview_audio::OutputOpener opener) { open_audio_output_ = std::move(opener); }

  bool playing() const { return playing_; }
  double playhead() const { return playhead_; }
  bool suspended() const { return suspended_; }
  double frame_rate() const { return frame_rate_; }
  // The composed frame's size, once the preview loaded.
  std::optional<QSize> video_size() const { return video_size_; }
  std::uint8_t preview_load_state() const { return preview_load_state_; }  // 1 loading, 2 loaded, 3 failed
  const QImage& current_frame() const { return current_frame_; }
  std::optional<double> hover_time() const { return hover_time_; }
  // What the frame requests did so far (diagnostics and tests).
  struct FrameRequestStats {
    std::uint64_t jobs_started = 0;
    double last_job_time = 0;
    bool in_flight = false;
    std::optional<double> pending;
  };
  FrameRequestStats frame_request_stats() const;

 private:
  void cancel_camera_request();
  void stop_playback_clock();
  bool play_tick_waits_for_end() const;
  void pause_preview_audio();
  bool preview_audio_has_sources() const;
  void scrub_audio_after_seek();
  // What the preview jobs hand back, applied on the UI thread.
  void finish_load(const std::filesystem::path& recording, std::expected<OpenedPreview, std::string> opened);
  void finish_frame(FrameJobResult result);
  void finish_sync(const RendererSyncResult& result);
  // Brings the state in line with the loaded recording (duration, clips,
  // camera segments).
  void reconcile_after_load(const std::filesystem::path& recording, double duration);

  VideoEditorDocument& document_;
  Listener& listener_;

  // The movie as the preview loaded it.
  std::uint8_t preview_load_state_ = 0;  // 1 loading, 2 loaded, 3 failed
  double frame_rate_ = 60;
  std::uint8_t has_audio_ = 2;  // 0 no, 1 yes, 2 not yet loaded
  std::vector<std::pair<std::filesystem::path, decoder::SoundFormat>> source_sounds_;
  std::optional<QSize> video_size_;

  // The window as playback sees it.
  bool suspended_ = false;
  bool window_active_ = false;

  // Preview renderer and frame requests.
  std::shared_ptr<PreviewRenderer> renderer_;
  std::optional<double> hover_time_;
  bool frame_request_deferred_ = false;
  std::uint64_t frame_generation_ = 0;
  bool frame_in_flight_ = false;
  std::optional<double> pending_frame_time_;
  std::optional<thread::CancelSender> frame_task_;
  std::optional<thread::CancelSender> camera_task_;
  QImage current_frame_;
  unsigned preview_quality_ = kFullPreviewQuality;
  std::uint16_t fast_frame_count_ = 0;
  std::optional<QSize> viewport_;  // preview area in device pixels
  bool renderer_sync_in_flight_ = false;
  bool renderer_sync_again_ = false;
  bool frames_held_for_sync_ = false;
  std::uint64_t frame_jobs_started_ = 0;
  double last_job_time_ = 0;

  // Playhead and the play clock: its anchor (position, instant) while it runs.
  double playhead_ = 0;
  bool playing_ = false;
  bool scrubbing_ = false;
  bool ruler_seek_ = false;
  std::optional<std::pair<double, std::chrono::steady_clock::time_point>> play_clock_;
  QPointer<QTimer> play_tick_;

  // Preview audio.
  preview_audio::PreviewAudio preview_audio_;
  std::uint64_t preview_audio_generation_ = 0;
  std::uint64_t scrub_generation_ = 0;
  bool no_audio_device_reported_ = false;
  preview_audio::OutputOpener open_audio_output_ = preview_audio::open_default_output;
};

}  // namespace marvokel::video_editor
