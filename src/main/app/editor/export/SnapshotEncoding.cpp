#include "app/editor/export/SnapshotEncoding.h"

#include <cmath>

#include "app/editor/export/PixelBytes.h"
#include "app/render/images/ImageCodec.h"

namespace marvokel::exporting {
namespace {

bool known_frame_theme(const std::string& style) {
  return style == "macos-light" || style == "macos-dark" || style == "windows-light" || style == "windows-dark";
}

// Whether the wallpaper draws anything around the image (the canvas's rule).
bool has_backdrop(const project::WallpaperSettings& s) {
  if (s.gradient || s.background_image || s.padding > 0) return true;
  if (s.inset <= 0 && !s.balance) return s.corners > 0 || s.shadow > 0 || known_frame_theme(s.window_frame.style);
  return true;
}

project::WallpaperSettings scaled(project::WallpaperSettings s, double k) {
  s.padding = std::round(s.padding * k);
  s.inset = std::round(s.inset * k);
  s.corners = std::round(s.corners * k);
  s.spacing = std::round(s.spacing * k);
  s.background_blur *= k;
  return s;
}

// The straight RGBA bytes of the source when nothing is drawn on or around it.
std::optional<images::DecodedImage> bare_source(const editor::ExportSnapshot& snapshot) {
  if (!snapshot.annotations.empty() || !snapshot.layers.empty()) return std::nullopt;
  if (has_backdrop(snapshot.wallpaper) || has_backdrop(scaled(snapshot.wallpaper, snapshot.pixel_scale)))
    return std::nullopt;
  if (!snapshot.image || snapshot.image->isNull()) return std::nullopt;
  return images::rgba8_image(std::uint32_t(snapshot.image->width()), std::uint32_t(snapshot.image->height()),
                             rgba_bytes(*snapshot.image));
}

}  // namespace

ComposedImage compose_snapshot(editor::ExportSnapshot snapshot) {
  if (auto bare = bare_source(snapshot)) return std::move(*bare);
  // Annotations, layers and backdrops are drawn by the export composition.
  return std::unexpected(
      std::string("composing annotations, attached images and backgrounds is not available in this build"));
}

EncodedImage encode_image(editor::ExportSnapshot snapshot, bool jpeg) {
  auto composed = compose_snapshot(std::move(snapshot));
  if (!composed) return std::unexpected(composed.error());
  if (jpeg) return images::encode_jpeg(composed->width, composed->height, drop_alpha(composed->bytes), kJpegQuality);
  // A fully opaque bare source is the composition: it is encoded as it is.
  return images::encode_png(*composed);
}

}  // namespace marvokel::exporting
