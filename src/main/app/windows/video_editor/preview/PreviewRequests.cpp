// The window side of the preview: loading the renderer, frame requests with
// cancellation and latest-time coalescing, seeking and hover, decoder parking.
#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QPointer>

#include <fmt/format.h>

#include "app/util/JobPool.h"
#include "app/video/reconcile/Reconcile.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/preview/PreviewPipeline.h"
#include "app/windows/video_editor/preview/PreviewQuality.h"
#include "app/windows/video_editor/view/TimelineViewMath.h"
#include "app/windows/video_editor/view/ViewState.h"
#include "common/log/Log.h"

namespace marvokel::video_editor {

// What the preview jobs hand back, applied on the UI thread.
struct VideoEditorWindow::PreviewJobs {
  static void finish_load(VideoEditorWindow& window, const std::filesystem::path& recording,
                          std::expected<OpenedPreview, std::string> opened);
  static void finish_frame(VideoEditorWindow& window, FrameJobResult result);
  static void finish_sync(VideoEditorWindow& window, const RendererSyncResult& result);
  // Brings the state in line with the loaded recording (duration, clips,
  // camera segments).
  static void reconcile_after_load(VideoEditorWindow& window, const std::filesystem::path& recording,
                                   double duration);
};

VideoEditorWindow::ViewState& VideoEditorWindow::view() {
  if (!view_) {
    view_ = std::make_shared<ViewState>();
    view_->key_filter = install_key_filter();
  }
  return *view_;
}

const QImage& VideoEditorWindow::current_frame() { return view().current_frame; }

std::optional<double> VideoEditorWindow::hover_time() { return view().hover_time; }

VideoEditorWindow::FrameRequestStats VideoEditorWindow::frame_request_stats() {
  const ViewState& v = view();
  return {v.frame_jobs_started, v.last_job_time, v.frame_in_flight, v.pending_frame_time};
}

bool VideoEditorWindow::is_dragging() const { return document_->gesture_snapshot().has_value(); }

void VideoEditorWindow::cancel_frame_request() {
  ViewState& v = view();
  ++v.frame_generation;
  if (v.frame_task) v.frame_task->cancel();
  v.frame_task.reset();
}

void VideoEditorWindow::cancel_camera_request() {
  ViewState& v = view();
  if (v.camera_task) v.camera_task->cancel();
  v.camera_task.reset();
}

void VideoEditorWindow::reload_preview() {
  if (!document_->recording_path()) return;
  const model::VideoEditorState snapshot = document_->state();
  const std::filesystem::path recording = *document_->recording_path();
  cancel_frame_request();
  preview_load_state_ = 1;
  notify();
  QPointer<VideoEditorWindow> self(this);
  util::job_pool()->start([self, snapshot, recording] {
    auto opened = open_preview(snapshot, recording);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, recording, opened = std::move(opened)]() mutable {
          if (self) PreviewJobs::finish_load(*self, recording, std::move(opened));
        },
        Qt::QueuedConnection);
  });
}

void VideoEditorWindow::release_preview_renderer() {
  cancel_frame_request();
  cancel_camera_request();
  view().renderer.reset();
}

void VideoEditorWindow::reset_preview() {
  release_preview_renderer();
  reload_preview();
}

void VideoEditorWindow::PreviewJobs::finish_load(VideoEditorWindow& w, const std::filesystem::path& recording,
                                                std::expected<OpenedPreview, std::string> opened) {
  if (w.document_->recording_path() != recording) return;  // renamed meanwhile: a stale load
  ViewState& v = w.view();
  if (!opened) {
    log::error("video-editor", "preview load failed: {}", opened.error());
    w.has_audio_ = 2;
    w.preview_load_state_ = 3;
    w.notify();
    return;
  }
  w.frame_rate_ = usable_frame_rate(opened->frame_rate);
  w.has_audio_ = static_cast<std::uint8_t>(opened->has_sound);
  w.source_sounds_ = std::move(opened->sounds);
  w.video_size_ = QSize(static_cast<int>(opened->output.width), static_cast<int>(opened->output.height));
  v.output_size = w.video_size_;
  v.preview_quality = kFullPreviewQuality;
  v.fast_frame_count = 0;
  v.renderer = std::move(opened->renderer);
  reconcile_after_load(w, recording, opened->duration);
  w.preview_load_state_ = 2;
  if (opened->has_sound != HasSound::Unknown) w.on_recording_audio_known(opened->has_sound == HasSound::Yes);
  w.request_frame();
  w.notify();
}

