// Title-bar and sidebar entries whose commands are not part of this build:
// each says so in the log (or in the sidebar) instead of doing nothing.
#include <QLabel>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/TabStrip.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

void VideoEditorWindow::log_unavailable(std::string_view what) {
  fmt::print(stderr, "[video-editor] {} is not available in this build\n", what);
}

void VideoEditorWindow::request_reset() { log_unavailable("reset to defaults"); }

bool VideoEditorWindow::data_editor_open() const { return false; }

}  // namespace marvokel::video_editor
