#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/theme/Palette.h"
#include "app/theme/ThemeProvider.h"

namespace marvokel::theme {

// The theme's share of the application context: the published palette and
// appearance, and the view kit's theme provider. UI thread only.
class ThemeContext {
 public:
  // Start-up creates the provider before the first install.
  void init_provider();
  ThemeProvider* provider() const { return provider_.get(); }

 private:
  friend void install(ThemeContext&, std::uint8_t, std::string_view);
  friend Palette current_palette(const ThemeContext&);
  friend std::optional<std::uint8_t> current_mode(const ThemeContext&);

  std::unique_ptr<ThemeProvider> provider_;
  std::optional<Palette> palette_;
  std::optional<std::uint8_t> appearance_;
};

// Builds the palette of the preset `theme_id` (a settings value; unknown ids
// fall back) in the resolved appearance (1 light, 2 dark), publishes palette
// and appearance, and fills the view kit's theme and named styles. Throws
// std::logic_error when the provider was not created first.
void install(ThemeContext& context, std::uint8_t appearance, std::string_view theme_id);
// install, then every open widget is repainted.
void reinstall(ThemeContext& context, std::uint8_t appearance, std::string_view theme_id);

// The published palette; before any install the "default" preset's dark one.
Palette current_palette(const ThemeContext& context);
// The published appearance byte; none before any install.
std::optional<std::uint8_t> current_mode(const ThemeContext& context);

// The kit's theme and styles as install fills them from a palette.
KitTheme build_kit_theme(const Palette& palette, std::uint8_t appearance);
StyleRegistry build_styles(const Palette& palette, const KitTheme& kit);

}  // namespace marvokel::theme
