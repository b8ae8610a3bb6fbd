#include "app/windows/video_editor/model/StyleSettings.h"

#include <algorithm>
#include <array>

#include "app/windows/video_editor/model/RecordTable.h"

namespace marvokel::model {
namespace {

using detail::Field;
using detail::Presence;
using json::Json;

template <typename R, std::size_t N>
std::expected<R, std::string> read(const Json& value, std::string_view name, const std::array<Field<R>, N>& fields) {
  return detail::read_record<R>(value, name, std::span<const Field<R>>(fields));
}

template <typename R, std::size_t N>
Json write(const R& record, const std::array<Field<R>, N>& fields) {
  return detail::write_record<R>(record, std::span<const Field<R>>(fields));
}

using C = CursorStyle;
const std::array<Field<C>, 18> kCursorFields{{
    {"enabled", &C::enabled},
    {"size", &C::size},
    {"color", &C::color},
    {"borderColor", &C::border_color},
    {"borderWidth", &C::border_width},
    {"smoothing", &C::smoothing},
    {"showClickHighlight", &C::show_click_highlight},
    {"clickHighlightColor", &C::click_highlight_color},
    {"clickHighlightRadius", &C::click_highlight_radius},
    {"clickHighlightDuration", &C::click_highlight_duration},
    {"hideOnIdle", &C::hide_on_idle},
    {"hideOnIdleTimeout", &C::hide_on_idle_timeout},
    {"showTrail", &C::show_trail},
    {"trailLength", &C::trail_length},
    {"trailOpacityDecay", &C::trail_opacity_decay},
    {"motionBlur", &C::motion_blur},
    {"motionBlurStrength", &C::motion_blur_strength},
    {"customCursorImage", &C::custom_cursor_image, Presence::when_set},
}};

using Cam = CameraStyle;
const std::array<Field<Cam>, 8> kCameraFields{{
    {"visible", &Cam::visible},
    {"position", &Cam::position},
    {"shape", &Cam::shape},
    {"size", &Cam::size},
    {"borderRadius", &Cam::border_radius},
    {"padding", &Cam::padding},
    {"shadow", &Cam::shadow},
    {"mirrored", &Cam::mirrored},
}};

using K = KeyboardStyle;
const std::array<Field<K>, 5> kKeyboardFields{{
    {"visible", &K::visible},
    {"displayDuration", &K::display_duration},
    {"position", &K::position},
    {"fontSize", &K::font_size},
    {"opacity", &K::opacity},
}};

using S = SubtitleStyle;
const std::array<Field<S>, 5> kSubtitleFields{{
    {"visible", &S::visible},
    {"fontSize", &S::font_size},
    {"position", &S::position},
    {"backgroundColor", &S::background_color},
    {"opacity", &S::opacity},
}};

using A = AudioStyle;
const std::array<Field<A>, 7> kAudioFields{{
    {"systemAudioEnabled", &A::system_audio_enabled},
    {"micAudioEnabled", &A::mic_audio_enabled},
    {"systemAudioVolume", &A::system_audio_volume},
    {"micAudioVolume", &A::mic_audio_volume},
    {"keyboardSoundEnabled", &A::keyboard_sound_enabled},
    {"keyboardSoundVolume", &A::keyboard_sound_volume},
    {"keyboardSoundType", &A::keyboard_sound_type},
}};

using Z = ZoomSettings;
const std::array<Field<Z>, 5> kZoomFields{{
    {"transitionInDuration", &Z::transition_in_duration},
    {"transitionOutDuration", &Z::transition_out_duration},
    {"easing", &Z::easing},
    {"followSmoothness", &Z::follow_smoothness},
    {"lookAhead", &Z::look_ahead},
}};

using W = VideoWallpaperSettings;
const std::array<Field<W>, 8> kWallpaperFields{{
    {"enabled", &W::enabled},
    {"gradient", &W::gradient},
    {"backgroundImage", &W::background_image},
    {"padding", &W::padding},
    {"corners", &W::corners},
    {"shadow", &W::shadow},
    {"aspectRatio", &W::aspect_ratio},
    {"deviceFrame", &W::device_frame},
}};

using F = FirstFrameSettings;
const std::array<Field<F>, 3> kFirstFrameFields{{
    {"enabled", &F::enabled},
    {"imageData", &F::image_data},
    {"fit", &F::fit},
}};

using E = ExportSettings;
const std::array<Field<E>, 5> kExportFields{{
    {"format", &E::format},
    {"resolution", &E::resolution},
    {"qualityPreset", &E::quality_preset},
    {"frameRate", &E::frame_rate},
    {"openInFinder", &E::open_in_finder},
}};

using U = EditorUiState;
const std::array<Field<U>, 4> kUiFields{{
    {"sidebarOpen", &U::sidebar_open},
    {"sidebarTab", &U::sidebar_tab},
    {"scrubAudioEnabled", &U::scrub_audio_enabled},
    {"timelineHeight", &U::timeline_height, Presence::when_set},
}};

// The export choices and their labels.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kFormats{{{"mp4", "MP4"}, {"gif", "GIF"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kQualityPresets{
    {{"studio", "Studio"}, {"social", "Social Media"}, {"web", "Web"}, {"web-low", "Web (Low)"}}};
constexpr std::array<std::string_view, 5> kMp4Resolutions{"original", "4k", "1080p", "720p", "480p"};
constexpr std::array<std::string_view, 3> kGifResolutions{"1080p", "720p", "480p"};
constexpr std::array<std::string_view, 7> kMp4FrameRates{"60", "50", "30", "25", "24", "20", "10"};
constexpr std::array<std::string_view, 6> kGifFrameRates{"50", "30", "25", "24", "20", "10"};

constexpr ExportPreset kGifPreset{"720p", "web", "20"};
constexpr ExportPreset kMp4Preset{"4k", "studio", "30"};

template <typename List>
bool listed(const List& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename Pairs>
bool listed_value(const Pairs& pairs, std::string_view value) {
  return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == value; });
}

