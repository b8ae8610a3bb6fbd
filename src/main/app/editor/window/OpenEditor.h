#pragma once

#include <filesystem>
#include <optional>

#include "app/editor/window/PersistedEditorState.h"

namespace marvokel::state {
struct AppContext;
}

// Every way into the screenshot editor for an image file: the file is
// decoded and its stored document read on the background pool, then the
// window opens on the UI thread.
namespace marvokel::editor {

// `stored` replaces the document of the path's history entry (a pin's
// return carries the one it was made from).
void open_image_path(state::AppContext& context, const std::filesystem::path& path,
                     std::optional<PersistedEditorState> stored = std::nullopt);

}  // namespace marvokel::editor
