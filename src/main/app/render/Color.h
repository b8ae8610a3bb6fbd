#pragma once

#include <optional>
#include <string_view>

#include "app/render/ColorF.h"

// Reads the colour texts stored in annotations, wallpaper settings and frame
// themes: the keywords transparent/none/black/white, #rgb, #rgba, #rrggbb,
// #rrggbbaa and rgb()/rgba() with numbers or percentages.
namespace marvokel::color {

std::optional<canvas::ColorF> parse_color(std::string_view text);

canvas::ColorF parse_or(std::string_view text, canvas::ColorF fallback);

}  // namespace marvokel::color
