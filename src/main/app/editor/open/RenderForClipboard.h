#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/config/WallpaperConfig.h"

// A stored capture as PNG bytes for the clipboard, as it is or dressed in a
// saved wallpaper preset (the capture preview's and the history's Polish).
namespace marvokel::open {

using ClipboardPng = std::expected<std::vector<std::uint8_t>, std::string>;

// Reads and decodes the capture at `path`; without a preset encodes it as
// PNG, with one composes it onto the preset's background, frame and shadow
// at the pixel scale the capture has for the display scale `nominal_scale`.
// The capture's own editor annotations are not applied. Errors: "could not
// read {path}", "could not decode the capture", "could not prepare the
// clipboard image: {}". Blocking: call it from a background job.
ClipboardPng render_capture_for_clipboard(const std::filesystem::path& path,
                                          const std::optional<config::WallpaperPreset>& preset, float nominal_scale);

// The PNG encoder's result as the result of render_capture_for_clipboard.
ClipboardPng finish_clipboard_png(std::expected<std::vector<std::uint8_t>, std::string> encoded);

}  // namespace marvokel::open
