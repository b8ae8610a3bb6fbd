#pragma once

// The recording bar as the test desktop shows it: where its start and stop
// buttons are, found in a grab of the screen, for real clicks with xdotool.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/TestDesktop.h"

namespace marvokel::test {

inline constexpr const char* kControlsTitle = "Marvokel recording controls";

// The bounds of the shown window titled `title`.
// A window the window manager leaves alone (the capture card) is not on its
// list; xdotool finds it by its name.
inline std::optional<platform::Rect> shown_window(const std::string& title) {
  for (const auto& window : platform::listWindows())
    if (window.title == title && window.onScreen()) return window.outerBounds();
  const auto found = runXdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
  if (found.code != 0 || found.output.empty()) return std::nullopt;
  const auto geometry = runXdotool({"getwindowgeometry", "--shell", found.output.substr(0, found.output.find('\n'))});
  platform::Rect bounds{};
  int seen = 0;
  for (const auto& [key, field] : {std::pair{"X=", &bounds.x}, std::pair{"Y=", &bounds.y},
                                   std::pair{"WIDTH=", &bounds.width}, std::pair{"HEIGHT=", &bounds.height}}) {
    const auto at = geometry.output.find(std::string("\n") + key);
    if (at == std::string::npos) continue;
    *field = std::atoi(geometry.output.c_str() + at + 1 + std::string(key).size());
    ++seen;
  }
  if (seen != 4 || bounds.width <= 0) return std::nullopt;
  return bounds;
}

struct Spot {
  int x = 0;
  int y = 0;
};

inline int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

enum class Dot { start, stop };

// The centre of the bar's start or stop button in root coordinates: the one
// solid block in the bar of red (the start dot) or of a neutral colour far
// from the bar's own (the stop square); icons and digits are thin strokes.
inline std::optional<Spot> bar_button(const platform::Rect& panel, Dot dot) {
  const auto grabbed = platform::grabScreen(panel, platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  // Only the bar, the panel's first row: the countdown card below it shows big digits.
  constexpr int kSide = 8, kBarRows = 60;
  const int rows = std::min(panel.height, kBarRows);
  const auto far_from = [](std::uint32_t a, std::uint32_t b) {
    return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
               std::abs(channel(a, 0) - channel(b, 0)) >=
           150;
  };
  const auto wanted = [&](std::uint32_t colour) {
    const int r = channel(colour, 16), g = channel(colour, 8), b = channel(colour, 0);
    if (dot == Dot::start) return r > 150 && g < 110 && b < 110;
    return std::max({r, g, b}) - std::min({r, g, b}) <= 30;
  };
  // A button stands out from the bar all round it (the bar's own
  // background is as solid, but only over itself).
  const auto stands_out = [&](int x, int y, std::uint32_t colour) {
    const int cx = x + kSide / 2, cy = y + kSide / 2;
    for (const auto& [dx, dy] : {std::pair{-12, 0}, std::pair{12, 0}, std::pair{0, -12}, std::pair{0, 12}}) {
      const int px = cx + dx, py = cy + dy;
      if (px < 0 || py < 0 || px >= panel.width || py >= panel.height) return false;
      if (!far_from(rgbAt(*grabbed, px, py), colour)) return false;
    }
    return true;
  };
  for (int y = 0; y + kSide <= rows; ++y) {
    for (int x = 0; x + kSide <= panel.width; ++x) {
      const std::uint32_t colour = rgbAt(*grabbed, x, y);
      if (!wanted(colour)) continue;
      bool solid = true;
      for (int dy = 0; dy < kSide && solid; ++dy)
        for (int dx = 0; dx < kSide && solid; ++dx) solid = rgbAt(*grabbed, x + dx, y + dy) == colour;
      if (solid && stands_out(x, y, colour)) return Spot{panel.x + x + kSide / 2, panel.y + y + kSide / 2};
    }
  }
  return std::nullopt;
}

}  // namespace marvokel::test
