#include "app/system/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace marvokel::clipboard {

std::optional<QByteArray> read_image() {
  auto* board = QGuiApplication::clipboard();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  if (!data) return std::nullopt;
  if (data->hasFormat("image/png")) return data->data("image/png");
  for (const QString& format : data->formats())
    if (format.startsWith("image/")) return data->data(format);
  return std::nullopt;
}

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
