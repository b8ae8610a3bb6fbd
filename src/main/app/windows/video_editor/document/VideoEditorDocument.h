#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>

#include "app/editor/annotations/StyleChange.h"
#include "app/windows/video_editor/Labels.h"
#include "app/windows/video_editor/drawing/DrawingStyle.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

namespace marvokel::config {
struct SettingsConfig;
}

namespace marvokel::video_editor {

// The selected timeline item: its id, and the track it was picked on. Only
// the id counts: lookups and the select toggle compare ids.
struct ItemSelection {
  TrackKind kind = TrackKind::Clips;
  std::string id;
  bool operator==(const ItemSelection&) const = default;
};

// What opening reads before the window exists: the state and whether its
// file kept camera segments.
struct OpenedProject {
  model::VideoEditorState state;
  bool camera_track_edited = false;
  // state.json exists but could not be read: the defaults were taken, and
  // the file is kept aside before the first write over it.
  bool state_file_damaged = false;
};

// The project open in the video editor: its state, the undo and redo
// history, the edits the panels and the timeline make, the selection and the
// drawing tool's style, and the writes of state.json. It owns no widget; its
// window hears of every change through the Listener. UI thread only.
class VideoEditorDocument : public QObject {
 public:
  static constexpr std::chrono::milliseconds kAutosaveDelay{500};
  static constexpr std::size_t kUndoLimit = 100;

  // What follows a change; the window implements it.
  class Listener {
   public:
    // The state changed: the preview renderer, the preview audio and a redraw follow.
    virtual void state_edited() = 0;
    // A gesture ended without a change: the frame asked for while it ran.
    virtual void gesture_unchanged() = 0;
    // The music tracks `previous` held may have gone from the state.
    virtual void music_replaced(const std::vector<model::MusicTrack>& previous) = 0;
    // Only a redraw (export settings, selection, drawing style).
    virtual void redraw() = 0;

   protected:
    ~Listener() = default;
  };

  // The project state for a window opening on `path`: state.json when it
  // loads, else a new project; a new project (no path, or no state.json)
  // also takes the settings' camera mirroring and automatic zoom. Export
  // settings come out normalised.
  static OpenedProject load_project(const std::optional<std::filesystem::path>& path,
                                    const config::SettingsConfig& settings);
  // state.json of a recording: the state and whether the file had
  // "cameraSegments". Never fails: anything wrong gives the default state.
  static std::pair<model::VideoEditorState, bool> load_state(const std::filesystem::path& recording);
  // Writes state.json (without "cameraSegments" unless `keep_camera_segments`);
  // true when written.
  static bool save_state(const std::filesystem::path& recording, const model::VideoEditorState& state,
                         bool keep_camera_segments);

  VideoEditorDocument(Listener& listener, std::optional<std::filesystem::path> path, OpenedProject project);

  // Writes when a held gesture changed the state or the revision moved on;
  // false only when a needed write failed.
  bool save_if_changed();
  bool save_now() { return save_if_changed(); }

  // The edit sequence: snapshot, change, clamp to a changed duration, and,
  // when anything changed, an undo entry (none while a gesture runs), the
  // autosave and the listener.
  void edit_state(const std::function<void(model::VideoEditorState&)>& change);
  // A change that is no edit (view settings, side data the recording
  // brought): no undo entry; `save` schedules the autosave.
  void change_outside_history(const std::function<void(model::VideoEditorState&)>& change, bool save);
  // Reset to Defaults: `fresh` replaces the state, both histories and the
  // selection go, and the camera track counts as edited. The state replaced.
  model::VideoEditorState replace_state(model::VideoEditorState fresh);
  model::VideoEditorState clone_snapshot() const { return state_; }
  bool state_unchanged(const model::VideoEditorState& snapshot) const { return state_ == snapshot; }
  double edited_duration() const;
  void clamp_tracks_to_duration(double duration);
  void bump_revision();
  void clear_redo();
  void begin_gesture();
  void end_gesture();
  void commit_gesture() { end_gesture(); }
  void undo();
  void redo();

  // Export settings: no undo entry; a new format takes its preset; saved.
  void set_export_format(const std::optional<std::string>& value);
  void set_export_resolution(const std::optional<std::string>& value);
  void set_export_quality(const std::optional<std::string>& value);
  void set_export_frame_rate(const std::optional<std::string>& value);
  void set_export_open_in_finder(bool value);

