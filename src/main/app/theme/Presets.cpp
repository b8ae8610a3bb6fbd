#include "app/theme/Presets.h"

#include <array>

namespace marvokel::theme {
namespace {

constexpr std::array<ThemePreset, 13> kPresets{{
    {"default", "Quentrix",
     {"#f1f1f4", "#fafafb", "#18181b", "#5f6cd9", "#ffffff", "#cacace", "#ececef", "#f6f6f9"},
     {"#070709", "#0e0e14", "#fafafa", "#8892ef", "#0a0a12", "#24242e", "#0e0e14", "#0b0b11"}},
    {"quentrix-legacy", "Quentrix Legacy",
     {"#f1f1f4", "#fafafb", "#18181b", "#478cc4", "#000000", "#cacace", "#ececef", "#f6f6f9"},
     {"#141416", "#1a1a1c", "#fcfcfc", "#88bae4", "#111113", "#303033", "#1a1a1c", "#161618"}},
    {"catppuccin", "Catppuccin",
     {"#eff1f5", "#ffffff", "#3d3f54", "#8839ef", "#ffffff", "#bcc0cc", "#e6e9ef", std::nullopt},
     {"#1e1e2e", "#27273a", "#d2daf5", "#cba6f7", "#1e1e2e", "#313244", "#181825", std::nullopt}},
    {"github", "GitHub",
     {"#ffffff", "#f6f8fa", "#1f2328", "#0969da", "#ffffff", "#d0d7de", "#f6f8fa", "#ffffff"},
     {"#0d1117", "#161b22", "#e6edf3", "#2f81f7", "#000000", "#30363d", "#0d1117", std::nullopt}},
    {"one", "One",
     {"#fafafa", "#ffffff", "#383a42", "#4078f2", "#000000", "#e5e5e6", "#eaeaeb", std::nullopt},
     {"#282c34", "#2c313a", "#dee0e6", "#61afef", "#282c34", "#3b4048", "#21252b", std::nullopt}},
    {"dracula", "Dracula",
     {"#fffbeb", "#ffffff", "#1f1f1f", "#644ac9", "#ffffff", "#d4cfc0", "#f3eedd", std::nullopt},
     {"#282a36", "#343746", "#f8f8f2", "#bd93f9", "#282a36", "#44475a", "#21222c", std::nullopt}},
    {"nord", "Nord",
     {"#eceff4", "#ffffff", "#2e3440", "#5e81ac", "#000000", "#d8dee9", "#e5e9f0", std::nullopt},
     {"#2e3440", "#3b4252", "#eff2f6", "#88c0d0", "#2e3440", "#434c5e", "#2b303b", std::nullopt}},
    {"tokyo-night", "Tokyo Night",
     {"#e1e2e7", "#ffffff", "#303651", "#2e7de9", "#000000", "#c4c8da", "#d6d8df", std::nullopt},
     {"#1a1b26", "#1f2335", "#cdd5f7", "#7aa2f7", "#1a1b26", "#292e42", "#16161e", std::nullopt}},
    {"gruvbox", "Gruvbox",
     {"#fbf1c7", "#f9f5d7", "#3c3836", "#d65d0e", "#000000", "#d5c4a1", "#ebdbb2", std::nullopt},
     {"#282828", "#32302f", "#f0e5c7", "#fe8019", "#282828", "#504945", "#1d2021", std::nullopt}},
    {"solarized", "Solarized",
     {"#fdf6e3", "#eee8d5", "#2e3c41", "#268bd2", "#000000", "#ddd6c1", "#eee8d5", std::nullopt},
     {"#002b36", "#073642", "#e3e8e8", "#268bd2", "#000000", "#0a4a5a", "#002028", std::nullopt}},
    {"rose-pine", "Ros\u00e9 Pine",
     {"#faf4ed", "#fffaf3", "#423e5c", "#907aa9", "#000000", "#dfdad9", "#f2e9e1", std::nullopt},
     {"#232136", "#2a273f", "#e0def4", "#c4a7e7", "#232136", "#44415a", "#1f1d2e", std::nullopt}},
    {"everforest", "Everforest",
     {"#fdf6e3", "#f4f0d9", "#374147", "#677700", "#ffffff", "#e0dcc7", "#efebd4", std::nullopt},
     {"#2d353b", "#343f44", "#eee8dd", "#a7c080", "#2d353b", "#475258", "#272e33", std::nullopt}},
    {"monokai", "Monokai",
     {"#fbfbf8", "#ffffff", "#2c2b29", "#e0156d", "#ffffff", "#e4e3da", "#f1f1ea", std::nullopt},
     {"#272822", "#2f302a", "#f8f8f2", "#f92672", "#000000", "#3e3d32", "#1d1e19", std::nullopt}},
}};

const ThemePreset* lookup(std::span<const ThemePreset> table, std::string_view id) {
  for (const ThemePreset& preset : table) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

}  // namespace

std::span<const ThemePreset> presets() { return kPresets; }

const ThemePreset& find_preset(std::string_view id) {
  if (const ThemePreset* preset = lookup(kPresets, id)) return *preset;
  if (const ThemePreset* preset = lookup(kPresets, "default")) return *preset;
  return kPresets.front();
}

}  // namespace marvokel::theme
