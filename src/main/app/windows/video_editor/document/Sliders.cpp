// The sidebar sliders and the aspect-ratio presets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "app/windows/video_editor/EditValues.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"

namespace marvokel::video_editor {

using model::VideoEditorState;

void VideoEditorDocument::set_zoom_level(float value, double step) {
  const double q = snap_slider(value, step);
  edit_selected_zoom([q](model::ZoomSegment& zoom) { zoom.zoom_level = q; });
}

void VideoEditorDocument::set_zoom_speed(float value, double step) {
  const double q = snap_slider(value, step);
  edit_selected_zoom([q](model::ZoomSegment& zoom) {
    zoom.transition_in_duration = q;
    zoom.transition_out_duration = q;
  });
}

void VideoEditorDocument::set_zoom_follow_smoothness(float value, double step) {
  const double q = snap_slider(value, step);
  edit_state([q](VideoEditorState& s) { s.zoom_settings.follow_smoothness = q; });
}

void VideoEditorDocument::set_zoom_look_ahead(float value, double step) {
  const double q = snap_slider(value, step);
  edit_state([q](VideoEditorState& s) { s.zoom_settings.look_ahead = q; });
}

void VideoEditorDocument::set_keyboard_sound_volume(float value, double step) {
  const double q = snap_slider(value, step);
  edit_state([q](VideoEditorState& s) { s.audio_style.keyboard_sound_volume = q; });
}

void VideoEditorDocument::set_camera_padding(float value, double step) {
  const double q = snap_slider_whole(value, step);
  edit_state([q](VideoEditorState& s) { s.camera_style.padding = q; });
}

void VideoEditorDocument::set_camera_corners(float value, double step) {
  const double q = snap_slider_whole(value, step);
  edit_state([q](VideoEditorState& s) { s.camera_style.border_radius = q; });
}

void VideoEditorDocument::set_camera_shadow(float value, double step) {
  const double q = snap_slider_whole(value, step);
  edit_state([q](VideoEditorState& s) { s.camera_style.shadow = q; });
}

void VideoEditorDocument::set_cursor_size(float value, double step) {
  const double q = snap_slider_whole(value, step);
  edit_state([q](VideoEditorState& s) { s.cursor_style.size = q; });
}

void VideoEditorDocument::set_cursor_smoothing(float value, double step) {
  const double q = snap_slider(value, step);
  edit_state([q](VideoEditorState& s) { s.cursor_style.smoothing = q; });
}

void VideoEditorDocument::set_cursor_blur_strength(float value, double step) {
  const double q = snap_slider(value, step);
  edit_state([q](VideoEditorState& s) { s.cursor_style.motion_blur_strength = q; });
}

void VideoEditorDocument::set_cursor_idle_timeout(float value, double step) {
  const double q = snap_slider(value, step);
  edit_state([q](VideoEditorState& s) { s.cursor_style.hide_on_idle_timeout = q; });
}

void VideoEditorDocument::set_background_padding(float value, double step) {
  const double q = snap_slider_whole(value, step);
  edit_state([q](VideoEditorState& s) { s.wallpaper.padding = q; });
}

void VideoEditorDocument::set_background_corners(float value, double step) {
  const double q = snap_slider_whole(value, step);
  edit_state([q](VideoEditorState& s) { s.wallpaper.corners = q; });
}

void VideoEditorDocument::set_background_shadow(float value, double step) {
  const double q = snap_slider_whole(value, step);
  edit_state([q](VideoEditorState& s) { s.wallpaper.shadow = q; });
}

void VideoEditorDocument::set_drawing_stroke_width(float value, double step) {
  const double q = snap_slider_whole(value, step);
  drawing_options_.stroke_width = q;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::number(editor::StyleKind::StrokeWidth, q));
}

void VideoEditorDocument::set_drawing_redact_intensity(float value, double step) {
  const double q = snap_slider_whole(value, step);
  drawing_options_.redact_intensity = q;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::number(editor::StyleKind::RedactIntensity, q));
}

void VideoEditorDocument::set_music_clip_volume(const std::string& clip_id, float value, double step) {
  const double q = snap_slider_unit(value, step);
  edit_state([&](VideoEditorState& s) {
    auto it = std::find_if(s.music_tracks.begin(), s.music_tracks.end(),
                           [&](const model::MusicTrack& t) { return t.id == clip_id; });
    if (it == s.music_tracks.end()) return;
    if (it->source == "music") {
      it->volume = q;
      return;
    }
    // The recording's own sound is one track however the clips cut it.
    for (model::MusicTrack& track : s.music_tracks)
      if (track.source == it->source) track.volume = q;
  });
}

namespace {

// A float to a 32-bit integer the way a saturating cast does: NaN as 0.
std::int32_t saturating_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

void VideoEditorDocument::set_aspect_ratio(std::optional<std::pair<double, double>> ratio) {
  edit_state([&](VideoEditorState& s) {
    if (!ratio) {
      s.wallpaper.aspect_ratio.reset();
      return;
    }
    const auto [w, h] = *ratio;
    const std::string name =
        (w == 0 && h == 0) ? std::string("Free") : fmt::format("{}:{}", saturating_i32(w), saturating_i32(h));
    json::Json object = json::Json::object();
    object["name"] = name;
    object["width"] = w;
    object["height"] = h;
    s.wallpaper.aspect_ratio = std::move(object);
  });
}

}  // namespace marvokel::video_editor