  // Panel setters (one edit each).
  void set_first_frame_fit(const std::string& value);
  void set_subtitle_background(const std::string& value);
  void set_subtitle_position(const std::string& value);
  void set_subtitle_font_size(const std::string& value);
  void set_subtitles_visible(bool value);
  void reset_subtitle_style();
  void set_keyboard_font_size(const std::string& value);
  void set_keyboard_visible(bool value);
  void reset_keyboard_style();
  void set_keyboard_sound_type(const std::optional<std::string>& value);
  void set_keyboard_sound_enabled(bool value);
  void set_camera_position(const std::string& value);
  void set_camera_shape(const std::string& value);
  void set_camera_size(const std::string& value);
  void set_camera_mirrored(bool value);
  void set_camera_visible(bool value);
  void reset_camera_style();
  void set_cursor_color(const std::optional<std::string>& value);
  void set_cursor_border_color(const std::optional<std::string>& value);
  void set_cursor_enabled(bool value);
  void set_cursor_hide_on_idle(bool value);
  void set_cursor_motion_blur(bool value);
  void reset_cursor_style();
  void set_music_clip_speed(const std::string& clip_id, const std::optional<std::string>& value);
  void set_music_group_enabled(const std::string& group_key, bool enabled);
  void remove_music_clip(const std::string& clip_id);
  void disable_background();
  void set_background_preset(const std::string& preset_id);
  void set_background_gradient(const std::string& id, const std::vector<std::string>& colors, double angle);
  void set_background_image(const std::filesystem::path& image);
  void set_device_frame(bool value);
  void set_zoom_target_mode(const std::string& value);
  void reset_zoom_level();
  void reset_zoom_speed();
  void remove_track_item(TrackKind kind, const std::string& id);
  void delete_item(TrackKind kind, const std::string& id) { remove_track_item(kind, id); }
  void set_drawing_text(const std::string& text);
  void set_drawing_tool(const std::string& tool);
  void set_drawing_color(const std::string& color, bool highlight);
  void set_drawing_arrow_style(const std::optional<std::string>& value);
  void set_drawing_number_style(const std::optional<std::string>& value);
  void set_drawing_number_size(const std::string& value);
  void set_drawing_number_start(const std::optional<std::string>& value);
  void set_drawing_font_size(const std::optional<std::string>& value);
  void set_drawing_font_family(const std::optional<std::string>& value);
  void set_drawing_redact_style(const std::optional<std::string>& value);
  void set_drawing_fill_mode(const std::string& value);
  void set_drawing_highlight_opacity(const std::optional<std::string>& value);
  void set_drawing_text_background(bool value);
  // A drawing style change applied to the selected drawing segment's
  // annotations (one edit); nothing without a selection.
  void apply_drawing_option(const editor::StyleChange& change);

  // Slider listeners: the value snaps to the step (half away from zero).
  void set_zoom_level(float value, double step);
  void set_zoom_speed(float value, double step);
  void set_zoom_follow_smoothness(float value, double step);
  void set_zoom_look_ahead(float value, double step);
  void set_keyboard_sound_volume(float value, double step);
  void set_camera_padding(float value, double step);
  void set_camera_corners(float value, double step);
  void set_camera_shadow(float value, double step);
  void set_cursor_size(float value, double step);
  void set_cursor_smoothing(float value, double step);
  void set_cursor_blur_strength(float value, double step);
  void set_cursor_idle_timeout(float value, double step);
  void set_background_padding(float value, double step);
  void set_background_corners(float value, double step);
  void set_background_shadow(float value, double step);
  void set_drawing_stroke_width(float value, double step);
  void set_drawing_redact_intensity(float value, double step);
  void set_music_clip_volume(const std::string& clip_id, float value, double step);
  // None removes the aspect ratio; (w, h) stores {"name", "width", "height"}.
  void set_aspect_ratio(std::optional<std::pair<double, double>> ratio);