constexpr std::array<std::pair<std::string_view, double>, 18> kSliderSteps{{
    {"cursor-size", 5.0},
    {"cursor-smoothing", 0.1},
    {"cursor-blur-strength", 0.05},
    {"cursor-idle-timeout", 0.5},
    {"zoom-level", 0.25},
    {"zoom-speed", 0.1},
    {"zoom-follow-smoothness", 0.02},
    {"zoom-look-ahead", 0.02},
    {"music-volume", 0.01},
    {"audio-keyboard-volume", 0.01},
    {"drawing-thickness", 1.0},
    {"drawing-redact-intensity", 1.0},
    {"camera-padding", 1.0},
    {"camera-corners", 1.0},
    {"camera-shadow", 1.0},
    {"wallpaper-padding", 1.0},
    {"wallpaper-corners", 1.0},
    {"wallpaper-shadow", 1.0},
}};

}  // namespace

std::expected<CursorStyle, std::string> CursorStyle::deserialize(const Json& v) {
  return read(v, "struct CursorStyle", kCursorFields);
}
Json CursorStyle::serialize() const { return write(*this, kCursorFields); }

std::expected<CameraStyle, std::string> CameraStyle::deserialize(const Json& v) {
  return read(v, "struct CameraStyle", kCameraFields);
}
Json CameraStyle::serialize() const { return write(*this, kCameraFields); }

std::expected<KeyboardStyle, std::string> KeyboardStyle::deserialize(const Json& v) {
  return read(v, "struct KeyboardStyle", kKeyboardFields);
}
Json KeyboardStyle::serialize() const { return write(*this, kKeyboardFields); }

std::expected<SubtitleStyle, std::string> SubtitleStyle::deserialize(const Json& v) {
  return read(v, "struct SubtitleStyle", kSubtitleFields);
}
Json SubtitleStyle::serialize() const { return write(*this, kSubtitleFields); }

std::expected<AudioStyle, std::string> AudioStyle::deserialize(const Json& v) {
  return read(v, "struct AudioStyle", kAudioFields);
}
Json AudioStyle::serialize() const { return write(*this, kAudioFields); }

std::expected<ZoomSettings, std::string> ZoomSettings::deserialize(const Json& v) {
  return read(v, "struct ZoomSettings", kZoomFields);
}
Json ZoomSettings::serialize() const { return write(*this, kZoomFields); }

std::expected<VideoWallpaperSettings, std::string> VideoWallpaperSettings::deserialize(const Json& v) {
  return read(v, "struct VideoWallpaperSettings", kWallpaperFields);
}
Json VideoWallpaperSettings::serialize() const { return write(*this, kWallpaperFields); }

std::expected<FirstFrameSettings, std::string> FirstFrameSettings::deserialize(const Json& v) {
  return read(v, "struct FirstFrameSettings", kFirstFrameFields);
}
Json FirstFrameSettings::serialize() const { return write(*this, kFirstFrameFields); }

std::expected<ExportSettings, std::string> ExportSettings::deserialize(const Json& v) {
  return read(v, "struct ExportSettings", kExportFields);
}
Json ExportSettings::serialize() const { return write(*this, kExportFields); }

std::expected<EditorUiState, std::string> EditorUiState::deserialize(const Json& v) {
  return read(v, "struct EditorUiState", kUiFields);
}
Json EditorUiState::serialize() const { return write(*this, kUiFields); }

ExportPreset ExportSettings::preset_for_format(std::string_view format) {
  return format == "gif" ? kGifPreset : kMp4Preset;
}

void ExportSettings::apply_preset(ExportSettings& settings) {
  const ExportPreset preset = preset_for_format(settings.format);
  settings.resolution = preset.resolution;
  settings.quality_preset = preset.quality_preset;
  settings.frame_rate = preset.frame_rate;
}

void ExportSettings::normalize(ExportSettings& settings) {
  if (!listed_value(kFormats, settings.format)) settings.format = "mp4";
  const bool gif = settings.format == "gif";
  const ExportPreset preset = preset_for_format(settings.format);
  const bool resolution_ok =
      gif ? listed(kGifResolutions, settings.resolution) : listed(kMp4Resolutions, settings.resolution);
  if (!resolution_ok) settings.resolution = preset.resolution;
  if (!listed_value(kQualityPresets, settings.quality_preset)) settings.quality_preset = preset.quality_preset;
  const bool rate_ok = gif ? listed(kGifFrameRates, settings.frame_rate) : listed(kMp4FrameRates, settings.frame_rate);
  if (!rate_ok) settings.frame_rate = preset.frame_rate;
}

std::optional<std::string_view> export_choice_label(std::string_view value) {
  for (const auto& [v, label] : kFormats)
    if (v == value) return label;
  for (const auto& [v, label] : kQualityPresets)
    if (v == value) return label;
  return std::nullopt;
}

std::pair<bool, double> slider_step(std::string_view slider_id) {
  for (const auto& [id, step] : kSliderSteps)
    if (id == slider_id) return {true, step};
  return {false, 0.0};
}

}  // namespace marvokel::model
