#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/config/WallpaperConfig.h"
#include "app/video/project/WallpaperSettings.h"

// The texts and choices of the background sheet, worked out from its inputs.
namespace marvokel::wallpaper_sheet {

// "Padding: {}, Corners: {}, Shadow: {}", each rounded half away from zero.
std::string preset_summary(double padding, double corners, double shadow);

// The preset's list label: its name, "{} (default)" for the Polish default.
std::string preset_label(const config::WallpaperPreset& preset, const std::optional<std::string>& default_id);

// The line under the presets row.
std::string polish_hint(const config::WallpaperConfig& config);

// The first custom background that is the current background: an image whose
// URL is the background image, or a gradient whose id (or its gradient's id)
// is the current gradient's id.
std::optional<std::size_t> current_custom_background(const project::WallpaperSettings& wallpaper,
                                                     const config::WallpaperConfig& config);

// Whether a custom background is the current one (the test above, for one entry).
bool is_current_custom(const config::CustomBackground& entry, const project::WallpaperSettings& wallpaper);

// The desktop tile is current: no gradient, and the background image is the
// desktop's picture (`desktop_url`, none until the lookup answered) and not
// the URL of a custom image background.
bool desktop_is_current(const project::WallpaperSettings& wallpaper, const config::WallpaperConfig& config,
                        const std::optional<std::string>& desktop_url);

// Whether a preset name can be saved (something left after trimming).
bool preset_name_savable(std::string_view name);

}  // namespace marvokel::wallpaper_sheet
