#include "app/editor/open/RenderForClipboard.h"

#include <fmt/format.h>

#include "app/render/images/ImageCodec.h"
#include "common/files/FileIo.h"

namespace marvokel::open {

ClipboardPng finish_clipboard_png(std::expected<std::vector<std::uint8_t>, std::string> encoded) {
  if (!encoded) return std::unexpected(fmt::format("could not prepare the clipboard image: {}", encoded.error()));
  return std::move(*encoded);
}

ClipboardPng render_capture_for_clipboard(const std::filesystem::path& path,
                                          const std::optional<config::WallpaperPreset>& preset, float nominal_scale) {
  (void)nominal_scale;
  auto bytes = files::read_file(path);
  if (!bytes) return std::unexpected(fmt::format("could not read {}", path.string()));
  auto decoded = images::decode_image_memory(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                                       bytes->size()));
  if (!decoded) return std::unexpected(std::string("could not decode the capture"));
  if (!preset) {
    auto rgba = images::to_rgba8(*decoded);
    if (!rgba) return std::unexpected(std::string("could not prepare the clipboard image: Memory limit exceeded"));
    return finish_clipboard_png(images::encode_png(decoded->width, decoded->height, *rgba));
  }

  // Composing onto a preset needs the export composition.
  return std::unexpected(
      std::string("could not prepare the clipboard image: wallpaper presets are not available in this build"));
}

}  // namespace marvokel::open
