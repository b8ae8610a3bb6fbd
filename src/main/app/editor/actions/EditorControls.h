#pragma once

namespace marvokel::editor {
class EditorWindow;
}
namespace marvokel::state {
struct AppContext;
}

namespace marvokel::actions {

// Gives an editor window its controls: the key context "Editor" with the
// listeners of its actions, and the title bar, rebuilt from the state on
// every render and sending its clicks back to the window.
void attach_editor_controls(editor::EditorWindow& window, state::AppContext& context);

}  // namespace marvokel::actions
