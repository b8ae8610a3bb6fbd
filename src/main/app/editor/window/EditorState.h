#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include "app/config/EditorPreferences.h"
#include "app/editor/annotations/Annotation.h"
#include "app/editor/annotations/AnnotationHistory.h"
#include "app/editor/canvas/EditorCanvasState.h"
#include "app/editor/window/PersistedEditorState.h"
#include "app/editor/window/StageRaster.h"
#include "app/editor/window/WindowGeometry.h"
#include "app/render/ColorF.h"
#include "app/ui/confirmation/ReplyChannel.h"
#include "app/video/project/WallpaperSettings.h"

// Everything one screenshot editor window knows, as a plain value, so that
// gestures, commands and tasks can work on it without widgets. The document
// (EditorDocument) owns one; its window mirrors it into the canvas after
// each change.
namespace marvokel::editor {

class InlineTextState;

// The twelve tools, by their stored index.
enum class EditorTool : std::uint8_t {
  Select = 0,
  Pen = 1,
  Highlight = 2,
  Rectangle = 3,
  Circle = 4,
  Line = 5,
  Arrow = 6,
  Text = 7,
  Number = 8,
  Redact = 9,
  Crop = 10,
  Wallpaper = 11,
};

// The style new annotations take: the style keys of the editor preferences.
struct StyleDefaults {
  std::string color;
  std::string arrow_style;
  std::string highlight_color;
  std::string number_style;
  std::string number_size;
  std::string text_font_family;
  std::string redact_style;
  std::string shape_fill_mode;
  double stroke_width = 0;
  double highlight_opacity = 0;
  double number_start_value = 0;
  double text_font_size = 0;
  double redact_intensity = 0;
  bool text_background = false;
  bool operator==(const StyleDefaults&) const = default;
};

StyleDefaults style_from_preferences(const config::EditorPreferences& preferences);
// Writes the style back into a preferences record, leaving lastTool alone.
void write_style(const StyleDefaults& style, config::EditorPreferences& preferences);

// A rectangle in image pixels; width and height are negative while a crop is
// drawn up or left of its start.
struct CropRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const CropRect&) const = default;
};

// What undoing the last applied crop brings back.
struct CropUndo {
  std::shared_ptr<const QImage> image;
  float width = 0;
  float height = 0;
  AnnotationList annotations;
};

// Pointer motion waiting for the next frame.
struct QueuedMotion {
  std::optional<QPointF> latest;
  std::vector<QPointF> stroke_points;
  bool shift = false;
  bool flush_scheduled = false;
};

struct MoveOrigin {
  QPointF start;
  std::optional<AnnotationList> annotations;  // the whole list at the first movement
};

struct MoveGesture {
  bool moving = false;
  QPointF last_point;
  std::optional<MoveOrigin> origin;
};

struct Marquee {
  bool active = false;
  QPointF start;
  QPointF current;
};

// A drag of one handle of the single selected annotation.
struct HandleDrag {
  int handle = 0;
  QPointF pointer_start;
  QPointF last_point;
  std::optional<AnnotationList> pre_drag;  // absent until the first change
  // Rectangles and redactions.
  QPointF anchor;
  QPointF corner_start;
  // Text resize.
  double start_font_size = 0;
  double start_box_width = 0;
  double start_box_height = 0;
  // Text rotation.
  QPointF text_center;
  double start_rotation = 0;
  double start_angle = 0;
};

struct CropDrag {
  enum class Kind : std::uint8_t { None, Move, Resize };
  Kind kind = Kind::None;
  int corner = 0;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
  QPointF pointer_start;
  CropRect at_start;
};

struct Pan {
  bool active = false;
  QPointF pointer_start;  // window coordinates
  QPoint scroll_start;
};

struct TextEditing {
  std::string id;
  std::shared_ptr<InlineTextState> input;
};

// The output tasks' busy flags and indicators.
enum class UploadStatus : std::uint8_t { Idle = 0, Uploading = 1, Uploaded = 2, Failed = 3 };

struct OutputFlags {
  bool copy_in_progress = false;
  bool copied = false;
  bool pin_in_progress = false;
  UploadStatus upload_status = UploadStatus::Idle;
  bool save_in_progress = false;
  bool capture_mode = false;  // capture-and-attach
  bool sheet_closing = false;
};

struct DeleteConfirmation {
  std::string title;
  std::string message;
  std::string confirm_label;
  confirmation::ReplySender reply;  // the delete task waits on the other end
};

// The form that creates or edits a custom background.
struct BackgroundForm {
  bool open = false;
  std::shared_ptr<const QImage> preview;
  std::string image_path;
  std::uint64_t token = 0;  // identity: a pick answers only the form it started from
  std::optional<std::string> editing_id;  // none: a new background
  bool image_type = false;
  std::vector<std::string> colors{"#f97316", "#ec4899"};  // as typed or picked
  std::optional<std::size_t> selected;                    // the colour whose palette is open
  double angle = 135;
};

// -1 not requested, 0 loading, 1 loaded, 2 failed.
enum class ThumbnailState : std::int64_t { NotRequested = -1, Loading = 0, Loaded = 1, Failed = 2 };

struct Thumbnail {
  ThumbnailState state = ThumbnailState::Loading;
  std::shared_ptr<const QImage> image;
};

