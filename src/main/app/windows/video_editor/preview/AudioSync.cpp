// The preview sound: its preparation in the background and installation,
// the recording's own sound once the movie is probed, and keeping it with
// the playhead (resync while playing, short snippets while seeking with
// scrub audio on).
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "app/util/JobPool.h"
#include "app/video/preview_audio/PreviewAudio.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "app/windows/video_editor/model/AudioTrackList.h"
#include "app/windows/video_editor/preview/VideoEditorPlayback.h"

namespace marvokel::video_editor {

void VideoEditorPlayback::resync_audio() {
  const double p = playhead_ - model::VideoEditorState::first_frame_duration(document_.state());
  if (p < 0 || !playing_ || !preview_audio_.has_sinks()) {
    preview_audio_.pause_all();
    return;
  }
  preview_audio_.resync(p, true);
}

void VideoEditorPlayback::pause_preview_audio() { preview_audio_.pause_all(); }

bool VideoEditorPlayback::preview_audio_has_sources() const { return preview_audio_.has_sinks(); }

void VideoEditorPlayback::scrub_audio_after_seek() {
  const double p = playhead_ - model::VideoEditorState::first_frame_duration(document_.state());
  if (!document_.state().ui.scrub_audio_enabled || p < 0) {
    preview_audio_.stop_scrub();
    return;
  }
  preview_audio_.scrub_to(p);
  const std::uint64_t generation = ++scrub_generation_;
  QPointer<VideoEditorPlayback> self(this);
  QTimer::singleShot(kScrubSnippet, this, [self, generation] {
    if (!self || self->scrub_generation_ != generation) return;
    self->preview_audio_.stop_scrub();
  });
}

void VideoEditorPlayback::set_scrub_audio(bool enabled) {
  document_.change_outside_history([enabled](model::VideoEditorState& s) { s.ui.scrub_audio_enabled = enabled; },
                                   false);
  if (!enabled) {
    ++scrub_generation_;
    stop_scrub_audio();
  }
  document_.bump_revision();
  listener_.redraw();
}

void VideoEditorPlayback::stop_scrub_audio() { preview_audio_.stop_scrub(); }

void VideoEditorPlayback::on_recording_audio_known(bool has_audio) {
  has_audio_ = has_audio ? 1 : 0;
  if (!document_.recording_path() || !has_audio) return;
  if (auto embedded = project::embedded_audio_source(*document_.recording_path()))
    preview_audio::invalidate_track(preview_audio_, *embedded);
  bool added = false;
  // Over an unreadable state.json only the user's own edits write: the
  // track reaches the file with the first of them.
  document_.change_outside_history(
      [&](model::VideoEditorState& s) { added = add_recording_audio_tracks(s, document_.recording_path(), true); },
      false);
  if (added) {
    if (!document_.state_file_damaged()) document_.bump_revision();
    listener_.redraw();
  }
  refresh_after_edit();
}

bool VideoEditorPlayback::audio_track_enabled(std::string_view source) const {
  return source != "system" || movie_has_sound();
}

std::optional<decoder::SoundFormat> VideoEditorPlayback::source_sound(const std::filesystem::path& file) const {
  for (const auto& [path, sound] : source_sounds_)
    if (path == file) return sound;
  return std::nullopt;
}

double VideoEditorPlayback::audio_position() const {
  return playhead_ - model::VideoEditorState::first_frame_duration(document_.state());
}

void VideoEditorPlayback::refresh_after_edit() {
  if (!document_.recording_path()) return;
  const std::uint64_t generation = ++preview_audio_generation_;
  preview_audio_.apply_volumes(document_.state());
  if (preview_audio_.prepared && preview_audio_.key == preview_audio::key_for_state(document_.state())) return;

  auto request = preview_audio_request(document_.state(), *document_.recording_path(), generation, preview_audio_.cache);
  QPointer<VideoEditorPlayback> self(this);
  util::job_pool()->start([self, request = std::move(request)]() mutable {
    auto result = std::make_shared<PreviewAudioResult>(prepare_preview_audio(std::move(request)));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result] {
          if (self) self->apply_preview_audio(std::move(*result));
        },
        Qt::QueuedConnection);
  });
}

void VideoEditorPlayback::apply_preview_audio(PreviewAudioResult result) {
  if (result.generation != preview_audio_generation_) return;
  const auto tick_needed = [this] { return playing_ && suspended_ && !preview_audio_.has_sinks(); };
  const bool needed_before = tick_needed();
  install_preview_audio(preview_audio_, std::move(result.preparation), document_.state(), audio_position(),
                        open_audio_output_, no_audio_device_reported_);
  if (tick_needed() != needed_before) {
    preview_audio_.resync(audio_position(), playing_);
    schedule_play_tick();
  }
}

}  // namespace marvokel::video_editor
