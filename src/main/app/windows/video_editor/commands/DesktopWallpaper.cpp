// The desktop wallpaper of the Wallpaper tab: fetched from the daemon on the
// background pool with a small picture of it, then offered (or applied) as
// the project's background image.
#include <cmath>

#include <algorithm>

#include <QImageReader>
#include <QPointer>

#include "app/config/ConfigDir.h"
#include "app/daemon/DaemonRequests.h"
#include "app/editor/export/OutputJob.h"
#include "app/render/images/ImageCodec.h"
#include "app/render/images/ImageFormat.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/windows/video_editor/commands/VideoEditorCommands.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "common/files/ContentFile.h"
#include "common/log/Log.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

namespace {

// The tiles are 44.8 px; their pictures are drawn at twice that.
constexpr double kThumbnailSize = 44.8;

struct WallpaperAnswer {
  std::optional<fs::path> path;
  QImage thumbnail;
};

// A picture the daemon sent as data (the root window's, a drawn SVG) becomes
// a file of the app's own, since a project names its background by path:
// written once per picture, in a folder only this user can enter.
std::optional<std::string> kept_wallpaper_file(const std::string& data_url) {
  const auto bytes = images::data_url_bytes(data_url);
  if (!bytes) return std::nullopt;
  const auto format = images::format_from_signature(*bytes);
  if (format != images::ImageFormat::Png && format != images::ImageFormat::Jpeg) return std::nullopt;
  auto kept = files::keep_content_file(config::config_dir() / "desktop-wallpapers", *bytes,
                                       format == images::ImageFormat::Png ? ".png" : ".jpg");
  if (!kept) {
    log::error("video-editor", "could not keep the desktop wallpaper: {}", kept.error());
    return std::nullopt;
  }
  return kept->string();
}

WallpaperAnswer fetch_wallpaper(const VideoEditorCommands::WallpaperSource& source) {
  WallpaperAnswer answer;
  const auto value = source();
  if (!value || value->empty()) return answer;
  answer.path = fs::path(*value);
  QImageReader reader(QString::fromStdString(*value));
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  const int longest = static_cast<int>(std::ceil(2 * kThumbnailSize));
  if (size.isValid() && std::max(size.width(), size.height()) > longest) {
    reader.setScaledSize(size.scaled(longest, longest, Qt::KeepAspectRatio));
  }
  answer.thumbnail = reader.read();
  return answer;
}

}  // namespace

const QImage& VideoEditorCommands::desktop_wallpaper_thumbnail() const {
  static const QImage none;
  return wallpaper_thumbnail_ ? *wallpaper_thumbnail_ : none;
}

void VideoEditorCommands::load_desktop_wallpaper(bool apply) {
  wallpaper_thumbnail_.reset();
  wallpaper_thumbnail_state_ = WallpaperThumbnail::Loading;
  WallpaperSource source = wallpaper_source_;
  if (!source) {
    std::shared_ptr<daemon::DaemonClient> client = context_ ? state::handles(*context_).daemon : nullptr;
    source = [client]() -> std::optional<std::string> {
      if (!client) return std::nullopt;
      auto wallpaper = daemon::get_desktop_wallpaper(*client);
      if (!wallpaper) return std::nullopt;
      if (wallpaper->kind == daemon::DesktopWallpaperResult::Kind::Path) return wallpaper->value;
      return kept_wallpaper_file(wallpaper->value);
    };
  }
  std::optional<model::VideoWallpaperSettings> noted;
  if (apply) noted = document_.state().wallpaper;
  window::run_output_job(
      this, [source = std::move(source)] { return fetch_wallpaper(source); },
      [self = QPointer<VideoEditorCommands>(this), noted](WallpaperAnswer answer) {
        if (self) self->finish_desktop_wallpaper(std::move(answer.path), std::move(answer.thumbnail), noted);
      });
  listener_.refresh_panel();
}

void VideoEditorCommands::finish_desktop_wallpaper(std::optional<fs::path> path, QImage thumbnail,
                                                 std::optional<model::VideoWallpaperSettings> noted) {
  // A file that does not decode is no background: it would compose as black.
  const bool decoded = path && !thumbnail.isNull();
  desktop_wallpaper_path_ = decoded ? path : std::nullopt;
  if (decoded) {
    wallpaper_thumbnail_ = std::make_shared<QImage>(std::move(thumbnail));
    wallpaper_thumbnail_state_ = WallpaperThumbnail::Loaded;
  } else {
    wallpaper_thumbnail_.reset();
    wallpaper_thumbnail_state_ = WallpaperThumbnail::Failed;
  }
  // Applied only when the user left the background alone meanwhile.
  if (noted && decoded && *noted == document_.state().wallpaper) use_desktop_wallpaper(*path);
  if (noted && !decoded) notification::notify_static("Wallpaper unavailable", "The desktop wallpaper could not be read.");
  listener_.refresh_panel();
}

void VideoEditorCommands::use_desktop_wallpaper(const std::filesystem::path& image) {
  desktop_wallpaper_path_ = image;
  document_.set_background_image(image);
}

void VideoEditorCommands::choose_desktop_background() {
  if (desktop_wallpaper_path_) {
    use_desktop_wallpaper(*desktop_wallpaper_path_);
    return;
  }
  // A failed fetch is tried again, and this time the answer is applied.
  if (wallpaper_thumbnail_state_ == WallpaperThumbnail::Failed) load_desktop_wallpaper(true);
}

}  // namespace marvokel::video_editor
