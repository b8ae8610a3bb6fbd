// The window's theme context for views built before the app context exists.
#include "app/state/AppContext.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

state::AppContext& VideoEditorWindow::panel_context() {
  if (context_) return *context_;
  ViewState& v = view();
  if (!v.fallback_context) {
    v.fallback_context = std::make_shared<state::AppContext>();
    v.fallback_context->theme.init_provider();
  }
  return *v.fallback_context;
}

}  // namespace marvokel::video_editor
