#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "app/editor/image_tiles/ImageTiles.h"
#include "app/editor/image_tiles/UiImage.h"
#include "app/render/images/ImageDecodeError.h"

// Reading an image file into what the screenshot editor works on.
namespace marvokel::open {

// An image ready for the editor: the decoded pixels (8-bit RGBA, straight
// alpha), the same pixels as a display image, and its tiles when it is too
// large to draw in one piece (empty otherwise).
struct EditorImage {
  QImage pixels;  // Format_RGBA8888
  ui_image::SharedUiImage ui_image;
  std::vector<image_tiles::ImageTile> tiles;
};

// Decodes the file at `path` (its content decides the format when it is
// recognised, else its extension) with 8-bit RGB widened in place, converts
// it to 8-bit RGBA and prepares the display image and tiles. The error is
// the decoder's message. Blocking: call it from a background job.
std::expected<EditorImage, std::string> load_image_file(const std::filesystem::path& path);

// Only the pixels of load_image_file, for callers that draw the image
// themselves: no display copy, no tiles. The error keeps its kind, which
// tells a file that is no image at all from one that failed to decode.
std::expected<QImage, images::ImageDecodeError> load_image_pixels(const std::filesystem::path& path);

// The decode failed because nothing in the file or its name is an image
// format (not because a picture could not be read).
bool is_not_an_image(const images::ImageDecodeError& error);

}  // namespace marvokel::open
