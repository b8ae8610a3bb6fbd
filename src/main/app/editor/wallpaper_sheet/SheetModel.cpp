#include "app/editor/wallpaper_sheet/SheetModel.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/editor/wallpaper_sheet/SheetTables.h"
#include "common/text/Utf8.h"

namespace marvokel::wallpaper_sheet {

std::string preset_summary(double padding, double corners, double shadow) {
  return fmt::format("Padding: {}, Corners: {}, Shadow: {}", rounded(padding), rounded(corners), rounded(shadow));
}

std::string preset_label(const config::WallpaperPreset& preset, const std::optional<std::string>& default_id) {
  if (default_id && *default_id == preset.id) return fmt::format("{} (default)", preset.name);
  return preset.name;
}

std::string polish_hint(const config::WallpaperConfig& config) {
  if (config.default_preset_id) {
    const auto found = std::find_if(config.presets.begin(), config.presets.end(),
                                    [&](const auto& preset) { return preset.id == *config.default_preset_id; });
    if (found != config.presets.end())
      return fmt::format("Polish on the capture preview copies with \"{}\".", found->name);
  }
  return "Star a preset to enable Polish on the capture preview.";
}

bool is_current_custom(const config::CustomBackground& entry, const project::WallpaperSettings& wallpaper) {
  if (const auto* image = std::get_if<config::ImageBackgroundData>(&entry.data))
    return wallpaper.background_image && *wallpaper.background_image == image->image_url;
  const auto& gradient = std::get<config::GradientOption>(entry.data);
  return wallpaper.gradient && (wallpaper.gradient->id == entry.id || wallpaper.gradient->id == gradient.id);
}

std::optional<std::size_t> current_custom_background(const project::WallpaperSettings& wallpaper,
                                                     const config::WallpaperConfig& config) {
  for (std::size_t i = 0; i < config.custom_backgrounds.size(); ++i)
    if (is_current_custom(config.custom_backgrounds[i], wallpaper)) return i;
  return std::nullopt;
}

bool desktop_is_current(const project::WallpaperSettings& wallpaper, const config::WallpaperConfig& config,
                        const std::optional<std::string>& desktop_url) {
  if (wallpaper.gradient || !wallpaper.background_image || wallpaper.background_image != desktop_url) return false;
  return std::none_of(config.custom_backgrounds.begin(), config.custom_backgrounds.end(), [&](const auto& entry) {
    const auto* image = std::get_if<config::ImageBackgroundData>(&entry.data);
    return image && image->image_url == *wallpaper.background_image;
  });
}

bool preset_name_savable(std::string_view name) { return !text::trim_unicode_whitespace(name).empty(); }

}  // namespace marvokel::wallpaper_sheet
