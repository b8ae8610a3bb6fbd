#include "app/editor/canvas/BackdropPredicates.h"

#include "app/editor/export/CompositionGeometry.h"

namespace marvokel::window {

bool is_frame_theme(const project::WallpaperSettings& s) { return names_frame_theme(s.window_frame.style); }

}  // namespace marvokel::window

namespace marvokel::editor {

bool has_backdrop(const project::WallpaperSettings& s, bool skip_inset) { return window::has_backdrop(s, skip_inset); }

bool has_backdrop_or(const project::WallpaperSettings& s, bool force) { return window::has_backdrop_or(s, force); }

bool needs_frame_layer(const project::WallpaperSettings& s, std::size_t layer_count) {
  return window::needs_frame_layer(s, layer_count);
}

}  // namespace marvokel::editor
