// The window's theme context for views built before the app context exists,
// and title-bar entries whose commands are not part of this build: each says
// so in the log instead of doing nothing.
#include <fmt/format.h>

#include "app/state/AppContext.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

void VideoEditorWindow::log_unavailable(std::string_view what) {
  fmt::print(stderr, "[video-editor] {} is not available in this build\n", what);
}

state::AppContext& VideoEditorWindow::panel_context() {
  if (context_) return *context_;
  ViewState& v = view();
  if (!v.fallback_context) {
    v.fallback_context = std::make_shared<state::AppContext>();
    v.fallback_context->theme.init_provider();
  }
  return *v.fallback_context;
}

void VideoEditorWindow::request_reset() { log_unavailable("reset to defaults"); }

bool VideoEditorWindow::data_editor_open() const { return false; }

}  // namespace marvokel::video_editor
