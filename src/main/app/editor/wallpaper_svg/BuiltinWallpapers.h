#pragma once

#include <optional>
#include <span>
#include <string_view>

// The fourteen SVG wallpapers built into the program, in the order the
// wallpaper sheet shows them.
namespace marvokel::wallpaper_svg {

struct BuiltinWallpaper {
  std::string_view id;
  std::string_view name;  // shown to the user
  std::string_view svg;   // the document text
};

std::span<const BuiltinWallpaper> builtin_wallpapers();

// Exact, case-sensitive match on the id.
std::optional<BuiltinWallpaper> find_builtin(std::string_view id);

}  // namespace marvokel::wallpaper_svg
