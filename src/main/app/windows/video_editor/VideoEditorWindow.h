#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QSize>
#include <QWidget>

#include "app/editor/annotations/Annotation.h"
#include "app/editor/annotations/StyleChange.h"
#include "app/video/preview_audio/PreviewAudio.h"
#include "app/windows/video_editor/Labels.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "app/windows/video_editor/drawing/DrawingStyle.h"
#include "app/windows/video_editor/model/DataEditorDocuments.h"
#include "app/windows/video_editor/model/VideoEditorState.h"
#include "app/windows/video_editor/preview/VideoEditorPlayback.h"

// ve-export-ui
#include <QPointer>

#include "app/ui/confirmation/ConfirmationView.h"
#include "app/windows/video_editor/commands/ExportState.h"
#include "app/windows/video_editor/commands/VideoEditorCommands.h"
#include "app/windows/video_editor/panels/PanelRows.h"
#include "app/windows/video_editor/view/LayoutMath.h"
#include "app/windows/video_editor/view/TimelineViewMath.h"

namespace marvokel::state {
struct AppContext;
}
// Forward declarations for the editor view.
class QImage;
class QKeyEvent;
class QPainter;
class QPoint;
namespace marvokel::theme {
class ThemeProvider;
struct Palette;
}

namespace marvokel::video_editor {

// The video editor of one recording (a bundle or a plain movie), or of no
// recording at all. One exists at a time (registry kind VideoEditor). UI
// thread only; background jobs come back through queued calls guarded by a
// QPointer to the window.
//
// Each helper adds declarations only inside its own marked block.
class VideoEditorWindow : public QWidget,
                          private VideoEditorDocument::Listener,
                          private VideoEditorCommands::Listener,
                          private VideoEditorPlayback::Listener {
  Q_OBJECT

 public:
  // ---- ve-core: opening, the document, window fields ----
  static constexpr std::chrono::milliseconds kSidebarCloseDelay{180};
  // The zoom, timeline and sidebar limits are the view's (LayoutMath.h, TimelineViewMath.h).

  // Opens the editor on `path` (a recording movie or bundle; none for an
  // empty editor), or brings the open one forward. `focus` false (after a
  // recording) leaves an open editor alone. Failures end in a notification.
  static void open(state::AppContext& context, std::optional<std::filesystem::path> path, bool focus);
  // open() with focus: the intents, the command line, history and preview.
  static void open_path(state::AppContext& context, std::optional<std::filesystem::path> path);

  // Builds the editor around an opened project. `context` may be null (tests).
  VideoEditorWindow(state::AppContext* context, std::optional<std::filesystem::path> path, OpenedProject project,
                    QWidget* parent = nullptr);
  ~VideoEditorWindow() override;

  // Schedules one coalesced render() on the UI thread.
  void notify();

  // The project: its state, history, setters and edit transactions.
  VideoEditorDocument& document() { return *document_; }
  const VideoEditorDocument& document() const { return *document_; }

  // Window fields the panels set.
  void toggle_keyboard_demo();
  void toggle_cut_tool();
  void on_timeline_zoom_slider(float value, double step);
  void set_timeline_zoom(double pixels_per_second);

  // Sidebar and the timeline's cut.
  void show_sidebar_tab(SidebarTab tab);
  void open_sidebar_tab(int index);
  void toggle_sidebar();
  void update_sidebar_closing();
  // Cuts the chosen track (or every track) at output time `time`, then seeks there.
  void split_at(TrackKind tracks, double time);

  // Read access for the render, the panels and the commands.
  state::AppContext* context() const { return context_; }
  SidebarTab active_sidebar_tab() const { return SidebarTab::parse(document_->state().ui.sidebar_tab); }
  double pixels_per_second() const { return pixels_per_second_; }
  double timeline_height() const { return timeline_height_; }
  double sidebar_width() const { return sidebar_width_; }
  bool sidebar_closing() const { return sidebar_closing_; }
  std::uint64_t sidebar_generation() const { return sidebar_generation_; }
  bool keyboard_demo_running() const { return keyboard_demo_stop_ != nullptr; }
  bool file_dialog_open() const { return file_dialog_open_; }
  bool exporting() const { return commands_->exporting(); }
  bool cut_tool() const { return cut_tool_; }

  // Tests shorten the autosave and sidebar delays.
  void set_delays_for_tests(std::chrono::milliseconds autosave, std::chrono::milliseconds sidebar_close);
  // ---- end ve-core ----

  // ---- ve-view: render, preview, playback, keys ----
  // Builds or refreshes the widget tree from the state.
  void render();
  // Preview frames, preview sound and the play/pause/seek clock.
  VideoEditorPlayback& playback() { return *playback_; }
  const VideoEditorPlayback& playback() const { return *playback_; }
  // The timeline scrolls so that the playhead shows.
  void keep_playhead_visible() override;

  // Keys and the timeline view.
  bool handle_key(QKeyEvent& event);
  bool text_field_focused() const;
  void zoom_timeline_in();
  void zoom_timeline_out();
  void fit_timeline();
  void zoom_timeline_at(double amount_percent, double x);
  void scroll_timeline(double delta, double content_width);
  double timeline_scroll_offset();

  // Timeline pointer input (x in content pixels: seconds x pixels per
  // second), the gestures it starts and the window-wide move and release
  // that carry them on and finish them.
  void on_timeline_lane_press(const TimelineLane& lane, double x, bool shift);
  void on_timeline_item_press(const TimelineLane& lane, const TimelineItem& item, double x, bool shift);
  void on_timeline_handle_press(const TimelineLane& lane, const TimelineItem& item, bool start_edge, double x);
  void on_timeline_area_press(double x);
  void on_window_mouse_move(double x, bool primary_held);
  void on_window_mouse_up();
  void on_ruler_press(double x);
  void on_ruler_drag(double x);
  void show_timeline_item_menu(const TimelineLane& lane, const TimelineItem& item, const QPoint& global);
  void scroll_timeline_by(double delta);

  struct ViewState;  // view/ViewState.h
  // ---- end ve-view ----

  // ---- ve-audio: audio tracks, preview audio, music ----
  struct MusicSessionHold;  // defined by the music retention side
  // Registers this bundle's music session before the window opens; an error
  // text when the recording's music files are in use.
  static std::expected<std::shared_ptr<MusicSessionHold>, std::string> open_music_session(
      const std::filesystem::path& bundle);
  // A renamed bundle: the session record moved with the folder.
  void move_music_session(const std::filesystem::path& new_bundle);
  // The window goes: after a successful last save its session record is
  // removed and, when the bundle retains music, a clean-up runs on the
  // thread pool. After a failed save the record stays, keeping the
  // project's music in use.
  void end_music_session(bool saved);
  // Retention records for music files the state stopped referencing.
  void record_retained_music(const std::vector<model::MusicTrack>& previous);
  void prepare_audio_rows(const std::filesystem::path& recording);
  // "Add Music": the audio file picker, then finish_add_music.
  void add_music();
  struct AddMusicPayload {
    std::filesystem::path recording_path;
    double playhead = 0;
    std::optional<std::filesystem::path> chosen;
  };
  void finish_add_music(AddMusicPayload payload);
  // ---- end ve-audio ----

  // ---- ve-export-ui: export, upload, rename, reveal, delete, close ----
  // Export, upload, subtitles, the automatic zoom and the project's file
  // commands (delete, rename, reset, pictures, imports, the data editor, the
  // desktop wallpaper).
  VideoEditorCommands& commands() { return *commands_; }
  const VideoEditorCommands& commands() const { return *commands_; }

  // ---- ve-transcription: the transcription task (on commands()) ----
  // What the Subtitle panel's prompt field holds.
  std::string transcription_prompt_input() const override;
  // After a command changed subtitle.json or cursor.json: the summaries read
  // again and the preview reloaded.
  void refresh_side_data() override;
  // ---- end ve-transcription ----

  // The question the commands asked (Delete Video, Reset to Defaults).
  const std::optional<confirmation::ConfirmationView>& pending_confirmation() const { return pending_confirmation_; }
  void drop_pending_confirmation();

  // The content of the title bar's popover `id` ("video-project-path" or
  // "video-export-indicator"), and the export indicator's trigger.
  QWidget* render_export_popover(std::string_view id);
  // The title bar's export indicator: the progress ring, or the check
  // mark for a while after an export completed.
  QWidget* render_export_indicator();

  // Closing: true when the window may close now.
  bool on_close_requested();
  // (saved, failed) of the save before closing.
  std::pair<bool, bool> prepare_close();
  bool close_alert_showing() const { return *close_alert_showing_; }

  // The panel scroll positions that survive rebuilds.
  const panels::SharedScroll& sidebar_scroll() const { return sidebar_scroll_; }
  const panels::SharedScroll& export_fields_scroll() const { return export_fields_scroll_; }

  void closeEvent(QCloseEvent* event) override;
  // ---- end ve-export-ui ----

  // ---- ve-panels: side data summaries, panel rebuilds ----
  // The subtitle and cursor summaries the panels show.
  void refresh_data_summaries();
  std::optional<std::size_t> subtitle_segment_count() const { return subtitle_segment_count_; }
  const std::optional<std::string>& subtitle_summary() const { return subtitle_summary_; }
  const std::optional<std::string>& cursor_summary() const { return cursor_summary_; }
  // The Subtitle panel's prompt field.
  const QString& transcription_prompt() const { return transcription_prompt_; }
  void set_transcription_prompt(const QString& text) { transcription_prompt_ = text; }

  // The panel shows window or command fields that are no part of the state:
  // rebuild it.
  void refresh_panel() override;
  // While a pointer drag runs on a panel control that edits on every move,
  // the panel is not rebuilt under it; the release rebuilds it.
  void hold_panel(bool held);
  bool panel_held() const { return panel_held_; }
  // ---- end ve-panels ----

  // ---- ve-drawing: drawing on the preview ----
  // A point of the preview box (the drawing overlay's coordinates) in canvas
  // pixels of the composed frame; none before the frame size is known, and
  // with `require_inside` for a point off the frame.
  std::optional<QPointF> preview_to_canvas(bool require_inside, double x, double y);
  // The pointer on the drawing overlay.
  void on_preview_mouse_down(double x, double y);
  void on_preview_mouse_move(double x, double y, bool shift);
  void on_preview_mouse_up();
  // Commits a finished annotation: into the selected empty drawing under the
  // playhead, else a new drawing of up to 3 s from the playhead (one edit).
  // Tools other than the pen and the highlighter go back to "select".
  void add_drawing_annotation(editor::Annotation annotation);
  void add_annotation(editor::Annotation annotation);
  // The annotation being drawn, while a drag runs.
  const editor::Annotation* pending_annotation();
  // ---- end ve-drawing ----

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // ---- ve-core: opening, the document, window fields ----
  void finish_open(bool focus);

  // VideoEditorDocument::Listener (redraw serves the commands and playback too). The
  // window's own calls go to notify(), which is not virtual: children torn
  // down after the window's destructor still call it.
  void state_edited() override;
  void redraw() override { notify(); }
  void gesture_unchanged() override;
  void music_replaced(const std::vector<model::MusicTrack>& previous) override;
  // VideoEditorCommands::Listener (refresh_export_views, mark_copied and the
  // commands' questions below).
  bool file_dialog_busy() const override { return file_dialog_open_; }
  void set_file_dialog_busy(bool open) override { file_dialog_open_ = open; }
  QWidget* dialog_parent() override { return this; }
  preview_audio::DecodedCache decoded_sound() const override { return playback_->preview_audio().cache; }
  std::optional<QSize> recording_frame_size() const override { return playback_->video_size(); }

  state::AppContext* context_ = nullptr;
  std::unique_ptr<VideoEditorDocument> document_;
  // After the document: it reads the document, and goes before it.
  std::unique_ptr<VideoEditorCommands> commands_;
  // After the document: it reads the document, and goes before it.
  std::unique_ptr<VideoEditorPlayback> playback_;
  std::shared_ptr<MusicSessionHold> music_session_;
  std::uint64_t sidebar_generation_ = 0;
  bool sidebar_closing_ = false;
  double pixels_per_second_ = kDefaultTimelineZoom;
  double timeline_height_ = kDefaultTimelineHeight;
  double sidebar_width_ = kDefaultSidebarWidth;
  std::shared_ptr<std::atomic<bool>> keyboard_demo_stop_;
  bool file_dialog_open_ = false;
  bool cut_tool_ = false;
  bool render_scheduled_ = false;
  std::optional<QSize> remembered_size_;
  std::chrono::milliseconds sidebar_close_delay_ = kSidebarCloseDelay;
  // ---- end ve-core ----

  // ---- ve-view: render, preview, playback, keys ----
  ViewState& view();
  std::shared_ptr<ViewState> view_;  // made at first use
  void build_view();
  // After an appearance change: the built widgets again in the new palette.
  void rebuild_view();
  const theme::ThemeProvider& theme_provider();
  theme::Palette theme_palette();
  QObject* install_key_filter();
  std::array<std::string, 10> sidebar_shortcut_keys() const;
  void refresh_sidebar_panel(int tab);
  QWidget* build_panel(int tab);
  void delete_selected_item();
  double timeline_viewport_width();
  // The widest timeline zoom: the whole timeline content in the visible width.
  float widest_timeline_zoom();
  void open_project_popover(QWidget* trigger);
  void open_export_popover(QWidget* trigger);
  void request_delete_video();
  bool data_editor_open() const;
  float export_progress_fraction() const;
  std::optional<std::chrono::steady_clock::time_point> export_completed_at() const;
  // The application context, or the window's own when it has none (tests).
  state::AppContext& panel_context();
  // The preview audio player, when the window has one.
  // ---- end ve-view ----

  // ---- ve-export-ui: export, upload, rename, reveal, delete, close ----
  // Rebuilds what shows the export and project fields, then redraws.
  void refresh_export_views() override;
  // Notes the moment a copy was made and redraws now and once its check has
  // had its time, so the check gives way to the copy icon again also when
  // nothing else redraws.
  void mark_copied(std::optional<SteadyTime>& copied_at) override;
  bool ask_confirmation(const QString& title, const QString& message, const QString& confirm_label,
                        std::uint8_t accent_look, std::function<void(bool)> reply) override;
  void close_deleted_project() override;
  void release_recording_files() override;
  void reload_recording_files() override;
  void recording_moved(const std::filesystem::path& new_bundle) override;
  void project_replaced(const std::vector<model::MusicTrack>& previous) override;
  // The last save, the music session's end and the memory release before
  // the window goes.
  void teardown();

  std::optional<confirmation::ConfirmationView> pending_confirmation_;
  std::shared_ptr<bool> close_alert_showing_ = std::make_shared<bool>(false);
  bool torn_down_ = false;
  QPointer<QWidget> popover_;  // the open title-bar popover
  panels::SharedScroll sidebar_scroll_ = std::make_shared<panels::ScrollHandle>();
  panels::SharedScroll export_fields_scroll_ = std::make_shared<panels::ScrollHandle>();
  // ---- end ve-export-ui ----

  // ---- ve-panels: side data summaries, panel rebuilds ----
  std::optional<std::size_t> subtitle_segment_count_;
  std::optional<std::string> subtitle_summary_;
  std::optional<std::string> cursor_summary_;
  QString transcription_prompt_;
  bool panel_held_ = false;
  // ---- end ve-panels ----

  // ---- ve-drawing: drawing on the preview ----
  // The redaction preview and the overlay after the pending annotation changed.
  void repaint_drawing_layer();
  // A dashed box around the selected drawing while it shows at the playhead.
  void paint_drawing_selection(QPainter& painter, const QRectF& bounds, QSizeF canvas, const QColor& outline);
  // ---- end ve-drawing ----
};

}  // namespace marvokel::video_editor
