#pragma once

#include "app/editor/wallpaper_sheet/FlowLayout.h"
#include "app/editor/wallpaper_sheet/SheetMessages.h"
#include "app/theme/Palette.h"
#include "app/video/project/WallpaperSettings.h"

namespace marvokel::wallpaper_sheet {

// One tile per built-in wallpaper, in table order: the wallpaper drawn at
// tile size with its name as tooltip, current when the gradient id is its
// id; the "image" icon when it cannot be drawn. A click sends its id.
void add_builtin_tiles(FlowLayout& grid, QWidget* parent, const project::WallpaperSettings& wallpaper,
                       const theme::Palette& palette, const SendMessage& send);

}  // namespace marvokel::wallpaper_sheet
