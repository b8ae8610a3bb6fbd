#pragma once

#include "app/editor/title_bar/TitleBar.h"

namespace marvokel::editor {
class EditorWindow;
}

// The output commands of the editor (copy, save, upload, print, pin, delete
// of the screenshot): each prepares its task and sets the task's busy flag;
// while the flag is set the same command does nothing.
namespace marvokel::window {

// The save action: asks for a file, then saves.
void save_dialog(editor::EditorWindow& window);
// The title bar's action callback; the window re-renders after it.
void title_bar_action(editor::EditorWindow& window, editor::TitleBarAction action);

}  // namespace marvokel::window
