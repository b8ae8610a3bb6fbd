#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/video_editor/model/TimelineItems.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

// List operations on a project's timeline items: cutting an item in two,
// stepping a clip's speed with the other tracks following, and clipping items
// to a shorter timeline. Clips are in source time, every other item in output
// time. The window wraps each call in its edit cycle (undo, save, preview).
namespace marvokel::edit {

inline constexpr double kSplitMargin = 0.1;         // clips, zoom, camera, music
inline constexpr double kDrawingSplitMargin = 0.3;  // drawings
inline constexpr double kMinTrackItemLength = 0.1;  // zoom and camera
inline constexpr double kMinDrawingLength = 0.3;
inline constexpr std::array<double, 8> kSpeedSteps{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
inline constexpr double kSpeedMatchTolerance = 2.220446049250313e-16;  // 2^-52
inline constexpr double kSpeedFloor = 0.01;

// Whether an item of the list has exactly that id.
bool segment_id_exists(const std::vector<model::Segment>& items, std::string_view id);
bool zoom_id_exists(const std::vector<model::ZoomSegment>& items, std::string_view id);
bool camera_id_exists(const std::vector<model::CameraSegment>& items, std::string_view id);
bool drawing_id_exists(const std::vector<model::DrawingSegment>& items, std::string_view id);
bool music_id_exists(const std::vector<model::MusicTrack>& items, std::string_view id);

// Round(t * 1000) half away from zero, saturating; a non-number gives 0.
long long split_milliseconds(double t);

// Each splits the first item with start < t < end and at least the margin
// on both sides: the original ends at t, a copy with the id "<id>-<ms>"
// (then "-1", "-2", ... while taken) starts at t right after it.
void split_segments_at(std::vector<model::Segment>& clips, double source_time);
void split_zoom_segments_at(std::vector<model::ZoomSegment>& items, double t);
void split_camera_segments_at(std::vector<model::CameraSegment>& items, double t);
bool split_drawing_segment_at(std::vector<model::DrawingSegment>& items, double t);
bool split_music_track_at(std::vector<model::MusicTrack>& items, double t);

// The speed a clip at speed `current` steps to (`step` -1 slower, +1 faster):
// the matching step, else the nearest (the lower of two equally near),
// moved by one and kept within the table.
double stepped_speed(double current, int step);

// Where a clip's change of output length moves the other tracks.
struct RemapContext {
  double old_end = 0;    // c: the clip's old end on the output timeline
  double delta = 0;      // new output length minus old
  double clip_start = 0; // e
  double old_length = 0; // d
  double new_length = 0; // f
  double new_duration = 0;  // D: the edited duration afterwards
};

// false: the item is to be removed; true: keep it with its moved times.
bool remap_zoom_segment(const RemapContext& context, model::ZoomSegment& item);
bool remap_camera_segment(const RemapContext& context, model::CameraSegment& item);
bool remap_drawing_segment(const RemapContext& context, model::DrawingSegment& item);

// Steps the speed of clip `clip_id` and moves the zoom, camera and drawing
// items after or over it by the change of its length; music stays put.
// `edited_duration` is the timeline's length before the change. false when
// nothing changed (no such clip, a duration that is not finite).
bool step_clip_speed(model::VideoEditorState& state, std::string_view clip_id, int step, double edited_duration);

// false: remove the item (it starts at or after `duration`, or is left
// shorter than the minimum length); true: keep it, its end cut to `duration`.
bool clamp_zoom_segment(model::ZoomSegment& item, double duration);
bool clamp_camera_segment(model::CameraSegment& item, double duration);
bool clamp_drawing_segment(model::DrawingSegment& item, double duration);

// The list clamp: nothing unless the duration is positive and finite and some
// item starts at or after it or ends past it; then every item is clamped and
// the dropped ones removed, order kept. true when the list changed.
bool clamp_zoom_segments(std::vector<model::ZoomSegment>& items, double duration);
bool clamp_camera_segments(std::vector<model::CameraSegment>& items, double duration);
bool clamp_drawing_segments(std::vector<model::DrawingSegment>& items, double duration);

inline constexpr double kMinClipSource = 0.5;   // seconds of source a trimmed clip keeps
inline constexpr double kMinRangeLength = 0.3;  // zoom, camera, drawing and music ranges

enum class ClipEdge : std::uint8_t { Start, End };

// Moves one edge of clip `clip_id` to the source time under output time
// `pointer_time` (the clip's place on the timeline and its speed mapped
// back). The clip keeps at least 0.5 s of source and stays within its trim
// limits; a stored end limit below the clip's end (0 when the key was
// missing) counts as the clip's end. Nothing without such a clip.
void trim_clip_edge(std::vector<model::Segment>& clips, std::string_view clip_id, ClipEdge edge, double pointer_time);

// Whether [start, end) meets another item of the list than `id`.
template <typename Item>
bool overlaps_other(const std::vector<Item>& items, std::string_view id, double start, double end) {
  for (const Item& other : items)
    if (other.id != id && start < other.end_time && end > other.start_time) return true;
  return false;
}

// Gives item `id` the range [start, end], clamped to the edited duration
// with at least 0.3 s. Zoom and camera items keep their old range when the
// new one would overlap another item of their list. true when it changed.
bool set_zoom_segment_range(std::vector<model::ZoomSegment>& items, std::string_view id, double start, double end,
                            double duration);
bool set_camera_segment_range(std::vector<model::CameraSegment>& items, std::string_view id, double start, double end,
                              double duration);
bool set_drawing_segment_range(std::vector<model::DrawingSegment>& items, std::string_view id, double start,
                               double end, double duration);
bool set_music_track_range(std::vector<model::MusicTrack>& items, std::string_view id, double start, double end,
                           double duration);

}  // namespace marvokel::edit
