// The preview: loading the renderer, frame requests with cancellation and
// latest-time coalescing, seeking and hover, decoder parking.
#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QPointer>

#include "app/util/JobPool.h"
#include "app/video/reconcile/Reconcile.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "app/windows/video_editor/preview/PreviewPipeline.h"
#include "app/windows/video_editor/preview/PreviewQuality.h"
#include "app/windows/video_editor/preview/VideoEditorPlayback.h"
#include "common/log/Log.h"

namespace marvokel::video_editor {

VideoEditorPlayback::FrameRequestStats VideoEditorPlayback::frame_request_stats() const {
  return {frame_jobs_started_, last_job_time_, frame_in_flight_, pending_frame_time_};
}

bool VideoEditorPlayback::is_dragging() const { return document_.gesture_snapshot().has_value(); }

void VideoEditorPlayback::cancel_frame_request() {
  ++frame_generation_;
  if (frame_task_) frame_task_->cancel();
  frame_task_.reset();
}

void VideoEditorPlayback::cancel_camera_request() {
  if (camera_task_) camera_task_->cancel();
  camera_task_.reset();
}

void VideoEditorPlayback::reload_preview() {
  if (!document_.recording_path()) return;
  const model::VideoEditorState snapshot = document_.state();
  const std::filesystem::path recording = *document_.recording_path();
  cancel_frame_request();
  preview_load_state_ = 1;
  listener_.redraw();
  QPointer<VideoEditorPlayback> self(this);
  util::job_pool()->start([self, snapshot, recording] {
    auto opened = open_preview(snapshot, recording);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, recording, opened = std::move(opened)]() mutable {
          if (self) self->finish_load(recording, std::move(opened));
        },
        Qt::QueuedConnection);
  });
}

void VideoEditorPlayback::release_preview_renderer() {
  cancel_frame_request();
  cancel_camera_request();
  renderer_.reset();
}

void VideoEditorPlayback::reset_preview() {
  release_preview_renderer();
  reload_preview();
}

void VideoEditorPlayback::finish_load(const std::filesystem::path& recording,
                                      std::expected<OpenedPreview, std::string> opened) {
  if (document_.recording_path() != recording) return;  // renamed meanwhile: a stale load
  if (!opened) {
    log::error("video-editor", "preview load failed: {}", opened.error());
    has_audio_ = 2;
    preview_load_state_ = 3;
    listener_.redraw();
    return;
  }
  frame_rate_ = usable_frame_rate(opened->frame_rate);
  has_audio_ = static_cast<std::uint8_t>(opened->has_sound);
  source_sounds_ = std::move(opened->sounds);
  video_size_ = QSize(static_cast<int>(opened->output.width), static_cast<int>(opened->output.height));
  preview_quality_ = kFullPreviewQuality;
  fast_frame_count_ = 0;
  renderer_ = std::move(opened->renderer);
  reconcile_after_load(recording, opened->duration);
  preview_load_state_ = 2;
  if (opened->has_sound != HasSound::Unknown) on_recording_audio_known(opened->has_sound == HasSound::Yes);
  request_frame();
  listener_.redraw();
}

void VideoEditorPlayback::reconcile_after_load(const std::filesystem::path& recording, double duration) {
  VideoEditorDocument& document = document_;
  const bool trust_file = !document.camera_track_edited();
  std::expected<video_export::ReconcileChanges, video_export::InvalidDuration> changes =
      std::unexpected(video_export::InvalidDuration{});
  document.change_outside_history(
      [&](model::VideoEditorState& s) {
        changes = video_export::camera_segments_from_meta(recording, s, trust_file, duration);
      },
      false);
  if (!changes) return;  // the movie reported no usable duration
  document.mark_camera_track_edited();
  // The audio settings' own reconcile belongs to the preview audio; without it
  // nothing here changes them, so no revision is bumped: the reconciled state
  // reaches state.json with the next save.
  // Items placed before the movie's length was known (automatic zoom from a
  // cursor track longer than the movie) end with the timeline.
  if (changes->source_duration || changes->clips) document.clamp_tracks_to_duration(document.edited_duration());
  const bool resync = changes->source_duration || changes->clips || changes->camera;
  if (resync) {
    // The renderer was built from the state before the reconcile.
    sync_preview_renderer();
    refresh_after_edit();
  }
}

