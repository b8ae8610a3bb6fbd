#pragma once

#include <QImage>
#include <QImageReader>

#include <string_view>

namespace marvokel::images {

// Makes `reader` use the toolkit's reader of the format that its device's
// leading bytes show. A guess (the toolkit's default) loads every image
// reader it has, each a library that stays mapped for good; a named format
// loads only its own. Bytes of no format the toolkit reads itself are
// probed by content, as before.
void read_format_of_content(QImageReader& reader);

// The picture in `bytes`, read that way; null when they hold none.
QImage read_image_bytes(std::string_view bytes);

}  // namespace marvokel::images
