#pragma once

#include <cstddef>

#include "app/video/project/WallpaperSettings.h"
#include "app/editor/export/CompositionGeometry.h"

// When the stage draws a backdrop around the screenshot, and when that
// backdrop needs a frame layer of its own. The canvas, the preview raster,
// the stage composition and the export all decide with these, so every view
// agrees. Settings are the scaled ones; a value counts only above 0.
namespace marvokel::editor {

bool has_backdrop(const project::WallpaperSettings& settings, bool skip_inset);
// force || has_backdrop(settings, force); callers pass force = layers attached.
bool has_backdrop_or(const project::WallpaperSettings& settings, bool force);
bool needs_frame_layer(const project::WallpaperSettings& settings, std::size_t layer_count);

}  // namespace marvokel::editor

namespace marvokel::window {

// The frame style names one of the four window-frame themes.
bool is_frame_theme(const project::WallpaperSettings& settings);

}  // namespace marvokel::window
