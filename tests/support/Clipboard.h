#pragma once

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMimeData>
#include <string>

namespace marvokel::test {

// The PNG bytes on the application's clipboard; empty when it holds none.
inline std::string clipboard_png() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat("image/png")) return {};
  const QByteArray bytes = data->data("image/png");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace marvokel::test
