// Item selection, new item ids, clip order, clip speed steps and the item
// menus' edits, each one edit through the core.
#include <algorithm>

#include <fmt/format.h>

#include "app/windows/video_editor/document/VideoEditorDocument.h"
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

}  // namespace

std::string VideoEditorDocument::new_item_id(std::string_view prefix) {
  for (;;) {
    std::string id = fmt::format("{}-{}", prefix, ++id_counter_);
    if (!id_in_use(state_, id)) return id;
  }
}

void VideoEditorDocument::move_clip(int from, int to) {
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

std::optional<std::size_t> VideoEditorDocument::selected_segment_index() const {
  if (!selection_) return std::nullopt;
  const auto& clips = state_.segments;
  const auto it = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == selection_->id; });
  if (it == clips.end()) return std::nullopt;
  return static_cast<std::size_t>(it - clips.begin());
}

bool VideoEditorDocument::is_selected_id(std::string_view id) const {
  return selection_ && edit::is_selected_id(id, selection_->id);
}

void VideoEditorDocument::clear_selection() {
  if (!selection_) return;
  selection_.reset();
  listener_.redraw();
}

void VideoEditorDocument::select_item(const ItemSelection& item) {
  if (is_selected_id(item.id)) selection_.reset();
  else selection_ = item;
  take_drawing_text_of_selection();
  listener_.redraw();
}

void VideoEditorDocument::take_drawing_text_of_selection() {
  if (!selection_) return;
  for (const auto& drawing : state_.drawing_segments) {
    if (drawing.id != selection_->id || drawing.annotations.empty()) continue;
    if (const auto* text = drawing.annotations.front().get_if<editor::Annotation::Text>()) drawing_text_ = text->text;
    break;
  }
}

void VideoEditorDocument::delete_selected_clip() {
  const auto index = selected_segment_index();
  if (!index || state_.segments.size() < 2) return;
  selection_.reset();
  edit_state([&](VideoEditorState& s) { s.segments.erase(s.segments.begin() + static_cast<std::ptrdiff_t>(*index)); });
  listener_.redraw();
}

void VideoEditorDocument::delete_selected_drawing() {
  if (!selection_) return;
  const std::string id = selection_->id;
  edit_state([&](VideoEditorState& s) { std::erase_if(s.drawing_segments, [&](const auto& d) { return d.id == id; }); });
  selection_.reset();
  listener_.redraw();
}

void VideoEditorDocument::move_selected_clip(int direction) {
  if (const auto index = selected_segment_index()) {
    const int from = static_cast<int>(*index);
    move_clip(from, from + direction);
  }
}

void VideoEditorDocument::step_selected_clip_speed(int step) {
  if (!selection_) return;
  const std::string id = selection_->id;
  const double duration = edited_duration();
  edit_state([&](VideoEditorState& s) { edit::step_clip_speed(s, id, step, duration); });
}

void VideoEditorDocument::set_zoom_segment_level(const std::string& id, double level) {
  edit_state([&](VideoEditorState& s) {
    for (auto& zoom : s.zoom_segments)
      if (zoom.id == id) zoom.zoom_level = level;
  });
}

void VideoEditorDocument::apply_zoom_to_all(const std::string& id) {
  const auto it = std::find_if(state_.zoom_segments.begin(), state_.zoom_segments.end(),
                               [&](const auto& z) { return z.id == id; });
  if (it == state_.zoom_segments.end()) return;
  const double level = it->zoom_level;
  edit_state([&](VideoEditorState& s) {
    for (auto& zoom : s.zoom_segments) zoom.zoom_level = level;
  });
}

void VideoEditorDocument::delete_other_zooms(const std::string& id) {
  selection_ = ItemSelection{TrackKind::Zoom, id};
  edit_state([&](VideoEditorState& s) { std::erase_if(s.zoom_segments, [&](const auto& z) { return z.id != id; }); });
}

void VideoEditorDocument::set_music_group_speed(const std::string& group_key, double speed) {
  edit_state([&](VideoEditorState& s) {
    for (auto& track : s.music_tracks)
      if ((track.group_id.empty() ? track.id : track.group_id) == group_key) track.speed = speed;
  });
}

void VideoEditorDocument::remove_music_group(const std::string& group_key) {
  if (!recording_path_) return;
  selection_.reset();
  edit_state([&](VideoEditorState& s) {
    std::erase_if(s.music_tracks, [&](const auto& track) {
      return (track.group_id.empty() ? track.id : track.group_id) == group_key;
    });
  });
  listener_.redraw();
}

}  // namespace marvokel::video_editor