void VideoEditorWindow::PreviewJobs::reconcile_after_load(VideoEditorWindow& w, const std::filesystem::path& recording,
                                                         double duration) {
  VideoEditorDocument& document = w.document();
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
  if (changes->source_duration || changes->clips) w.document().clamp_tracks_to_duration(w.document().edited_duration());
  const bool resync = changes->source_duration || changes->clips || changes->camera;
  if (resync) {
    // The renderer was built from the state before the reconcile.
    w.sync_preview_renderer();
    w.refresh_after_edit();
  }
}

void VideoEditorWindow::request_frame() {
  ViewState& v = view();
  if (suspended_) {
    v.frame_request_deferred = true;
    release_idle_decoders();
    return;
  }
  if (!v.renderer) return;
  const double t = v.hover_time.value_or(playhead_);
  const bool interactive = playing_ || scrubbing_ || is_dragging();
  const std::optional<QSize> target = frame_target_size(v.viewport, interactive, v.preview_quality);
  const bool camera_covers =
      playing_ && model::VideoEditorState::camera_segment_at(document_->state(), t, model::VideoEditorState::first_frame_duration(document_->state()));

  if (v.frame_in_flight || v.frames_held_for_sync) {
    v.pending_frame_time = t;
    if (playing_ && !camera_covers) cancel_camera_request();
    return;
  }

  auto [frame_sender, frame_receiver] = thread::make_cancel_channel();
  v.frame_task = std::move(frame_sender);
  std::optional<thread::CancelReceiver> camera_receiver;
  v.camera_task.reset();
  bool with_camera = !playing_ || scrubbing_;
  if (!with_camera && camera_covers) {
    // Tried without waiting: a held lock counts as a camera being there.
    if (v.renderer->lock.try_lock()) {
      with_camera = v.renderer->pipeline.camera.has_value();
      v.renderer->lock.unlock();
    } else {
      with_camera = true;
    }
  }
  if (with_camera) {
    auto [camera_sender, receiver] = thread::make_cancel_channel();
    v.camera_task = std::move(camera_sender);
    camera_receiver = std::move(receiver);
  }
  v.frame_in_flight = true;
  v.pending_frame_time.reset();
  ++v.frame_jobs_started;
  v.last_job_time = t;

  FrameJobRequest request;
  request.renderer = v.renderer;
  request.time = t;
  request.target = target;
  request.cancel = std::move(frame_receiver);
  request.camera_cancel = std::move(camera_receiver);
  request.generation = v.frame_generation;
  request.interactive = interactive;
  request.first_frame = !interactive && v.current_frame.isNull();
  request.at_end = !interactive && t > 0 && !v.hover_time && t >= document_->edited_duration();

  QPointer<VideoEditorWindow> self(this);
  util::job_pool()->start([self, request = std::move(request)] {
    FrameJobResult result = run_frame_job(request);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result = std::move(result)]() mutable {
          if (self) PreviewJobs::finish_frame(*self, std::move(result));
        },
        Qt::QueuedConnection);
  });
}

void VideoEditorWindow::PreviewJobs::finish_frame(VideoEditorWindow& w, FrameJobResult result) {
  ViewState& v = w.view();
  v.frame_in_flight = false;
  v.frame_task.reset();
  v.camera_task.reset();
  if (result.generation == v.frame_generation) {
    bool show = !result.image.isNull();
    if (result.interactive) {
      if (result.image.isNull()) {
        v.fast_frame_count = 0;
      } else {
        const QualityStep step =
            adapt_preview_quality({v.preview_quality, v.fast_frame_count}, result.render_seconds(), w.frame_rate_);
        v.preview_quality = step.quality;
        v.fast_frame_count = step.fast_frames;
      }
    }
    if (show) {
      v.current_frame = std::move(result.image);
      w.notify();
    }
  }
  if (v.pending_frame_time) {
    v.pending_frame_time.reset();
    w.request_frame();
  }
  w.release_idle_decoders();
}

void VideoEditorWindow::release_idle_decoders() {
  ViewState& v = view();
  if (v.frame_in_flight || !v.renderer) return;
  if (!v.renderer->lock.try_lock()) return;
  PreviewPipeline& pipeline = v.renderer->pipeline;
  if (suspended_) {
    pipeline.last_screen.reset();
    pipeline.last_camera.reset();
    pipeline.screen.release_stream();
    if (pipeline.camera) pipeline.camera->release_stream();
  } else if (!window_active_ && !playing_ && !scrubbing_ && !is_dragging()) {
    pipeline.screen.release_stream();
    if (pipeline.camera) pipeline.camera->release_stream();
  }
  v.renderer->lock.unlock();
}

