// The panels' listeners: each converts the control's value and sets one
// field (or a small group) through its path: the edit core, the export
// settings edit, or the drawing tool's style.
#include <algorithm>

#include "app/editor/annotations/AnnotationEdits.h"
#include "app/windows/video_editor/EditValues.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"

namespace marvokel::video_editor {

using model::VideoEditorState;

// ---- Export settings (outside the undo history) ----

void VideoEditorDocument::set_export_format(const std::optional<std::string>& value) {
  if (value) edit_export_settings([&](model::ExportSettings& s) { s.format = *value; });
}
void VideoEditorDocument::set_export_resolution(const std::optional<std::string>& value) {
  if (value) edit_export_settings([&](model::ExportSettings& s) { s.resolution = *value; });
}
void VideoEditorDocument::set_export_quality(const std::optional<std::string>& value) {
  if (value) edit_export_settings([&](model::ExportSettings& s) { s.quality_preset = *value; });
}
void VideoEditorDocument::set_export_frame_rate(const std::optional<std::string>& value) {
  if (value) edit_export_settings([&](model::ExportSettings& s) { s.frame_rate = *value; });
}
void VideoEditorDocument::set_export_open_in_finder(bool value) {
  edit_export_settings([&](model::ExportSettings& s) { s.open_in_finder = value; });
}

// ---- Style sections ----

void VideoEditorDocument::set_first_frame_fit(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.first_frame.fit = value; });
}
void VideoEditorDocument::set_subtitle_background(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.subtitle_style.background_color = value; });
}
void VideoEditorDocument::set_subtitle_position(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.subtitle_style.position = value; });
}
void VideoEditorDocument::set_subtitle_font_size(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.subtitle_style.font_size = value; });
}
void VideoEditorDocument::set_subtitles_visible(bool value) {
  edit_state([&](VideoEditorState& s) { s.subtitle_style.visible = value; });
}
void VideoEditorDocument::reset_subtitle_style() {
  edit_state([](VideoEditorState& s) { s.subtitle_style = model::SubtitleStyle{}; });
}
void VideoEditorDocument::set_keyboard_font_size(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.keyboard_style.font_size = value; });
}
void VideoEditorDocument::set_keyboard_visible(bool value) {
  edit_state([&](VideoEditorState& s) { s.keyboard_style.visible = value; });
}
void VideoEditorDocument::reset_keyboard_style() {
  edit_state([](VideoEditorState& s) { s.keyboard_style = model::KeyboardStyle{}; });
}
void VideoEditorDocument::set_keyboard_sound_type(const std::optional<std::string>& value) {
  if (value) edit_state([&](VideoEditorState& s) { s.audio_style.keyboard_sound_type = *value; });
}
void VideoEditorDocument::set_keyboard_sound_enabled(bool value) {
  edit_state([&](VideoEditorState& s) { s.audio_style.keyboard_sound_enabled = value; });
}
void VideoEditorDocument::set_camera_position(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.camera_style.position = value; });
}
void VideoEditorDocument::set_camera_shape(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.camera_style.shape = value; });
}
void VideoEditorDocument::set_camera_size(const std::string& value) {
  edit_state([&](VideoEditorState& s) { s.camera_style.size = value; });
}
void VideoEditorDocument::set_camera_mirrored(bool value) {
  edit_state([&](VideoEditorState& s) { s.camera_style.mirrored = value; });
}
void VideoEditorDocument::set_camera_visible(bool value) {
  edit_state([&](VideoEditorState& s) { s.camera_style.visible = value; });
}
void VideoEditorDocument::reset_camera_style() {
  edit_state([](VideoEditorState& s) { s.camera_style = model::CameraStyle{}; });
}
void VideoEditorDocument::set_cursor_color(const std::optional<std::string>& value) {
  if (value) edit_state([&](VideoEditorState& s) { s.cursor_style.color = *value; });
}
void VideoEditorDocument::set_cursor_border_color(const std::optional<std::string>& value) {
  if (value) edit_state([&](VideoEditorState& s) { s.cursor_style.border_color = *value; });
}
void VideoEditorDocument::set_cursor_enabled(bool value) {
  edit_state([&](VideoEditorState& s) { s.cursor_style.enabled = value; });
}
void VideoEditorDocument::set_cursor_hide_on_idle(bool value) {
  edit_state([&](VideoEditorState& s) { s.cursor_style.hide_on_idle = value; });
}
void VideoEditorDocument::set_cursor_motion_blur(bool value) {
  edit_state([&](VideoEditorState& s) { s.cursor_style.motion_blur = value; });
}
void VideoEditorDocument::reset_cursor_style() {
  edit_state([](VideoEditorState& s) { s.cursor_style = model::CursorStyle{}; });
}

