#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/editor/export/CompositionGeometry.h"
#include "app/editor/image_tiles/UiImage.h"

// Display images of backdrops: built-in wallpapers at a scale and the
// backdrop shown behind the canvas while no stage raster applies.
namespace marvokel::window {

bool is_builtin_wallpaper(std::string_view id);
// Rendered once per (id, height) for the process, failures included; none
// for an unknown id.
ui_image::SharedUiImage render_builtin_wallpaper(std::string_view id, double scale);
// What render_builtin_wallpaper has made so far, without rendering: nothing
// while it was never rendered at that scale, else its result (none for a
// failure or an unknown id).
std::optional<ui_image::SharedUiImage> rendered_builtin_wallpaper(std::string_view id, double scale);
// None without gradient and image; a plain background image at most 1024 a
// side; otherwise only what the backdrop cache already holds for the size.
ui_image::SharedUiImage background_display_image(const WallpaperSettings& settings, std::uint32_t width,
                                                 std::uint32_t height);

}  // namespace marvokel::window
