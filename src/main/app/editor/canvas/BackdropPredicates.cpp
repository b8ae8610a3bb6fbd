#include "app/editor/canvas/BackdropPredicates.h"

#include "app/render/WindowFrame.h"

namespace marvokel::window {

bool is_frame_theme(const project::WallpaperSettings& s) {
  return window_frame::theme_colors(s.window_frame.style).has_value();
}

bool wallpaper_needs_backdrop(const project::WallpaperSettings& s, bool layers_attached) {
  if (layers_attached || s.balance) return false;
  return s.shadow > 0 || is_frame_theme(s) || (s.inset > 0 && s.corners > 0);
}

}  // namespace marvokel::window

namespace marvokel::editor {

bool has_backdrop(const project::WallpaperSettings& s, bool skip_inset) {
  if (s.gradient || s.background_image || s.padding > 0) return true;
  if (s.inset <= 0 && !s.balance) {
    if (s.corners > 0 || s.shadow > 0) return true;
  } else if (!skip_inset) {
    return true;
  } else if (s.inset > 0) {
    return true;
  }
  return window::is_frame_theme(s);
}

bool has_backdrop_or(const project::WallpaperSettings& s, bool force) { return force || has_backdrop(s, force); }

bool needs_frame_layer(const project::WallpaperSettings& s, std::size_t layer_count) {
  if (layer_count > 0 || !has_backdrop(s, false)) return false;
  const bool theme = window::is_frame_theme(s);
  if (s.balance) return theme ? false : (s.corners > 0 || s.shadow > 0);
  if (window::wallpaper_needs_backdrop(s, false)) return true;
  if (s.corners > 0 || s.shadow > 0) return false;
  return !theme;
}

}  // namespace marvokel::editor
