#pragma once

#include "app/editor/title_bar/TitleBar.h"

namespace marvokel::editor {
class EditorWindow;
}

namespace marvokel::window {

// The title bar's action callback; the window re-renders after it.
void title_bar_action(editor::EditorWindow& window, editor::TitleBarAction action);

}  // namespace marvokel::window
