// Keeping the preview audio with the playhead: resync while playing, short
// snippets while seeking with scrub audio on.
#include <QPointer>
#include <QTimer>

#include "app/video/preview_audio/PreviewAudio.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

// The window gets its player with the editor's preview audio; until then
// there is no engine and the preview is silent.
preview_audio::PreviewAudio* VideoEditorWindow::preview_audio_player() const { return nullptr; }

void VideoEditorWindow::resync_audio() {
  preview_audio::PreviewAudio* player = preview_audio_player();
  if (!player) return;
  const double p = playhead_ - first_frame_duration(state_);
  if (p < 0 || !playing_ || !player->has_sinks()) {
    player->pause_all();
    return;
  }
  player->resync(p, true);
}

void VideoEditorWindow::pause_preview_audio() {
  if (preview_audio::PreviewAudio* player = preview_audio_player()) player->pause_all();
}

bool VideoEditorWindow::preview_audio_has_sources() const {
  const preview_audio::PreviewAudio* player = preview_audio_player();
  return player && player->has_sinks();
}

void VideoEditorWindow::scrub_audio_after_seek() {
  preview_audio::PreviewAudio* player = preview_audio_player();
  const double p = playhead_ - first_frame_duration(state_);
  if (!state_.ui.scrub_audio_enabled || p < 0) {
    if (player) player->stop_scrub();
    return;
  }
  if (player) player->scrub_to(p);
  const std::uint64_t generation = ++scrub_generation_;
  QPointer<VideoEditorWindow> self(this);
  QTimer::singleShot(view().scrub_snippet, this, [self, generation] {
    if (!self || self->scrub_generation_ != generation) return;
    if (preview_audio::PreviewAudio* player = self->preview_audio_player()) player->stop_scrub();
  });
}

}  // namespace marvokel::video_editor