// The composed stage: the request of the running or last started job, the
// installed stage (one display image, or tiles for a side over the screen's
// largest image) with the request it was made for, and the backdrop the
// next stage is drawn on.
struct StageState {
  std::optional<marvokel::window::StageRequest> started;
  std::optional<marvokel::window::StageRequest> applied;
  ui_image::SharedUiImage raster;
  std::vector<image_tiles::ImageTile> tiles;
  std::vector<image_tiles::ImageTile> corner_pieces;
  ui_image::SharedUiImage frame_layer;
  bool layered = true;  // the screenshot is composed in
  std::optional<marvokel::window::PreparedBackdrop> backdrop;
  // The request the backdrop was made for: it stands in for the stage of
  // another size on the same gradient or picture while that one is made.
  std::optional<marvokel::window::StageRequest> backdrop_for;

  bool installed() const { return raster || !tiles.empty(); }
};

struct EditorState {
  // ---- Document
  std::string path;  // empty: nothing is persisted, delete is unavailable
  std::shared_ptr<const QImage> image;  // RGBA8888 premultiplied, shared read-only with jobs
  float image_width = 0;
  float image_height = 0;
  double pixel_scale = 1;  // image pixels per point
  double nominal_scale = 1;  // the display scale the capture was taken at
  bool opaque = true;      // every alpha is 255
  std::vector<std::shared_ptr<const QImage>> retired_images;
  std::optional<BalanceMargins> balance_margins;
  // Detection ran on the current image (margins found or not); a crop, the
  // undo of one or balance going off start it over.
  bool balance_margins_checked = false;
  std::optional<marvokel::canvas::ColorF> edge_color;  // kept only while balance is on
  AnnotationHistory history;
  project::WallpaperSettings wallpaper;
  std::vector<ImageLayer> layers;
  std::optional<CropUndo> crop_undo;

  // ---- Tool and style
  EditorTool tool = EditorTool::Select;
  StyleDefaults style;
  std::uint64_t id_counter = 0;  // see window::IdCounter

  // ---- Interaction
  float zoom = 1;
  std::optional<QRectF> canvas_bounds;  // the canvas's last layout, window coordinates
  std::optional<marvokel::window::FitMemory> fit_memory;
  std::optional<Annotation> in_progress;
  bool drawing = false;
  QPointF drawing_start;
  QueuedMotion motion;
  std::vector<std::string> selection;
  AnnotationList annotation_clipboard;  // this window's own, not the system clipboard
  MoveGesture move;
  Marquee marquee;
  std::optional<HandleDrag> handle_drag;
  std::optional<CropRect> crop;
  CropDrag crop_drag;
  Pan pan;
  // The secondary modifier (Control here) is held: it pans on pointer down
  // and shows the capture-edge buttons.
  bool secondary_modifier = false;
  std::optional<TextEditing> text_editing;

  // ---- Persistence
  std::optional<DocumentSnapshot> last_persisted;
  std::shared_ptr<EditorPersistence> persistence = std::make_shared<EditorPersistence>();

  // ---- Outputs, dialogs, modes
  OutputFlags outputs;
  std::optional<DeleteConfirmation> delete_confirmation;
  std::optional<AttachEdge> pending_attach_edge;

  // ---- Wallpaper sheet and background tasks
  std::string current_preset_id;
  bool preset_form_open = false;  // the sheet's "Save Preset" form
  std::optional<std::string> preset_name;  // the preset-save form's name field, while open
  BackgroundForm background_form;
  bool background_pick_in_progress = false;
  bool wallpaper_tool_left = false;
  std::map<std::string, std::shared_ptr<const QImage>> custom_background_images;  // none when loading failed
  std::shared_ptr<const QImage> desktop_wallpaper_image;
  // Background image URLs whose image has been asked for, once each.
  std::set<std::string> background_image_loads;
  // Built-in wallpapers whose picture is being rendered on the pool.
  std::set<std::string> builtin_picture_renders;
  std::optional<std::string> desktop_wallpaper;  // path or data URL as the daemon reported it
  ThumbnailState desktop_thumbnail_state = ThumbnailState::NotRequested;
  std::shared_ptr<const QImage> desktop_thumbnail;
  std::map<std::string, Thumbnail> background_thumbnails;  // by background image URL
  // The theme's stage colour, behind everything the stage does not cover.
  marvokel::window::Rgb stage_rgb{};
  bool stage_job_running = false;
  bool stage_dirty = false;
  StageState stage;
  std::uint64_t sheet_close_generation = 0;  // the running sheet-close timer, 0 when none

  // The annotations of the current snapshot.
  const AnnotationList& annotations() const { return history.current(); }
  // The document as persisted.
  DocumentSnapshot snapshot_document() const { return {annotations(), wallpaper, layers}; }
  // Increments the id counter and gives "ann-{}" with the new value, moving
  // on past any id the document already holds (after a wrap round).
  std::string next_annotation_id();
  bool has_selection(const std::string& id) const;
  void forget_balance_margins() {
    balance_margins.reset();
    balance_margins_checked = false;
  }
};

// The tool a lastTool preference names; the wallpaper tool and unknown names
// give select.
EditorTool tool_from_last_tool(std::string_view name);
std::string_view tool_name(EditorTool tool);

}  // namespace marvokel::editor
