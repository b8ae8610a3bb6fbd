#include "app/capture/Clipboard.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMimeData>

namespace marvokel::capture {

std::string_view image_mime_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (bytes.starts_with("II*") || bytes.starts_with(std::string_view("MM\x00*", 4))) return "image/tiff";
  return "image/png";
}

void set_clipboard_image(const std::string& bytes) {
  auto* data = new QMimeData();
  const std::string_view type = image_mime_type(bytes);
  data->setData(QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())),
                QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QApplication::clipboard()->setMimeData(data);
}

void set_clipboard_text(const std::string& text) { QApplication::clipboard()->setText(QString::fromStdString(text)); }

}  // namespace marvokel::capture
