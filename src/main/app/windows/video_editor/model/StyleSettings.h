#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json/Json.h"

// The section records of a video project (state.json): one field per key of
// the section, in the file's order. Default-constructed records hold the
// values a missing key gets, so a missing section and an empty one read the
// same. Each reader is lenient (unknown keys skipped, missing keys at their
// defaults, an array read by position) and strict about types: a value of the
// wrong type fails the whole section. Writers put every key in file order.
namespace marvokel::model {

struct CursorStyle {
  bool enabled = true;
  double size = 100.0;
  std::string color = "#000000";
  std::string border_color = "#ffffff";
  double border_width = 2.0;
  double smoothing = 0.5;
  bool show_click_highlight = true;
  std::string click_highlight_color = "rgba(255, 200, 0, 0.5)";
  double click_highlight_radius = 30.0;
  double click_highlight_duration = 15.0;
  bool hide_on_idle = false;
  double hide_on_idle_timeout = 2.0;
  bool show_trail = false;
  double trail_length = 10.0;
  double trail_opacity_decay = 0.8;
  bool motion_blur = true;
  double motion_blur_strength = 0.5;
  std::optional<std::string> custom_cursor_image;  // written only when set

  static std::expected<CursorStyle, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const CursorStyle&) const = default;
};

struct CameraStyle {
  bool visible = true;
  std::string position = "bottom-right";
  std::string shape = "square";
  std::string size = "medium";
  double border_radius = 50.0;
  double padding = 3.0;
  double shadow = 100.0;
  bool mirrored = true;

  static std::expected<CameraStyle, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const CameraStyle&) const = default;
};

struct KeyboardStyle {
  bool visible = false;
  double display_duration = 1.0;
  std::string position = "bottom-center";
  std::string font_size = "medium";
  double opacity = 0.75;

  static std::expected<KeyboardStyle, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const KeyboardStyle&) const = default;
};

struct SubtitleStyle {
  bool visible = true;
  std::string font_size = "medium";
  std::string position = "bottom";
  std::string background_color = "dark";
  double opacity = 0.9;

  static std::expected<SubtitleStyle, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const SubtitleStyle&) const = default;
};

struct AudioStyle {
  bool system_audio_enabled = true;
  bool mic_audio_enabled = true;
  double system_audio_volume = 1.0;
  double mic_audio_volume = 1.0;
  bool keyboard_sound_enabled = false;
  double keyboard_sound_volume = 0.7;
  std::string keyboard_sound_type = "cherry-blue";

  static std::expected<AudioStyle, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const AudioStyle&) const = default;
};

struct ZoomSettings {
  double transition_in_duration = 1.2;
  double transition_out_duration = 1.2;
  std::string easing = "ease-in-out";
  double follow_smoothness = 0.3;
  double look_ahead = 0.12;

  static std::expected<ZoomSettings, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const ZoomSettings&) const = default;
};

// Everything off or none by default. "gradient" and "aspectRatio" are free
// JSON values kept as read; null is none.
struct VideoWallpaperSettings {
  bool enabled = false;
  std::optional<json::Json> gradient;
  std::optional<std::string> background_image;  // always written (null when none)
  double padding = 0;
  double corners = 0;
  double shadow = 0;
  std::optional<json::Json> aspect_ratio;
  bool device_frame = false;

  static std::expected<VideoWallpaperSettings, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const VideoWallpaperSettings&) const = default;
};

struct FirstFrameSettings {
  bool enabled = false;
  std::optional<std::string> image_data;  // always written (null when none)
  std::string fit = "cover";

  static std::expected<FirstFrameSettings, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const FirstFrameSettings&) const = default;
};

// One row of the export preset table.
struct ExportPreset {
  std::string_view resolution;
  std::string_view quality_preset;
  std::string_view frame_rate;
};

struct ExportSettings {
  std::string format = "mp4";
  std::string resolution = "4k";
  std::string quality_preset = "studio";
  std::string frame_rate = "30";  // a number as text
  bool open_in_finder = true;

  static std::expected<ExportSettings, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const ExportSettings&) const = default;

  // The "gif" row for exactly "gif", else the "mp4" row.
  static ExportPreset preset_for_format(std::string_view format);
  // Resolution, quality and frame rate from the preset of the current format.
  static void apply_preset(ExportSettings& settings);
  // Coerces every choice into the set its format allows.
  static void normalize(ExportSettings& settings);
};

// The export panel's label of a format or quality preset value; none for a
// value outside their sets.
std::optional<std::string_view> export_choice_label(std::string_view value);

struct EditorUiState {
  bool sidebar_open = true;
  std::string sidebar_tab = "cursor";
  bool scrub_audio_enabled = false;
  std::optional<double> timeline_height;  // written only when set

  static std::expected<EditorUiState, std::string> deserialize(const json::Json& value);
  json::Json serialize() const;
  bool operator==(const EditorUiState&) const = default;
};

// The sidebar slider's step for `slider_id`: (listed, step); an unlisted id
// gives (false, 0).
std::pair<bool, double> slider_step(std::string_view slider_id);

}  // namespace marvokel::model