// ---- Music ----

void VideoEditorDocument::set_music_clip_speed(const std::string& clip_id, const std::optional<std::string>& value) {
  if (!value) return;
  const auto speed = read_number_text(*value);
  if (!speed) return;
  edit_state([&](VideoEditorState& s) {
    auto it = std::find_if(s.music_tracks.begin(), s.music_tracks.end(),
                           [&](const model::MusicTrack& t) { return t.id == clip_id; });
    if (it != s.music_tracks.end()) it->speed = std::max(*speed, 0.01);
  });
}

void VideoEditorDocument::set_music_group_enabled(const std::string& group_key, bool enabled) {
  edit_state([&](VideoEditorState& s) {
    for (auto& track : s.music_tracks)
      if ((track.group_id.empty() ? track.id : track.group_id) == group_key) track.enabled = enabled;
  });
}

void VideoEditorDocument::remove_music_clip(const std::string& clip_id) {
  if (!recording_path_) return;
  edit_state([&](VideoEditorState& s) {
    std::erase_if(s.music_tracks, [&](const model::MusicTrack& t) { return t.id == clip_id; });
  });
}

// ---- Background ----

namespace {

// A chosen background always shows with some padding around the video.
void enable_background(model::VideoWallpaperSettings& wallpaper) {
  wallpaper.enabled = true;
  if (wallpaper.padding == 0) wallpaper.padding = 50;
}

}  // namespace

void VideoEditorDocument::disable_background() {
  edit_state([](VideoEditorState& s) { s.wallpaper.enabled = false; });
}

void VideoEditorDocument::set_background_preset(const std::string& preset_id) {
  edit_state([&](VideoEditorState& s) {
    enable_background(s.wallpaper);
    s.wallpaper.gradient = json::Json{{"id", preset_id}, {"colors", json::Json::array()}, {"angle", 0}};
    s.wallpaper.background_image.reset();
  });
}

void VideoEditorDocument::set_background_gradient(const std::string& id, const std::vector<std::string>& colors,
                                                double angle) {
  edit_state([&](VideoEditorState& s) {
    enable_background(s.wallpaper);
    s.wallpaper.gradient = json::Json{{"id", id}, {"colors", colors}, {"angle", angle}};
    s.wallpaper.background_image.reset();
  });
}

void VideoEditorDocument::set_background_image(const std::filesystem::path& image) {
  edit_state([&](VideoEditorState& s) {
    enable_background(s.wallpaper);
    s.wallpaper.background_image = image.string();
    s.wallpaper.gradient.reset();
  });
}

void VideoEditorDocument::set_device_frame(bool value) {
  edit_state([&](VideoEditorState& s) { s.wallpaper.device_frame = value; });
}

// ---- Zoom segment of the selection ----

std::optional<std::string> VideoEditorDocument::selected_zoom_segment_id() const {
  if (!selection_) return std::nullopt;
  const auto& zooms = state_.zoom_segments;
  const bool found = std::any_of(zooms.begin(), zooms.end(),
                                 [&](const model::ZoomSegment& z) { return z.id == selection_->id; });
  return found ? std::optional(selection_->id) : std::nullopt;
}

void VideoEditorDocument::edit_selected_zoom(const std::function<void(model::ZoomSegment&)>& change) {
  if (!selection_) return;
  const std::string id = selection_->id;
  edit_state([&](VideoEditorState& s) {
    for (auto& zoom : s.zoom_segments) {
      if (zoom.id == id) {
        change(zoom);
        break;
      }
    }
  });
}

void VideoEditorDocument::set_zoom_target_mode(const std::string& value) {
  edit_selected_zoom([&](model::ZoomSegment& zoom) {
    zoom.target_mode = value;
    if (value == "manual" && !zoom.focus_point) zoom.focus_point = model::FocusPoint{0.5, 0.5};
  });
}

void VideoEditorDocument::reset_zoom_level() {
  edit_selected_zoom([](model::ZoomSegment& zoom) { zoom.zoom_level = model::kDefaultZoomLevel; });
}

void VideoEditorDocument::reset_zoom_speed() {
  edit_selected_zoom([](model::ZoomSegment& zoom) {
    zoom.transition_in_duration.reset();
    zoom.transition_out_duration.reset();
  });
}

// ---- Items ----

