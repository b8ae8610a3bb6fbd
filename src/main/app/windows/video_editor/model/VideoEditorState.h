#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/video_editor/model/StyleSettings.h"
#include "app/windows/video_editor/model/TimelineItems.h"
#include "common/json/JsonFwd.h"

// The video project: everything the video editor lets the user change about
// one recording, kept as state.json in the recording bundle (or beside a
// plain video). The default value is the default project state, the same as
// reading "{}".
namespace marvokel::model {

inline constexpr std::uint32_t kProjectVersion = 2;

struct VideoEditorState {
  std::uint32_t version = kProjectVersion;  // kept as read, never migrated
  std::string saved_at;                     // RFC 3339, set by the save
  std::optional<std::string> recording_type;  // "ios-device", or none for a screen recording
  std::optional<double> source_duration;
  std::vector<Segment> segments;
  CursorStyle cursor_style;
  CameraStyle camera_style;
  KeyboardStyle keyboard_style;
  SubtitleStyle subtitle_style;
  AudioStyle audio_style;
  ZoomSettings zoom_settings;
  VideoWallpaperSettings wallpaper;
  FirstFrameSettings first_frame;
  ExportSettings export_settings;
  std::vector<ZoomSegment> zoom_segments;
  std::vector<CameraSegment> camera_segments;
  std::vector<DrawingSegment> drawing_segments;
  std::vector<MusicTrack> music_tracks;
  std::optional<double> timeline_zoom;
  EditorUiState ui;

  bool operator==(const VideoEditorState&) const = default;

  // The whole object in file order, "cameraSegments" included. Cannot fail.
  static json::Json serialize(const VideoEditorState& state);
  // A parsed document into a state; any error at any depth fails the whole
  // read, with the reader's wording ("invalid type: ..., expected struct
  // CursorStyle").
  static std::expected<VideoEditorState, std::string> deserialize(const json::Json& value);
  // Fills `state` with the default project state.
  static void reset_to_defaults(VideoEditorState& state);

  // The camera overlay shows at playback time p after a lead-in l.
  static bool camera_segment_at(const VideoEditorState& state, double p, double lead_in);
  // One output frame (1 / exportSettings.frameRate, 0 or unreadable as 1)
  // while a first-frame still with an image is on; else 0.
  static double first_frame_duration(const VideoEditorState& state);
  // The clips' duration on the timeline plus the first-frame still.
  static double edited_duration_of(const VideoEditorState& state);
};

// Leaves "cameraSegments" out of a serialized state: the last member ("ui")
// takes its place, as the save does while the project has no camera track.
void drop_camera_segments(json::Json& object);

}  // namespace marvokel::model
