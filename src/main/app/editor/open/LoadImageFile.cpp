#include "app/editor/open/LoadImageFile.h"

#include "app/editor/export/PixelBytes.h"
#include "app/render/images/ImageCodec.h"

namespace marvokel::open {

namespace {

struct Rgba {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
};

std::expected<Rgba, images::ImageDecodeError> decode_rgba(const std::filesystem::path& path) {
  auto input = images::ImageInput::open_path(path.string());
  if (!input) return std::unexpected(std::move(input.error()));
  // A photo opens the way its camera says it is held, as image viewers show it.
  auto decoded = images::decode_image_upright(std::move(*input), true);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto rgba = decoded->layout == images::PixelLayout::Rgba8 ? std::optional(std::move(decoded->bytes))
                                                            : images::to_rgba8(*decoded);
  if (!rgba) return std::unexpected(images::ImageDecodeError::memory_limit());
  return Rgba{decoded->width, decoded->height, std::move(*rgba)};
}

std::expected<QImage, images::ImageDecodeError> to_pixels(const Rgba& rgba) {
  QImage pixels = exporting::rgba_image(rgba.width, rgba.height, rgba.bytes);
  if (pixels.isNull() && rgba.width > 0 && rgba.height > 0) return std::unexpected(images::ImageDecodeError::memory_limit());
  return pixels;
}

}  // namespace

std::expected<EditorImage, std::string> load_image_file(const std::filesystem::path& path) {
  auto rgba = decode_rgba(path);
  if (!rgba) return std::unexpected(std::move(rgba.error().message));
  auto pixels = to_pixels(*rgba);
  if (!pixels) return std::unexpected(std::move(pixels.error().message));
  EditorImage image;
  image.pixels = std::move(*pixels);
  image.ui_image = exporting::to_ui_image(rgba->width, rgba->height, rgba->bytes);
  if (image.ui_image) image.tiles = image_tiles::split_tiles(image.ui_image->pixels);
  return image;
}

std::expected<QImage, images::ImageDecodeError> load_image_pixels(const std::filesystem::path& path) {
  auto rgba = decode_rgba(path);
  if (!rgba) return std::unexpected(std::move(rgba.error()));
  return to_pixels(*rgba);
}

bool is_not_an_image(const images::ImageDecodeError& error) {
  using Kind = images::ImageDecodeError::Kind;
  return error.kind == Kind::UnmappedExtension || error.kind == Kind::UndeterminedFormat;
}

}  // namespace marvokel::open
