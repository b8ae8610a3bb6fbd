#pragma once

#include <QPointer>

#include "app/editor/export/ExportSnapshot.h"

namespace marvokel::editor {
class EditorWindow;
}
namespace marvokel::state {
struct AppContext;
}

// Pinning the screenshot on screen in place of the editor.
namespace marvokel::window {

// The pin button: ends text editing; nothing while a pin is being made;
// otherwise marks it, takes the snapshot and starts pin_task.
void pin_screenshot(editor::EditorWindow& window);

// Composes the image in the background, then opens a pin window keeping the
// editor's document for the way back, and closes the editor; "Pin failed"
// when the pin does not open. Nothing happens when the editor closed
// meanwhile.
void pin_task(editor::ExportSnapshot snapshot, QPointer<editor::EditorWindow> window, state::AppContext& context);

}  // namespace marvokel::window