  // Clip order, item ids, selection and the timeline's item edits.
  void move_clip(int from, int to);
  std::string new_item_id(std::string_view prefix);
  // Selects the item, or clears the selection when an item with that id is
  // already selected. Redraws.
  void select_item(const ItemSelection& item);
  void clear_selection();
  // Sets the selection without a redraw (the caller redraws).
  void set_selection(std::optional<ItemSelection> item) { selection_ = std::move(item); }
  // The text field follows the text of a selected text drawing.
  void take_drawing_text_of_selection();
  void step_selected_clip_speed(int step);
  // The Delete Segment command: the selected clip, while there are two or more.
  void delete_selected_clip();
  void delete_selected_drawing();
  // One place earlier (-1) or later (+1).
  void move_selected_clip(int direction);
  // The timeline item menus.
  void set_zoom_segment_level(const std::string& id, double level);
  void apply_zoom_to_all(const std::string& id);
  void delete_other_zooms(const std::string& id);
  void set_music_group_speed(const std::string& group_key, double speed);
  void remove_music_group(const std::string& group_key);

  const model::VideoEditorState& state() const { return state_; }
  const std::optional<std::filesystem::path>& recording_path() const { return recording_path_; }
  // A renamed recording: later writes go to its new place.
  void set_recording_path(std::filesystem::path path) { recording_path_ = std::move(path); }
  const std::optional<ItemSelection>& selection() const { return selection_; }
  // Whether `id` is the selected item's id (false without a selection).
  bool is_selected_id(std::string_view id) const;
  std::optional<std::string> selected_zoom_segment_id() const;
  // The index of the selected clip, when a clip is selected.
  std::optional<std::size_t> selected_segment_index() const;
  const std::vector<model::VideoEditorState>& undo_stack() const { return undo_stack_; }
  const std::vector<model::VideoEditorState>& redo_stack() const { return redo_stack_; }
  bool gesture_active() const { return gesture_snapshot_.has_value(); }
  // The state when the running gesture began.
  const std::optional<model::VideoEditorState>& gesture_snapshot() const { return gesture_snapshot_; }
  std::uint64_t revision() const { return revision_; }
  std::uint64_t saved_revision() const { return saved_revision_; }
  bool camera_track_edited() const { return camera_track_edited_; }
  // The camera segments now come from the recording, not from a file that left them out.
  void mark_camera_track_edited() { camera_track_edited_ = true; }
  // The unread state.json is still to be kept aside.
  bool state_file_damaged() const { return state_file_damaged_; }
  // The recording was deleted: nothing is written any more.
  bool removed() const { return removed_; }
  void mark_removed() { removed_ = true; }
  // The style new drawing annotations get (neither saved nor undone).
  const DrawingToolOptions& drawing_options() const { return drawing_options_; }
  const std::string& drawing_text() const { return drawing_text_; }
  // A shape or text drawn: the tool goes back to "select" (no redraw).
  void drop_drawing_tool() { drawing_options_.tool = "select"; }

  // Tests shorten the autosave delay.
  void set_autosave_delay(std::chrono::milliseconds delay) { autosave_delay_ = delay; }

 private:
  // Runs an export-setting change outside the undo history.
  void edit_export_settings(const std::function<void(model::ExportSettings&)>& change);
  // The selected zoom segment's change, through the edit core; nothing
  // without a selection.
  void edit_selected_zoom(const std::function<void(model::ZoomSegment&)>& change);
  // The autosave timer fired for `revision`.
  void autosave_due(std::uint64_t revision);
  // Every write of the project's state.json: a damaged file is kept aside
  // first (no write when that fails). True when written.
  bool write_project_state(const model::VideoEditorState& copy);

  Listener& listener_;
  model::VideoEditorState state_;
  std::optional<std::filesystem::path> recording_path_;
  std::vector<model::VideoEditorState> undo_stack_;
  std::vector<model::VideoEditorState> redo_stack_;
  std::optional<model::VideoEditorState> gesture_snapshot_;
  std::uint64_t revision_ = 0;
  std::uint64_t saved_revision_ = 0;
  bool camera_track_edited_ = false;
  bool state_file_damaged_ = false;
  bool removed_ = false;
  std::uint64_t id_counter_ = 0;
  std::optional<ItemSelection> selection_;
  DrawingToolOptions drawing_options_;
  std::string drawing_text_;
  std::chrono::milliseconds autosave_delay_ = kAutosaveDelay;
};

}  // namespace marvokel::video_editor
