#include "app/editor/export/SaveTask.h"

#include <system_error>

#include <QStandardPaths>

#include <fmt/format.h>

#include "app/editor/export/SnapshotEncoding.h"
#include "app/capture/CaptureFiles.h"
#include "common/files/SafeWrite.h"
#include "common/text/Ascii.h"

namespace marvokel::window {

namespace fs = std::filesystem;

fs::path save_start_folder(const std::string& last_folder, const std::string& screenshots_folder) {
  std::error_code error;
  if (!last_folder.empty() && fs::is_directory(last_folder, error)) return last_folder;
  // Before anything was saved from the editor: where the captures go.
  const fs::path captures = capture::coordinator::capture_destination_path(screenshots_folder, "x").parent_path();
  if (fs::is_directory(captures, error)) return captures;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && fs::is_directory(pictures.toStdString(), error)) return pictures.toStdString();
  return ".";
}

fs::path path_for_format(const fs::path& path, bool jpeg) {
  const std::string extension = text::to_ascii_lower(path.extension().string());
  const bool is_jpeg = extension == ".jpg" || extension == ".jpeg";
  const bool is_png = extension == ".png";
  if (!(jpeg ? is_png : is_jpeg)) return path;
  fs::path adjusted = path;
  return adjusted.replace_extension(jpeg ? ".jpg" : ".png");
}

std::expected<std::optional<std::string>, std::string> save_job(editor::ExportSnapshot snapshot, bool jpeg,
                                                                const fs::path& chosen) {
  const fs::path path = path_for_format(chosen, jpeg);
  auto bytes = exporting::encode_image(std::move(snapshot), jpeg);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", path.string(), bytes.error()));
  auto written = files::write_screenshot_safely(
      path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!written) return std::unexpected(fmt::format("{}: {}", path.string(), written.error().message));
  return written->warning;
}

}  // namespace marvokel::window
