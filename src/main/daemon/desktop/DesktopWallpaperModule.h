#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "daemon/core/Module.h"

namespace marvokel::daemon {

// Where the module looks; the defaults read the real desktop. Main thread.
struct DesktopWallpaperSources {
  // The picture file the desktop's settings name, if any.
  std::function<std::optional<std::string>()> pictureSettingPath;
  // The desktop's own picture on the main display, if it can be had.
  std::function<std::optional<QImage>()> desktopPicture;
  // The current hour of the day, 0..23, local time.
  std::function<int()> currentHour;
  // Now, for a slideshow's picture of the moment.
  std::function<std::time_t()> currentTime;
  // The main display's size in pixels, if known.
  std::function<std::optional<QSize>()> displaySize;

  static DesktopWallpaperSources system();
};

// Which picture of a time-of-day wallpaper holding `count` pictures shows at
// `hour`; 0 for a single picture. Pure.
int dynamicWallpaperIndex(int count, int hour);

// "desktop-wallpaper": the user's desktop picture as a file path or as JPEG data.
class DesktopWallpaperModule final : public ContractModule<protocol::DaemonContract::DesktopWallpaper> {
 public:
  explicit DesktopWallpaperModule(LineWriter& out, DesktopWallpaperSources sources = DesktopWallpaperSources::system())
      : ContractModule(out), sources_(std::move(sources)) {}

  void handleGet(const std::string& requestId);
  std::optional<std::string> getDesktopWallpaperPath();
  std::optional<QByteArray> getWallpaperImageData();
  std::optional<QByteArray> extractImageFromHEIC(const std::string& path);
  static std::optional<QByteArray> encodeJPEG(const QImage& image);

 private:
  // The picture the settings name: through a slideshow description, the one
  // it shows now.
  std::optional<std::string> settingPicture();
  // A picture that decodes but not in a format the editor opens (a drawing,
  // for one), made at the display's size.
  std::optional<QImage> renderPicture(const std::string& path);

  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;

  DesktopWallpaperSources sources_;
};

}  // namespace marvokel::daemon