void VideoEditorWindow::sync_preview_renderer() {
  ViewState& v = view();
  // An edit that shortens the video brings the playhead back to its new end.
  playhead_ = std::min(playhead_, std::max(document_->edited_duration(), 0.0));
  if (v.play_clock && play_tick_waits_for_end()) schedule_play_tick();
  if (!v.renderer) return;
  if (!is_dragging()) {
    cancel_frame_request();
    v.frames_held_for_sync = true;
  }
  if (v.renderer_sync_in_flight) {
    v.renderer_sync_again = true;
    return;
  }
  v.renderer_sync_in_flight = true;
  const model::VideoEditorState snapshot = document_->state();
  std::shared_ptr<PreviewRenderer> renderer = v.renderer;
  QPointer<VideoEditorWindow> self(this);
  util::job_pool()->start([self, snapshot, renderer] {
    const RendererSyncResult result = sync_renderer(*renderer, snapshot);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result] {
          if (self) PreviewJobs::finish_sync(*self, result);
        },
        Qt::QueuedConnection);
  });
}

void VideoEditorWindow::PreviewJobs::finish_sync(VideoEditorWindow& w, const RendererSyncResult& result) {
  ViewState& v = w.view();
  v.renderer_sync_in_flight = false;
  w.video_size_ = QSize(static_cast<int>(result.output.width), static_cast<int>(result.output.height));
  v.output_size = w.video_size_;
  if (v.renderer_sync_again) {
    v.renderer_sync_again = false;
    w.sync_preview_renderer();
    return;
  }
  v.frames_held_for_sync = false;
  w.request_frame();
  w.notify();
}

void VideoEditorWindow::seek(double time) {
  ViewState& v = view();
  const double clamped = std::clamp(std::isnan(time) ? 0.0 : time, 0.0, std::max(document_->edited_duration(), 0.0));
  if (clamped != playhead_ || std::isnan(playhead_) || v.hover_time) {
    if (scrubbing_) {
      cancel_camera_request();
    } else {
      cancel_frame_request();
    }
  }
  playhead_ = clamped;
  v.hover_time.reset();
  v.pending_scrub.reset();
  keep_playhead_visible();
  request_frame();
  if (playing_) {
    resync_audio();
    restart_play_clock();
  } else {
    scrub_audio_after_seek();
  }
  notify();
}

void VideoEditorWindow::seek_by(double seconds) { seek(playhead_ + seconds); }

void VideoEditorWindow::set_hover_time(std::optional<double> time) {
  ViewState& v = view();
  if (time) {
    if (playing_ || scrubbing_ || is_dragging()) return;
    time = std::clamp(*time, 0.0, std::max(document_->edited_duration(), 0.0));
  }
  if (time == v.hover_time) return;
  if (time) {
    cancel_camera_request();
  } else {
    cancel_frame_request();
  }
  v.hover_time = time;
  request_frame();
  notify();
}

void VideoEditorWindow::keep_playhead_visible() {
  ViewState& v = view();
  const double width = timeline_viewport_width();
  const double content = std::max(v.content_duration, document_->edited_duration()) * pixels_per_second_;
  if (auto offset = playhead_scroll_offset(playhead_, pixels_per_second_, v.scroll_offset, width, content)) {
    v.scroll_offset = *offset;
  }
}

void VideoEditorWindow::refresh_preview_frame() {
  if (playing_ || view().ruler_seek || is_dragging()) return;
  request_frame();
}

void VideoEditorWindow::on_preview_resized(QSize device_pixels) {
  view().viewport = device_pixels;
  QPointer<VideoEditorWindow> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->refresh_preview_frame();
      },
      Qt::QueuedConnection);
}

void VideoEditorWindow::on_activation_changed(bool active) {
  window_active_ = active;
  release_idle_decoders();
}

void VideoEditorWindow::on_visibility_changed(bool suspended) {
  ViewState& v = view();
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (suspended) {
    const bool had_pending = v.pending_frame_time.has_value();
    v.pending_frame_time.reset();
    if (had_pending || v.frame_in_flight) {
      cancel_frame_request();
      v.frame_request_deferred = true;
    }
    release_idle_decoders();
    if (play_tick_waits_for_end()) schedule_play_tick();
    return;
  }
  const bool deferred = std::exchange(v.frame_request_deferred, false);
  if (playing_) {
    (void)playback_tick();
    schedule_play_tick();
  } else if (deferred) {
    keep_playhead_visible();
    request_frame();
    notify();
  }
}

}  // namespace marvokel::video_editor
