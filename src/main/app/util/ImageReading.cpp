#include "app/util/ImageReading.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <span>

#include "app/render/images/ImageFormat.h"

namespace marvokel::images {
namespace {

// The toolkit's name of a format; none for one it has no reader of its own for.
const char* toolkit_format(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "png";
    case ImageFormat::Jpeg: return "jpeg";
    case ImageFormat::Gif: return "gif";
    case ImageFormat::WebP: return "webp";
    case ImageFormat::Tiff: return "tiff";
    case ImageFormat::Bmp: return "bmp";
    case ImageFormat::Ico: return "ico";
    default: return nullptr;
  }
}

}  // namespace

void read_format_of_content(QImageReader& reader) {
  QIODevice* device = reader.device();
  if (device != nullptr && (device->isOpen() || device->open(QIODevice::ReadOnly))) {
    const QByteArray leading = device->peek(16);
    const auto format = format_from_signature(
        std::span(reinterpret_cast<const std::uint8_t*>(leading.constData()), static_cast<std::size_t>(leading.size())));
    if (const char* name = format ? toolkit_format(*format) : nullptr) {
      reader.setFormat(name);
      reader.setAutoDetectImageFormat(false);
      return;
    }
  }
  reader.setDecideFormatFromContent(true);
}

QImage read_image_bytes(std::string_view bytes) {
  const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer;
  buffer.setData(data);
  QImageReader reader(&buffer);
  read_format_of_content(reader);
  return reader.read();
}

}  // namespace marvokel::images
