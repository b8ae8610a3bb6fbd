#include "app/windows/history/Thumbnails.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <fmt/format.h>

#include "app/history_store/ItemFiles.h"
#include "app/history_store/HistoryFile.h"
#include "app/util/ImageReading.h"
#include "app/video/project/ProjectPaths.h"
#include "common/files/FileIo.h"
#include "common/files/TemporaryNames.h"
#include "common/log/Log.h"
#include "common/os/PrivateFiles.h"

namespace marvokel::history_window {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> plain_fallback(const fs::path& config_dir, const std::string& original) {
  fs::path plain = history_store::plain_thumbnail_path(config_dir, original);
  if (files::is_regular_file(plain)) return plain;
  return std::nullopt;
}

// A JPEG of the image scaled to fit 300 x 300, in sRGB; the error text when
// the file cannot be read or encoded.
std::expected<QByteArray, std::string> encode_thumbnail(const fs::path& source, bool& read_failed) {
  QImageReader reader(QString::fromStdString(source.string()));
  images::read_format_of_content(reader);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (size.isValid() && (size.width() > kThumbnailMaxPixels || size.height() > kThumbnailMaxPixels))
    reader.setScaledSize(size.scaled(kThumbnailMaxPixels, kThumbnailMaxPixels, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) {
    read_failed = true;
    return std::unexpected(reader.errorString().toStdString());
  }
  if (image.width() > kThumbnailMaxPixels || image.height() > kThumbnailMaxPixels)
    image = image.scaled(kThumbnailMaxPixels, kThumbnailMaxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
    image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  image = image.convertToFormat(QImage::Format_RGB888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kThumbnailJpegQuality);
  if (!writer.write(image) || bytes.isEmpty()) return std::unexpected(writer.errorString().toStdString());
  return bytes;
}

files::NameCounter temp_names;

std::optional<fs::path> screenshot_thumbnail(const fs::path& config_dir, const std::string& original) {
  const fs::path srgb = history_store::srgb_thumbnail_path(config_dir, original);
  if (files::is_regular_file(srgb)) return srgb;
  if (!files::is_regular_file(original)) return plain_fallback(config_dir, original);
  const fs::path folder = history_store::thumbnails_dir(config_dir);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    log::warning("thumbnails", "failed to create {}: {}", folder.string(), ec.message());
    return plain_fallback(config_dir, original);
  }
  // Thumbnails show the captures: for their user alone, also in a folder an
  // earlier version made open.
  (void)os::make_private(folder);
  bool read_failed = false;
  auto jpeg = encode_thumbnail(original, read_failed);
  if (!jpeg) {
    log::warning("thumbnails", "failed to {} {}: {}", read_failed ? "read" : "encode", original, jpeg.error());
    return plain_fallback(config_dir, original);
  }
  const auto stamp = temp_names.next();
  const fs::path temp = folder / fmt::format(".{}.{}-{}.tmp", srgb.filename().string(), stamp.pid, stamp.count);
  auto written = files::write_private_file_atomically(srgb, std::string_view(jpeg->constData(), jpeg->size()), temp);
  if (!written) {
    log::warning("thumbnails", "failed to save {}: {}", srgb.string(), written.error().message());
    return plain_fallback(config_dir, original);
  }
  return srgb;
}

ThumbnailEntry recording_thumbnail(const fs::path& config_dir, const std::string& original) {
  ThumbnailEntry entry;
  entry.path = plain_fallback(config_dir, original);
  if (project::bundle_dir(original)) {
    entry.features = {files::is_regular_file(project::mic_audio_path(original)),
                      files::is_regular_file(project::system_audio_path(original)),
                      files::is_regular_file(project::camera_video_path(original)),
                      files::is_regular_file(project::cursor_data_path(original))};
  }
  return entry;
}

}  // namespace

std::vector<std::pair<std::string, ThumbnailEntry>> generate_thumbnails(const fs::path& config_dir,
                                                                        const std::vector<ThumbnailJob>& jobs,
                                                                        const CancelToken& token) {
  std::vector<std::pair<std::string, ThumbnailEntry>> out;
  for (const auto& job : jobs) {
    if (token && token->load()) break;
    if (job.kind == history_store::HistoryItemKind::Video) {
      out.emplace_back(job.id, recording_thumbnail(config_dir, job.original_path));
    } else {
      out.emplace_back(job.id, ThumbnailEntry{screenshot_thumbnail(config_dir, job.original_path), {}});
    }
  }
  return out;
}

}  // namespace marvokel::history_window
