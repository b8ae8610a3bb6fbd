#include "app/windows/preview/ClipboardImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <fmt/format.h>

namespace marvokel::preview {

std::expected<QByteArray, std::string> clipboard_png(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::unexpected(fmt::format("could not read {}", path.string()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return std::unexpected(fmt::format("could not read {}", path.string()));
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) return std::unexpected(std::string("could not decode the capture"));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG"))
    return std::unexpected(std::string("could not prepare the clipboard image: the PNG encoder failed"));
  return png;
}

}  // namespace marvokel::preview