void VideoEditorDocument::remove_track_item(TrackKind kind, const std::string& id) {
  if (selection_ && selection_->id == id) selection_.reset();
  edit_state([&](VideoEditorState& s) {
    auto same_id = [&](const auto& item) { return item.id == id; };
    switch (kind) {
      case TrackKind::Zoom: std::erase_if(s.zoom_segments, same_id); return;
      case TrackKind::Camera: std::erase_if(s.camera_segments, same_id); return;
      case TrackKind::Drawing: std::erase_if(s.drawing_segments, same_id); return;
      case TrackKind::Music: std::erase_if(s.music_tracks, same_id); return;
      case TrackKind::Clips:
      case TrackKind::All: break;
    }
    // The last clip stays: a project always has something to play.
    if (s.segments.size() < 2) return;
    auto it = std::find_if(s.segments.begin(), s.segments.end(), same_id);
    if (it != s.segments.end()) s.segments.erase(it);
  });
}

// ---- Drawing ----

void VideoEditorDocument::set_drawing_text(const std::string& text) {
  drawing_text_ = text;
  if (!selection_) return;
  const std::string id = selection_->id;
  edit_state([&](VideoEditorState& s) {
    for (auto& drawing : s.drawing_segments) {
      if (drawing.id != id) continue;
      for (auto& annotation : drawing.annotations)
        if (auto* t = annotation.get_if<editor::Annotation::Text>()) t->text = text;
    }
  });
}

void VideoEditorDocument::set_drawing_tool(const std::string& tool) {
  drawing_options_.tool = tool;
  listener_.redraw();
}

void VideoEditorDocument::apply_drawing_option(const editor::StyleChange& change) {
  if (!selection_) return;
  const std::string id = selection_->id;
  edit_state([&](VideoEditorState& s) {
    for (auto& drawing : s.drawing_segments) {
      if (drawing.id != id) continue;
      for (auto& annotation : drawing.annotations) {
        if (change.kind == editor::StyleKind::HighlightOpacity) {
          auto* highlight = annotation.get_if<editor::Annotation::Highlight>();
          if (highlight && change.number_value()) highlight->opacity = *change.number_value();
        } else {
          (void)annotations::apply_style(annotation, change);
        }
      }
    }
  });
}

void VideoEditorDocument::set_drawing_color(const std::string& color, bool highlight) {
  if (highlight) {
    drawing_options_.highlight_color = color;
    listener_.redraw();
    apply_drawing_option(editor::StyleChange::text(editor::StyleKind::HighlightColor, color));
  } else {
    drawing_options_.color = color;
    listener_.redraw();
    apply_drawing_option(editor::StyleChange::text(editor::StyleKind::Color, color));
  }
}

void VideoEditorDocument::set_drawing_arrow_style(const std::optional<std::string>& value) {
  if (!value) return;
  drawing_options_.arrow_style = *value;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::text(editor::StyleKind::ArrowStyle, *value));
}

void VideoEditorDocument::set_drawing_number_style(const std::optional<std::string>& value) {
  if (!value) return;
  drawing_options_.number_style = *value;
  listener_.redraw();
}

void VideoEditorDocument::set_drawing_number_size(const std::string& value) {
  drawing_options_.number_size = value;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::text(editor::StyleKind::NumberSize, value));
}

void VideoEditorDocument::set_drawing_number_start(const std::optional<std::string>& value) {
  const auto number = value ? read_number_text(*value) : std::nullopt;
  if (!number) return;
  drawing_options_.number_start = *number;
  listener_.redraw();
}

void VideoEditorDocument::set_drawing_font_size(const std::optional<std::string>& value) {
  const auto number = value ? read_number_text(*value) : std::nullopt;
  if (!number) return;
  drawing_options_.font_size = *number;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::number(editor::StyleKind::TextFontSize, *number));
}

void VideoEditorDocument::set_drawing_font_family(const std::optional<std::string>& value) {
  if (!value) return;
  drawing_options_.font_family = *value;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::text(editor::StyleKind::TextFontFamily, *value));
}

void VideoEditorDocument::set_drawing_redact_style(const std::optional<std::string>& value) {
  if (!value) return;
  drawing_options_.redact_style = *value;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::text(editor::StyleKind::RedactStyle, *value));
}

void VideoEditorDocument::set_drawing_fill_mode(const std::string& value) {
  drawing_options_.shape_fill_mode = value;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::text(editor::StyleKind::ShapeFillMode, value));
}

void VideoEditorDocument::set_drawing_highlight_opacity(const std::optional<std::string>& value) {
  const auto number = value ? read_number_text(*value) : std::nullopt;
  if (!number) return;
  drawing_options_.highlight_opacity = *number;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::number(editor::StyleKind::HighlightOpacity, *number));
}

void VideoEditorDocument::set_drawing_text_background(bool value) {
  drawing_options_.text_background = value;
  listener_.redraw();
  apply_drawing_option(editor::StyleChange::flag(editor::StyleKind::TextBackground, value));
}

}  // namespace marvokel::video_editor