void VideoEditorPlayback::request_frame() {
  if (suspended_) {
    frame_request_deferred_ = true;
    release_idle_decoders();
    return;
  }
  if (!renderer_) return;
  const double t = hover_time_.value_or(playhead_);
  const bool interactive = playing_ || scrubbing_ || is_dragging();
  const std::optional<QSize> target = frame_target_size(viewport_, interactive, preview_quality_);
  const bool camera_covers =
      playing_ && model::VideoEditorState::camera_segment_at(document_.state(), t, model::VideoEditorState::first_frame_duration(document_.state()));

  if (frame_in_flight_ || frames_held_for_sync_) {
    pending_frame_time_ = t;
    if (playing_ && !camera_covers) cancel_camera_request();
    return;
  }

  auto [frame_sender, frame_receiver] = thread::make_cancel_channel();
  frame_task_ = std::move(frame_sender);
  std::optional<thread::CancelReceiver> camera_receiver;
  camera_task_.reset();
  bool with_camera = !playing_ || scrubbing_;
  if (!with_camera && camera_covers) {
    // Tried without waiting: a held lock counts as a camera being there.
    if (renderer_->lock.try_lock()) {
      with_camera = renderer_->pipeline.camera.has_value();
      renderer_->lock.unlock();
    } else {
      with_camera = true;
    }
  }
  if (with_camera) {
    auto [camera_sender, receiver] = thread::make_cancel_channel();
    camera_task_ = std::move(camera_sender);
    camera_receiver = std::move(receiver);
  }
  frame_in_flight_ = true;
  pending_frame_time_.reset();
  ++frame_jobs_started_;
  last_job_time_ = t;

  FrameJobRequest request;
  request.renderer = renderer_;
  request.time = t;
  request.target = target;
  request.cancel = std::move(frame_receiver);
  request.camera_cancel = std::move(camera_receiver);
  request.generation = frame_generation_;
  request.interactive = interactive;
  request.first_frame = !interactive && current_frame_.isNull();
  request.at_end = !interactive && t > 0 && !hover_time_ && t >= document_.edited_duration();

  QPointer<VideoEditorPlayback> self(this);
  util::job_pool()->start([self, request = std::move(request)] {
    FrameJobResult result = run_frame_job(request);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result = std::move(result)]() mutable {
          if (self) self->finish_frame(std::move(result));
        },
        Qt::QueuedConnection);
  });
}

void VideoEditorPlayback::finish_frame(FrameJobResult result) {
  frame_in_flight_ = false;
  frame_task_.reset();
  camera_task_.reset();
  if (result.generation == frame_generation_) {
    bool show = !result.image.isNull();
    if (result.interactive) {
      if (result.image.isNull()) {
        fast_frame_count_ = 0;
      } else {
        const QualityStep step =
            adapt_preview_quality({preview_quality_, fast_frame_count_}, result.render_seconds(), frame_rate_);
        preview_quality_ = step.quality;
        fast_frame_count_ = step.fast_frames;
      }
    }
    if (show) {
      current_frame_ = std::move(result.image);
      listener_.redraw();
    }
  }
  if (pending_frame_time_) {
    pending_frame_time_.reset();
    request_frame();
  }
  release_idle_decoders();
}

void VideoEditorPlayback::release_idle_decoders() {
  if (frame_in_flight_ || !renderer_) return;
  if (!renderer_->lock.try_lock()) return;
  PreviewPipeline& pipeline = renderer_->pipeline;
  if (suspended_) {
    pipeline.last_screen.reset();
    pipeline.last_camera.reset();
    pipeline.screen.release_stream();
    if (pipeline.camera) pipeline.camera->release_stream();
  } else if (!window_active_ && !playing_ && !scrubbing_ && !is_dragging()) {
    pipeline.screen.release_stream();
    if (pipeline.camera) pipeline.camera->release_stream();
  }
  renderer_->lock.unlock();
}

