#include "daemon/desktop/DesktopWallpaperModule.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "common/protocol/ErrorCodes.h"
#include "daemon/capture/ImageConversion.h"
#include "daemon/desktop/GnomeSlideshow.h"
#include "daemon/platform/DesktopPictureSetting.h"
#include "platform/DesktopPicture.h"
#include "platform/Displays.h"

namespace marvokel::daemon {

namespace fs = std::filesystem;

namespace {

bool endsWithHeic(const std::string& path) {
  if (path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 5);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".heic";
}

// Formats the editor opens from a path (the others are sent as pictures).
bool editorOpens(const QByteArray& format) {
  static const QByteArray kFormats[] = {"png", "jpeg", "jpg", "gif", "webp", "tiff", "tif", "bmp", "ico",
                                        "pbm", "pgm", "ppm"};
  return std::find(std::begin(kFormats), std::end(kFormats), format) != std::end(kFormats);
}

// The file's format as its content says, when it holds a picture of some size.
std::optional<QByteArray> pictureFormat(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return std::nullopt;
  const QSize size = reader.size();
  if (size.isValid() && size.isEmpty()) return std::nullopt;
  return reader.format();
}

std::optional<QSize> mainDisplaySize() {
  const auto displays = marvokel::platform::listDisplays();
  if (displays.empty()) return std::nullopt;
  return QSize(displays.front().frame.width, displays.front().frame.height);
}

std::optional<QImage> mainDisplayPicture() {
  const auto displays = marvokel::platform::listDisplays();
  if (displays.empty()) return std::nullopt;
  // The picture a setter published or the desktop window shows, else the
  // root window as the screen shows it (a picture set without publishing it,
  // or a bare colour).
  auto picture = marvokel::platform::desktopPicture(displays.front().frame);
  if (!picture) picture = marvokel::platform::rootBackgroundPicture(displays.front().frame);
  if (!picture) return std::nullopt;
  return toQImage(*picture);
}

int localHour() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour;
}

}  // namespace

DesktopWallpaperSources DesktopWallpaperSources::system() {
  return {backends::desktopPictureSettingPath, mainDisplayPicture, localHour, [] { return std::time(nullptr); },
          mainDisplaySize};
}

int dynamicWallpaperIndex(int count, int hour) {
  if (count < 2) return 0;
  return std::min(count - 1, count * hour / 24);
}

void DesktopWallpaperModule::handleMethod(Method method, const std::optional<protocol::Params>&,
                                          const std::string& requestId) {
  switch (method) {
    case Method::get:
      handleGet(requestId);
      return;
  }
}

void DesktopWallpaperModule::handleGet(const std::string& requestId) {
  if (auto path = getDesktopWallpaperPath()) {
    respond(requestId, json::Json{{"type", "path"}, {"value", *path}});
    return;
  }
  if (auto data = getWallpaperImageData()) {
    std::string url = "data:image/jpeg;base64,";
    url += data->toBase64().toStdString();
    respond(requestId, json::Json{{"type", "data"}, {"value", std::move(url)}});
    return;
  }
  respondError(requestId, protocol::error_code::kWallpaperUnavailable, "Could not get desktop wallpaper");
}

std::optional<std::string> DesktopWallpaperModule::settingPicture() {
  auto path = sources_.pictureSettingPath ? sources_.pictureSettingPath() : std::nullopt;
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec) || endsWithHeic(*path)) return path;
  QFile file(QString::fromStdString(*path));
  if (!file.open(QIODevice::ReadOnly)) return path;
  // Descriptions are a few kilobytes; a picture is never one.
  const QByteArray head = file.read(64 * 1024);
  if (!slideshow::looksLikeSlideshow(head)) return path;
  const auto show = slideshow::parse(head + file.readAll(), fs::path(*path).parent_path().string());
  if (!show) return std::nullopt;
  const QSize display = sources_.displaySize ? sources_.displaySize().value_or(QSize()) : QSize();
  const std::time_t now = sources_.currentTime ? sources_.currentTime() : std::time(nullptr);
  return slideshow::currentPicture(*show, now, display.width(), display.height());
}

std::optional<std::string> DesktopWallpaperModule::getDesktopWallpaperPath() {
  const auto path = settingPicture();
  if (!path) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec) || endsWithHeic(*path)) return std::nullopt;
  // Only a picture the editor can open goes by its path.
  const auto format = pictureFormat(*path);
  if (!format || !editorOpens(*format)) return std::nullopt;
  return path;
}

std::optional<QImage> DesktopWallpaperModule::renderPicture(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || endsWithHeic(path) || !pictureFormat(path)) return std::nullopt;
  QImageReader reader(QString::fromStdString(path));
  reader.setDecideFormatFromContent(true);
  const QSize natural = reader.size();
  const auto display = sources_.displaySize ? sources_.displaySize() : std::nullopt;
  // A drawing has no size of its own worth keeping: it fills the display.
  if (natural.isValid() && display && !display->isEmpty() && (reader.format() == "svg" || reader.format() == "svgz")) {
    reader.setScaledSize(natural.scaled(*display, Qt::KeepAspectRatioByExpanding));
  }
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QByteArray> DesktopWallpaperModule::getWallpaperImageData() {
  if (auto path = sources_.pictureSettingPath ? sources_.pictureSettingPath() : std::nullopt;
      path && endsWithHeic(*path)) {
    std::error_code ec;
    fs::path movie = fs::canonical(*path, ec);
    if (!ec) {
      // The moving companion of a dynamic wallpaper: the screen shows that, not the still picture.
      movie.replace_extension(".mov");
      if (!fs::exists(movie, ec)) {
        if (auto data = extractImageFromHEIC(*path)) return data;
      }
    }
  }
  if (auto path = settingPicture()) {
    if (auto picture = renderPicture(*path)) return encodeJPEG(*picture);
  }
  // Nothing the settings name decodes: what the desktop shows.
  if (auto picture = sources_.desktopPicture ? sources_.desktopPicture() : std::nullopt) return encodeJPEG(*picture);
  return std::nullopt;
}

std::optional<QByteArray> DesktopWallpaperModule::extractImageFromHEIC(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  const int count = reader.imageCount();
  if (count <= 0 || !reader.canRead()) return std::nullopt;
  const int index = dynamicWallpaperIndex(count, sources_.currentHour ? sources_.currentHour() : 0);
  if (index > 0 && !reader.jumpToImage(index)) return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return encodeJPEG(image);
}

std::optional<QByteArray> DesktopWallpaperModule::encodeJPEG(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", 85)) return std::nullopt;
  return data;
}

}  // namespace marvokel::daemon
