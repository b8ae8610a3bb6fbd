#pragma once

#include "app/editor/wallpaper_sheet/SheetInputs.h"
#include "app/editor/wallpaper_sheet/SheetMessages.h"

namespace marvokel::config {
struct WallpaperConfig;
}
namespace marvokel::editor {
class EditorWindow;
struct EditorState;
}

namespace marvokel::wallpaper_sheet {

// The sheet's inputs from the editor's state and the saved wallpaper settings.
WallpaperSheetInputs sheet_inputs(const editor::EditorState& state, const config::WallpaperConfig& saved);

// The editor's render step for the sheet: while the wallpaper tool is on, or
// the sheet is closing, the sheet in the window's sheet area is made (once)
// and drawn from the state; otherwise it is taken away. Its messages go to
// `send`. UI thread.
void render_wallpaper_sheet(editor::EditorWindow& window, const SendMessage& send);

}  // namespace marvokel::wallpaper_sheet
