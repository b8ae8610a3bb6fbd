#include "app/system/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace marvokel::clipboard {

void write_image(const QByteArray& encoded, std::string_view mime_type) {
  auto* board = QGuiApplication::clipboard();
  if (!board) return;
  auto* data = new QMimeData();
  data->setData(QString::fromUtf8(mime_type.data(), static_cast<qsizetype>(mime_type.size())), encoded);
  board->setMimeData(data);
}

void write_text(std::string_view text) {
  auto* board = QGuiApplication::clipboard();
  if (!board) return;
  board->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool write_file_urls(const std::filesystem::path& path) {
  auto* board = QGuiApplication::clipboard();
  if (!board) return false;
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
  auto* data = new QMimeData();
  data->setUrls({url});
  data->setData("x-special/gnome-copied-files", "copy\n" + url.toEncoded());
  board->setMimeData(data);
  return true;
}

}  // namespace marvokel::clipboard
