#include "app/editor/open/LoadImageFile.h"

#include "app/editor/export/PixelBytes.h"
#include "app/render/images/ImageCodec.h"

namespace marvokel::open {

std::expected<EditorImage, std::string> load_image_file(const std::filesystem::path& path) {
  auto input = images::ImageInput::open_path(path.string());
  if (!input) return std::unexpected(input.error().message);
  auto decoded = images::decode_image(std::move(*input), true);
  if (!decoded) return std::unexpected(decoded.error().message);
  auto rgba = decoded->layout == images::PixelLayout::Rgba8 ? std::optional(std::move(decoded->bytes))
                                                            : images::to_rgba8(*decoded);
  if (!rgba) return std::unexpected(std::string("Memory limit exceeded"));
  const auto width = decoded->width, height = decoded->height;

  EditorImage image;
  image.pixels = exporting::rgba_image(width, height, *rgba);
  if (image.pixels.isNull() && width > 0 && height > 0) return std::unexpected(std::string("Memory limit exceeded"));
  image.ui_image = exporting::to_ui_image(width, height, *rgba);
  if (image.ui_image) image.tiles = image_tiles::split_tiles(image.ui_image->pixels);
  return image;
}

}  // namespace marvokel::open
