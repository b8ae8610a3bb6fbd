#pragma once

#include <map>
#include <optional>
#include <string>

#include <QImage>

#include "app/config/WallpaperConfig.h"
#include "app/editor/wallpaper_sheet/BackgroundFormView.h"
#include "app/video/project/WallpaperSettings.h"

// What the background sheet is drawn from: a snapshot of the editor's state
// taken at each render.
namespace marvokel::wallpaper_sheet {

enum class DesktopLookup { Pending, Loaded, Failed };

// A custom image background's thumbnail, by URL.
struct Thumbnail {
  enum class State { Loading, Ready, Failed };
  State state = State::Loading;
  QImage image;
};

struct WallpaperSheetInputs {
  project::WallpaperSettings wallpaper;
  config::WallpaperConfig config;
  std::optional<std::string> chosen_preset_id;
  bool preset_form_open = false;
  DesktopLookup desktop = DesktopLookup::Pending;
  QImage desktop_image;
  std::optional<std::string> desktop_url;  // the desktop's picture, once known
  std::map<std::string, Thumbnail> thumbnails;
  bool layers_attached = false;
  bool closing = false;
  std::optional<BackgroundFormView> background_form;
  bool picker_busy = false;
};

}  // namespace marvokel::wallpaper_sheet