void VideoEditorPlayback::sync_preview_renderer() {
  // An edit that shortens the video brings the playhead back to its new end.
  playhead_ = std::min(playhead_, std::max(document_.edited_duration(), 0.0));
  if (play_clock_ && play_tick_waits_for_end()) schedule_play_tick();
  if (!renderer_) return;
  if (!is_dragging()) {
    cancel_frame_request();
    frames_held_for_sync_ = true;
  }
  if (renderer_sync_in_flight_) {
    renderer_sync_again_ = true;
    return;
  }
  renderer_sync_in_flight_ = true;
  const model::VideoEditorState snapshot = document_.state();
  std::shared_ptr<PreviewRenderer> renderer = renderer_;
  QPointer<VideoEditorPlayback> self(this);
  util::job_pool()->start([self, snapshot, renderer] {
    const RendererSyncResult result = sync_renderer(*renderer, snapshot);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result] {
          if (self) self->finish_sync(result);
        },
        Qt::QueuedConnection);
  });
}

void VideoEditorPlayback::finish_sync(const RendererSyncResult& result) {
  renderer_sync_in_flight_ = false;
  video_size_ = QSize(static_cast<int>(result.output.width), static_cast<int>(result.output.height));
  if (renderer_sync_again_) {
    renderer_sync_again_ = false;
    sync_preview_renderer();
    return;
  }
  frames_held_for_sync_ = false;
  request_frame();
  listener_.redraw();
}

void VideoEditorPlayback::seek(double time) {
  const double clamped = std::clamp(std::isnan(time) ? 0.0 : time, 0.0, std::max(document_.edited_duration(), 0.0));
  if (clamped != playhead_ || std::isnan(playhead_) || hover_time_) {
    if (scrubbing_) {
      cancel_camera_request();
    } else {
      cancel_frame_request();
    }
  }
  playhead_ = clamped;
  hover_time_.reset();
  listener_.keep_playhead_visible();
  request_frame();
  if (playing_) {
    resync_audio();
    restart_play_clock();
  } else {
    scrub_audio_after_seek();
  }
  listener_.redraw();
}

void VideoEditorPlayback::seek_by(double seconds) { seek(playhead_ + seconds); }

void VideoEditorPlayback::set_hover_time(std::optional<double> time) {
  if (time) {
    if (playing_ || scrubbing_ || is_dragging()) return;
    time = std::clamp(*time, 0.0, std::max(document_.edited_duration(), 0.0));
  }
  if (time == hover_time_) return;
  if (time) {
    cancel_camera_request();
  } else {
    cancel_frame_request();
  }
  hover_time_ = time;
  request_frame();
  listener_.redraw();
}

void VideoEditorPlayback::refresh_preview_frame() {
  if (playing_ || ruler_seek_ || is_dragging()) return;
  request_frame();
}

void VideoEditorPlayback::on_preview_resized(QSize device_pixels) {
  viewport_ = device_pixels;
  QPointer<VideoEditorPlayback> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->refresh_preview_frame();
      },
      Qt::QueuedConnection);
}

void VideoEditorPlayback::on_activation_changed(bool active) {
  window_active_ = active;
  release_idle_decoders();
}

void VideoEditorPlayback::on_visibility_changed(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (suspended) {
    const bool had_pending = pending_frame_time_.has_value();
    pending_frame_time_.reset();
    if (had_pending || frame_in_flight_) {
      cancel_frame_request();
      frame_request_deferred_ = true;
    }
    release_idle_decoders();
    if (play_tick_waits_for_end()) schedule_play_tick();
    return;
  }
  const bool deferred = std::exchange(frame_request_deferred_, false);
  if (playing_) {
    (void)playback_tick();
    schedule_play_tick();
  } else if (deferred) {
    listener_.keep_playhead_visible();
    request_frame();
    listener_.redraw();
  }
}

}  // namespace marvokel::video_editor
