// Item selection, new item ids, clip order, cuts and clip speed steps: the
// window side of the timeline edits, each one edit through the core.
#include <algorithm>

#include <fmt/format.h>

#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/TimelineEdits.h"

namespace marvokel::video_editor {

using model::VideoEditorState;

namespace {

bool id_in_use(const VideoEditorState& state, std::string_view id) {
  auto same = [&](const auto& item) { return item.id == id; };
  if (std::any_of(state.segments.begin(), state.segments.end(), same)) return true;
  if (std::any_of(state.zoom_segments.begin(), state.zoom_segments.end(), same)) return true;
  if (std::any_of(state.camera_segments.begin(), state.camera_segments.end(), same)) return true;
  if (std::any_of(state.music_tracks.begin(), state.music_tracks.end(), same)) return true;
  for (const auto& drawing : state.drawing_segments) {
    if (drawing.id == id) return true;
    for (const auto& annotation : drawing.annotations)
      if (annotation.id() == id) return true;
  }
  return false;
}

// The source time a cut at output time t splits the clips at: inside a clip
// its time at the clip's speed, else the last clip's end (which splits nothing).
double source_time_at(const std::vector<model::Segment>& clips, double t) {
  double start = 0;
  for (const auto& clip : clips) {
    const auto [length, speed] = clip.output_duration();
    if (t >= start && t < start + length) return clip.original_start + (t - start) * speed;
    start += length;
  }
  return clips.empty() ? t : clips.back().original_end;
}

}  // namespace

std::string VideoEditorWindow::new_item_id(std::string_view prefix) {
  for (;;) {
    std::string id = fmt::format("{}-{}", prefix, ++id_counter_);
    if (!id_in_use(state_, id)) return id;
  }
}

void VideoEditorWindow::move_clip(int from, int to) {
  const int count = static_cast<int>(state_.segments.size());
  // The source index is checked too: an index outside the list has no clip
  // to move.
  if (to < 0 || from == to || to >= count || from < 0 || from >= count) return;
  edit_state([&](VideoEditorState& s) {
    model::Segment clip = std::move(s.segments[static_cast<std::size_t>(from)]);
    s.segments.erase(s.segments.begin() + from);
    s.segments.insert(s.segments.begin() + to, std::move(clip));
  });
}

std::optional<std::size_t> VideoEditorWindow::selected_segment_index() const {
  if (!selection_) return std::nullopt;
  const auto& clips = state_.segments;
  const auto it = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == selection_->id; });
  if (it == clips.end()) return std::nullopt;
  return static_cast<std::size_t>(it - clips.begin());
}

bool VideoEditorWindow::is_selected_id(std::string_view id) const {
  return selection_ && edit::is_selected_id(id, selection_->id);
}

void VideoEditorWindow::clear_selection() {
  if (!selection_) return;
  selection_.reset();
  notify();
}

void VideoEditorWindow::select_item(const ItemSelection& item) {
  if (is_selected_id(item.id)) selection_.reset();
  else selection_ = item;
  if (selection_) {
    for (const auto& drawing : state_.drawing_segments) {
      if (drawing.id != selection_->id || drawing.annotations.empty()) continue;
      if (const auto* text = drawing.annotations.front().get_if<editor::Annotation::Text>()) drawing_text_ = text->text;
      break;
    }
  }
  notify();
}

void VideoEditorWindow::split_at(TrackKind tracks, double time) {
  const bool all = static_cast<std::uint8_t>(tracks) > static_cast<std::uint8_t>(TrackKind::Music);
  edit_state([&](VideoEditorState& s) {
    if (all || tracks == TrackKind::Clips) {
      edit::split_segments_at(s.segments, source_time_at(s.segments, time));
    }
    if (all || tracks == TrackKind::Zoom) edit::split_zoom_segments_at(s.zoom_segments, time);
    if (all || tracks == TrackKind::Camera) edit::split_camera_segments_at(s.camera_segments, time);
    if (all) {
      // Every drawing and music item over the cut, not only the first.
      while (edit::split_drawing_segment_at(s.drawing_segments, time)) {
      }
      while (edit::split_music_track_at(s.music_tracks, time)) {
      }
    } else if (tracks == TrackKind::Drawing) {
      edit::split_drawing_segment_at(s.drawing_segments, time);
    } else if (tracks == TrackKind::Music) {
      edit::split_music_track_at(s.music_tracks, time);
    }
  });
  seek(time);
}

void VideoEditorWindow::delete_selected_clip() {
  const auto index = selected_segment_index();
  if (!index || state_.segments.size() < 2) return;
  selection_.reset();
  edit_state([&](VideoEditorState& s) { s.segments.erase(s.segments.begin() + static_cast<std::ptrdiff_t>(*index)); });
  notify();
}

void VideoEditorWindow::delete_selected_drawing() {
  if (!selection_) return;
  const std::string id = selection_->id;
  edit_state([&](VideoEditorState& s) { std::erase_if(s.drawing_segments, [&](const auto& d) { return d.id == id; }); });
  selection_.reset();
  notify();
}

void VideoEditorWindow::move_selected_clip(int direction) {
  if (const auto index = selected_segment_index()) {
    const int from = static_cast<int>(*index);
    move_clip(from, from + direction);
  }
}

void VideoEditorWindow::step_selected_clip_speed(int step) {
  if (!selection_) return;
  const std::string id = selection_->id;
  const double duration = edited_duration();
  edit_state([&](VideoEditorState& s) { edit::step_clip_speed(s, id, step, duration); });
}

}  // namespace marvokel::video_editor
