// Stand-ins for the editor view until the preview and the window layout
// land: the window shows the project's name, and there is no preview
// renderer, so renderer syncs, frame requests and the play tick have nothing
// to do.
#include <QLabel>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::video_editor {

void VideoEditorWindow::render() {
  auto* label = findChild<QLabel*>(QStringLiteral("video-editor-placeholder"));
  if (!label) {
    fmt::print(stderr, "[video-editor] the editor view is not available in this build\n");
    auto* layout = new QVBoxLayout(this);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("video-editor-placeholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  label->setText(windowTitle());
}

void VideoEditorWindow::sync_preview_renderer() {}
void VideoEditorWindow::request_frame() {}
void VideoEditorWindow::cancel_frame_request() {}
void VideoEditorWindow::schedule_play_tick() {}

void VideoEditorWindow::reload_preview() {
  preview_load_state_ = 3;
  fmt::print(stderr, "[video-editor] the preview is not available in this build\n");
}

void VideoEditorWindow::on_visibility_changed(bool suspended) { suspended_ = suspended; }
void VideoEditorWindow::on_activation_changed(bool active) { window_active_ = active; }

}  // namespace marvokel::video_editor
