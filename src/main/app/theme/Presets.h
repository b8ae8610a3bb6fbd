#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace marvokel::theme {

// Eight colour texts of one appearance, in the presets' order. `field` may be
// absent; the palette then derives it.
struct PresetColors {
  std::string_view background, surface, text, accent, on_accent, border, panel;
  std::optional<std::string_view> field;
};

struct ThemePreset {
  std::string_view id;
  std::string_view display_name;
  PresetColors light;
  PresetColors dark;
};

// The built-in presets, in their fixed order.
std::span<const ThemePreset> presets();

// The preset with exactly this id; else "default"; else the first one.
const ThemePreset& find_preset(std::string_view id);

}  // namespace marvokel::theme
