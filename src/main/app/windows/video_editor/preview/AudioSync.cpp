// Keeping the preview audio with the playhead: resync while playing, short
// snippets while seeking with scrub audio on.
#include <QPointer>
#include <QTimer>

#include "app/video/preview_audio/PreviewAudio.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

void VideoEditorWindow::resync_audio() {
  const double p = playhead_ - model::VideoEditorState::first_frame_duration(document_->state());
  if (p < 0 || !playing_ || !preview_audio_.has_sinks()) {
    preview_audio_.pause_all();
    return;
  }
  preview_audio_.resync(p, true);
}

void VideoEditorWindow::pause_preview_audio() { preview_audio_.pause_all(); }

bool VideoEditorWindow::preview_audio_has_sources() const { return preview_audio_.has_sinks(); }

void VideoEditorWindow::scrub_audio_after_seek() {
  const double p = playhead_ - model::VideoEditorState::first_frame_duration(document_->state());
  if (!document_->state().ui.scrub_audio_enabled || p < 0) {
    preview_audio_.stop_scrub();
    return;
  }
  preview_audio_.scrub_to(p);
  const std::uint64_t generation = ++scrub_generation_;
  QPointer<VideoEditorWindow> self(this);
  QTimer::singleShot(view().scrub_snippet, this, [self, generation] {
    if (!self || self->scrub_generation_ != generation) return;
    self->preview_audio_.stop_scrub();
  });
}

void VideoEditorWindow::set_scrub_audio(bool enabled) {
  document_->change_outside_history([enabled](model::VideoEditorState& s) { s.ui.scrub_audio_enabled = enabled; },
                                    false);
  if (!enabled) {
    ++scrub_generation_;
    stop_scrub_audio();
  }
  document_->bump_revision();
  notify();
}

}  // namespace marvokel::video_editor
