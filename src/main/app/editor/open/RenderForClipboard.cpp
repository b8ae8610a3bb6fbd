#include "app/editor/export/ComposeDocument.h"
#include "app/editor/export/CompositionGeometry.h"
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
  auto bytes = files::read_file(path);
  if (!bytes) return std::unexpected(fmt::format("could not read {}", path.string()));
  auto decoded = images::decode_image_memory(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                                       bytes->size()));
  if (!decoded) return std::unexpected(std::string("could not decode the capture"));
  auto rgba = images::to_rgba8(*decoded);
  if (!rgba) return std::unexpected(std::string("could not prepare the clipboard image: Memory limit exceeded"));
  const images::DecodedImage source = images::rgba8_image(decoded->width, decoded->height, std::move(*rgba));
  // Without a preset: the capture as it was taken, never its editor document.
  if (!preset) return finish_clipboard_png(images::encode_png(source));

  // With one: the capture alone on the preset's background, frame and shadow.
  const double scale = window::effective_pixel_scale(decoded->width, decoded->height, nominal_scale);
  project::WallpaperSettings wallpaper;
  window::apply_wallpaper_preset(wallpaper, *preset);
  const images::DecodedImage composed = exporting::compose_document(
      &source, decoded->width, decoded->height, {}, scale, window::scale_wallpaper(wallpaper, scale), {});
  return finish_clipboard_png(images::encode_png(composed));
}

}  // namespace marvokel::open
