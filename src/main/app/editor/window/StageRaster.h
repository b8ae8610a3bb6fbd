#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QImage>

#include "app/editor/export/BackdropCache.h"
#include "app/editor/image_tiles/ImageTiles.h"
#include "app/editor/window/PersistedEditorState.h"
#include "app/video/project/WallpaperSettings.h"

namespace marvokel::editor {
class EditorWindow;
struct EditorState;
}  // namespace marvokel::editor

// The stage around the screenshot (backdrop, padding, inset, frame, shadow,
// attached layers) is composed off the UI thread by the same composition the
// saved image uses, and handed to the canvas as a display image, or as tiles
// when a side is over the largest image the screen takes. The backdrop it is
// drawn on is kept by the window and handed to the next job, so a stage made
// again for another inset, frame or shadow does not render it again. At most
// one job runs per window; changes made meanwhile start one more when it ends.
namespace marvokel::window {

// What a stage image is composed from; two are compared to decide whether a
// new job is needed (the screenshot by identity).
using Rgb = std::array<std::uint8_t, 3>;

struct StageRequest {
  std::shared_ptr<const QImage> image;
  project::WallpaperSettings wallpaper;  // in points
  std::vector<editor::ImageLayer> layers;
  double pixel_scale = 1;
  // What shows where nothing else is drawn (the theme's stage colour); none
  // when a gradient or picture covers the whole stage anyway.
  std::optional<Rgb> stage_color;
  std::uint32_t width = 1, height = 1;  // the composed size, pixels
  // The image less the balance margins, image pixels.
  double content_width = 0, content_height = 0;
  // Only rounded corners on a backdrop: the stage is the backdrop with
  // corner pieces, and the canvas draws the screenshot between them.
  bool corners_only = false;
  // The display scale the capture was taken at, which pixel_scale came from.
  double nominal_scale = 1;

  bool operator==(const StageRequest& other) const {
    return image.get() == other.image.get() && wallpaper == other.wallpaper && layers == other.layers &&
           pixel_scale == other.pixel_scale && stage_color == other.stage_color && width == other.width &&
           height == other.height && content_width == other.content_width &&
           content_height == other.content_height && corners_only == other.corners_only &&
           nominal_scale == other.nominal_scale;
  }
  // The same picture size and content on the same backdrop, only the look
  // around the image may differ: an earlier stage can stand in until the new
  // one arrives.
  bool same_frame(const StageRequest& other) const {
    return image.get() == other.image.get() && layers == other.layers && width == other.width &&
           height == other.height && same_backdrop(other);
  }
  // Drawn on the same gradient or picture, with blur and noise on or off
  // alike: a backdrop made for one stands in for the other at any size.
  bool same_backdrop(const StageRequest& other) const;
  // The backdrop this stage is drawn on.
  BackdropCacheKey backdrop_key() const;
  // Over the largest image the screen takes on a side.
  bool over_limit() const;
};

// What a stage job hands back: the stage as one display image when both
// sides fit, else as tiles; and the backdrop it was drawn on, when any.
// A layered stage carries the screenshot composed in. Otherwise the stage is
// what lies around the screenshot, which the canvas draws itself between the
// stage and the corner pieces (stage pixels around the image's rounded
// corners, clear inside them).
//
// A corners-only stage over that size also carries the frame layer: the
// screenshot composed on its backdrop with its rounded corners, as the saved
// image has it. The canvas never shows it; redactions and highlights read
// what lies beneath them from it, backdrop beyond the image's edges included.
struct StageResult {
  ui_image::SharedUiImage raster;
  std::vector<image_tiles::ImageTile> tiles;
  std::vector<image_tiles::ImageTile> corner_pieces;
  ui_image::SharedUiImage frame_layer;
  bool layered = true;
  std::optional<PreparedBackdrop> backdrop;
};

// None when the document draws no backdrop.
std::optional<StageRequest> stage_request(const editor::EditorState& state);

// Holds stage jobs back before they compose until released, so that a test
// can look at the window while a job runs. Never held in normal use.
class StageJobGate {
 public:
  void hold();
  void release();
  // Blocks the calling job while held.
  void pass();
  // How many jobs are waiting to pass.
  int waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  int waiting_ = 0;
};
StageJobGate& stage_job_gate();

// The job's body: the stage for the request, drawn on `backdrop` when its key
// is the request's, else on a backdrop rendered here. Blocking.
StageResult compose_stage(const StageRequest& request, std::optional<PreparedBackdrop> backdrop);

// Starts a job when the request differs from the last started one; while a
// job runs it only marks the stage dirty.
void ensure_stage_raster(editor::EditorWindow& window);

// The end of a job made for `request`: installs the stage when it still fits
// the current state (its backdrop whenever that still fits); true when the
// window should start another job.
bool apply_stage_result(editor::EditorState& state, const StageRequest& request, StageResult result);

}  // namespace marvokel::window
