#include "app/editor/export/SaveTask.h"

#include <system_error>

#include <QStandardPaths>

#include <fmt/format.h>

#include "app/editor/export/SnapshotEncoding.h"
#include "common/files/SafeWrite.h"

namespace marvokel::window {

namespace fs = std::filesystem;

fs::path save_start_folder(const std::string& last_folder) {
  std::error_code error;
  if (!last_folder.empty() && fs::is_directory(last_folder, error)) return last_folder;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && fs::is_directory(pictures.toStdString(), error)) return pictures.toStdString();
  return ".";
}

std::expected<std::optional<std::string>, std::string> save_job(editor::ExportSnapshot snapshot, bool jpeg,
                                                                const fs::path& path) {
  auto bytes = exporting::encode_image(std::move(snapshot), jpeg);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", path.string(), bytes.error()));
  auto written = files::write_screenshot_safely(
      path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!written) return std::unexpected(fmt::format("{}: {}", path.string(), written.error().message));
  return written->warning;
}

}  // namespace marvokel::window
