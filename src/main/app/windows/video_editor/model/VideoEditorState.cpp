#include "app/windows/video_editor/model/VideoEditorState.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "common/json/ReadErrors.h"
#include "common/json/RecordFields.h"

namespace marvokel::model {
namespace {

using json::Json;
using json::ReadResult;

constexpr std::array<std::string_view, 20> kKeys{
    "version",       "savedAt",      "recordingType", "sourceDuration", "segments",       "cursorStyle",
    "cameraStyle",   "keyboardStyle", "subtitleStyle", "audioStyle",     "zoomSettings",   "wallpaper",
    "firstFrame",    "exportSettings", "zoomSegments", "cameraSegments", "drawingSegments", "musicTracks",
    "timelineZoom",  "ui"};

ReadResult read_version(const Json* field, std::uint32_t& out) {
  if (!field) return {};
  if (field->is_number_unsigned()) {
    const auto v = field->get<std::uint64_t>();
    if (v > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(fmt::format("invalid value: integer `{}`, expected u32", v));
    out = static_cast<std::uint32_t>(v);
    return {};
  }
  if (field->is_number_integer())  // negative
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected u32", field->get<std::int64_t>()));
  return std::unexpected(json::invalid_type(*field, "u32"));
}

// A section or list under `field`, read with `reader` into `out`; missing
// leaves the default.
template <typename T, typename Reader>
ReadResult read_part(const Json* field, T& out, Reader reader) {
  if (!field) return {};
  auto read = reader(*field);
  if (!read) return std::unexpected(read.error());
  out = std::move(*read);
  return {};
}

}  // namespace

Json VideoEditorState::serialize(const VideoEditorState& s) {
  Json out = Json::object();
  out["version"] = s.version;
  out["savedAt"] = s.saved_at;
  if (s.recording_type) out["recordingType"] = *s.recording_type;
  if (s.source_duration) out["sourceDuration"] = *s.source_duration;
  out["segments"] = write_item_list(s.segments);
  out["cursorStyle"] = s.cursor_style.serialize();
  out["cameraStyle"] = s.camera_style.serialize();
  out["keyboardStyle"] = s.keyboard_style.serialize();
  out["subtitleStyle"] = s.subtitle_style.serialize();
  out["audioStyle"] = s.audio_style.serialize();
  out["zoomSettings"] = s.zoom_settings.serialize();
  out["wallpaper"] = s.wallpaper.serialize();
  out["firstFrame"] = s.first_frame.serialize();
  out["exportSettings"] = s.export_settings.serialize();
  out["zoomSegments"] = write_item_list(s.zoom_segments);
  out["cameraSegments"] = write_item_list(s.camera_segments);
  out["drawingSegments"] = write_item_list(s.drawing_segments);
  out["musicTracks"] = write_item_list(s.music_tracks);
  if (s.timeline_zoom) out["timelineZoom"] = *s.timeline_zoom;
  out["ui"] = s.ui.serialize();
  return out;
}

std::expected<VideoEditorState, std::string> VideoEditorState::deserialize(const Json& value) {
  auto f = json::RecordFields::read(value, "struct VideoEditorState", kKeys);
  if (!f) return std::unexpected(f.error());
  const auto& fields = *f;
  VideoEditorState s;
  const ReadResult reads[] = {
      read_version(fields[0], s.version),
      json::read_text(fields[1], s.saved_at),
      json::read_optional_text(fields[2], s.recording_type),
      json::read_optional_number(fields[3], s.source_duration),
      read_part(fields[4], s.segments, read_item_list<Segment>),
      read_part(fields[5], s.cursor_style, CursorStyle::deserialize),
      read_part(fields[6], s.camera_style, CameraStyle::deserialize),
      read_part(fields[7], s.keyboard_style, KeyboardStyle::deserialize),
      read_part(fields[8], s.subtitle_style, SubtitleStyle::deserialize),
      read_part(fields[9], s.audio_style, AudioStyle::deserialize),
      read_part(fields[10], s.zoom_settings, ZoomSettings::deserialize),
      read_part(fields[11], s.wallpaper, VideoWallpaperSettings::deserialize),
      read_part(fields[12], s.first_frame, FirstFrameSettings::deserialize),
      read_part(fields[13], s.export_settings, ExportSettings::deserialize),
      read_part(fields[14], s.zoom_segments, read_item_list<ZoomSegment>),
      read_part(fields[15], s.camera_segments, read_item_list<CameraSegment>),
      read_part(fields[16], s.drawing_segments, read_item_list<DrawingSegment>),
      read_part(fields[17], s.music_tracks, read_item_list<MusicTrack>),
      json::read_optional_number(fields[18], s.timeline_zoom),
      read_part(fields[19], s.ui, EditorUiState::deserialize),
  };
  for (const ReadResult& r : reads)
    if (!r) return std::unexpected(r.error());
  return s;
}

void VideoEditorState::reset_to_defaults(VideoEditorState& state) { state = VideoEditorState{}; }

double VideoEditorState::first_frame_duration(const VideoEditorState& state) {
  if (!state.first_frame.enabled || !state.first_frame.image_data) return 0;
  const std::string& text = state.export_settings.frame_rate;
  std::uint32_t fps = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fps);
  if (error != std::errc() || end != text.data() + text.size() || fps == 0) fps = 1;
  return 1.0 / fps;
}

double VideoEditorState::edited_duration_of(const VideoEditorState& state) {
  return timeline_duration(state.segments, state.source_duration.value_or(0)) + first_frame_duration(state);
}

bool VideoEditorState::camera_segment_at(const VideoEditorState& state, double p, double lead_in) {
  const double t = p - lead_in;
  return t >= 0 && state.camera_style.visible && camera_segment_index_at(state.camera_segments, t);
}

void drop_camera_segments(Json& object) {
  if (!object.is_object() || !object.contains("cameraSegments")) return;
  Json out = Json::object();
  const auto last = std::prev(object.end());
  const bool camera_last = last.key() == "cameraSegments";
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == "cameraSegments") {
      if (!camera_last) out[last.key()] = std::move(last.value());
      continue;
    }
    if (it == last) continue;
    out[it.key()] = std::move(it.value());
  }
  object = std::move(out);
}

}  // namespace marvokel::model
