// Playback: the play/pause toggle, the play clock and its tick, and keeping
// the preview audio with the playhead.
#include <cmath>
#include <limits>

#include <QTimer>

#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "app/windows/video_editor/preview/VideoEditorPlayback.h"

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

VideoEditorPlayback::VideoEditorPlayback(VideoEditorDocument& document, Listener& listener)
    : document_(document), listener_(listener) {}

VideoEditorPlayback::~VideoEditorPlayback() = default;

void VideoEditorPlayback::start() {
  preview_load_state_ = 1;
  reload_preview();
  refresh_after_edit();
}

void VideoEditorPlayback::set_window_state(bool suspended, bool active) {
  suspended_ = suspended;
  window_active_ = active;
}

void VideoEditorPlayback::toggle_playback() {
  cancel_frame_request();
  if (play_clock_ && !suspended_) {
    playhead_ = std::min(play_clock_->first + seconds_since(play_clock_->second), document_.edited_duration());
  }
  playing_ = !playing_;
  if (!playing_) {
    stop_playback_clock();
    request_frame();
  } else {
    double start = playhead_;
    if (start >= document_.edited_duration()) start = 0;
    playhead_ = start;
    resync_audio();
    restart_play_clock();
  }
  listener_.redraw();
}

void VideoEditorPlayback::stop_playback_clock() {
  play_clock_.reset();
  if (play_tick_) play_tick_->stop();
  pause_preview_audio();
}

bool VideoEditorPlayback::playback_tick() {
  if (!play_clock_) return false;
  const double position = play_clock_->first + seconds_since(play_clock_->second);
  const double duration = document_.edited_duration();
  playhead_ = std::min(position, duration);
  if (duration <= position) {
    playing_ = false;
    stop_playback_clock();
    cancel_frame_request();
    request_frame();
    listener_.redraw();
    return false;
  }
  resync_audio();
  if (suspended_) return true;
  listener_.keep_playhead_visible();
  request_frame();
  listener_.redraw();
  return playing_;
}

void VideoEditorPlayback::restart_play_clock() {
  play_clock_ = std::make_pair(playhead_, Clock::now());
  schedule_play_tick();
}

bool VideoEditorPlayback::play_tick_waits_for_end() const {
  return playing_ && suspended_ && !preview_audio_has_sources();
}

void VideoEditorPlayback::schedule_play_tick() {
  if (!play_tick_) {
    play_tick_ = new QTimer(this);
    play_tick_->setSingleShot(true);
    play_tick_->setTimerType(Qt::PreciseTimer);
    QObject::connect(play_tick_, &QTimer::timeout, this, [this] {
      if (playback_tick()) schedule_play_tick();
    });
  }
  play_tick_->stop();
  if (!play_clock_) return;
  const double elapsed = seconds_since(play_clock_->second);
  double wait = 0;
  if (play_tick_waits_for_end()) {
    wait = std::max(document_.edited_duration() - (play_clock_->first + elapsed), 0.0);
  } else {
    const double interval = frame_interval(frame_rate_);
    wait = interval - std::fmod(elapsed, interval);
  }
  // Too large to represent as a timer interval: tick at the next frame instead.
  if (!std::isfinite(wait) || wait * 1000 > std::numeric_limits<int>::max()) wait = frame_interval(frame_rate_);
  play_tick_->start(static_cast<int>(std::ceil(wait * 1000)));
}

void VideoEditorPlayback::begin_scrub() {
  const bool was_scrubbing = std::exchange(scrubbing_, true);
  if (!was_scrubbing) cancel_frame_request();
}

void VideoEditorPlayback::begin_ruler_seek() {
  if (!std::exchange(ruler_seek_, true)) cancel_frame_request();
}

void VideoEditorPlayback::end_scrub() {
  if (std::exchange(ruler_seek_, false) || std::exchange(scrubbing_, false)) {
    cancel_frame_request();
    request_frame();
  }
}

}  // namespace marvokel::video_editor
