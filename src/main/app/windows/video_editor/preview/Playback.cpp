// Playback: the play/pause toggle, the play clock and its tick, and keeping
// the preview audio with the playhead.
#include <cmath>

#include <QPointer>
#include <QTimer>

#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point instant) {
  return std::chrono::duration<double>(Clock::now() - instant).count();
}

// 1 / min(fps, 240) for a usable rate, else 1/60 s.
double frame_interval(double fps) {
  if (std::isfinite(fps) && fps > 0) return 1.0 / std::min(fps, 240.0);
  return 1.0 / 60.0;
}

}  // namespace

void VideoEditorWindow::toggle_playback() {
  ViewState& v = view();
  cancel_frame_request();
  if (v.play_clock && !suspended_) {
    playhead_ = std::min(v.play_clock->first + seconds_since(v.play_clock->second), document_->edited_duration());
  }
  playing_ = !playing_;
  if (!playing_) {
    stop_playback_clock();
    request_frame();
  } else {
    double start = v.pending_scrub.value_or(playhead_);
    v.pending_scrub.reset();
    if (start >= document_->edited_duration()) start = 0;
    playhead_ = start;
    ++v.playback_generation;
    resync_audio();
    restart_play_clock();
  }
  notify();
}

void VideoEditorWindow::stop_playback_clock() {
  ViewState& v = view();
  v.play_clock.reset();
  if (v.play_tick) v.play_tick->stop();
  pause_preview_audio();
}

bool VideoEditorWindow::playback_tick() {
  ViewState& v = view();
  if (!v.play_clock) return false;
  const double position = v.play_clock->first + seconds_since(v.play_clock->second);
  const double duration = document_->edited_duration();
  playhead_ = std::min(position, duration);
  if (duration <= position) {
    playing_ = false;
    stop_playback_clock();
    cancel_frame_request();
    request_frame();
    notify();
    return false;
  }
  resync_audio();
  if (suspended_) return true;
  keep_playhead_visible();
  request_frame();
  notify();
  return playing_;
}

void VideoEditorWindow::restart_play_clock() {
  view().play_clock = std::make_pair(playhead_, Clock::now());
  schedule_play_tick();
}

bool VideoEditorWindow::play_tick_waits_for_end() const {
  return playing_ && suspended_ && !preview_audio_has_sources();
}

void VideoEditorWindow::schedule_play_tick() {
  ViewState& v = view();
  if (!v.play_tick) {
    v.play_tick = new QTimer(this);
    v.play_tick->setSingleShot(true);
    v.play_tick->setTimerType(Qt::PreciseTimer);
    QObject::connect(v.play_tick, &QTimer::timeout, this, [this] {
      if (playback_tick()) schedule_play_tick();
    });
  }
  v.play_tick->stop();
  if (!v.play_clock) return;
  const double elapsed = seconds_since(v.play_clock->second);
  double wait = 0;
  if (play_tick_waits_for_end()) {
    wait = std::max(document_->edited_duration() - (v.play_clock->first + elapsed), 0.0);
  } else {
    const double interval = frame_interval(frame_rate_);
    wait = interval - std::fmod(elapsed, interval);
  }
  // Too large to represent as a timer interval: tick at the next frame instead.
  if (!std::isfinite(wait) || wait * 1000 > std::numeric_limits<int>::max()) wait = frame_interval(frame_rate_);
  v.play_tick->start(static_cast<int>(std::ceil(wait * 1000)));
}

void VideoEditorWindow::begin_scrub() {
  const bool was_scrubbing = std::exchange(scrubbing_, true);
  if (!was_scrubbing) cancel_frame_request();
}

}  // namespace marvokel::video_editor
