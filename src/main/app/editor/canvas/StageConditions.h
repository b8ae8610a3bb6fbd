#pragma once

namespace marvokel::editor {

// What the stage's look depends on, read from the canvas state at every
// render (wallpaper values already scaled).
struct StageInputs {
  bool backdrop = false;           // EditorCanvas::has_backdrop_or(settings, layers attached)
  bool layered_stage = false;
  bool has_frame_layer_image = false;
  bool has_stage_raster = false;
  bool has_whole_image = false;    // the base image as one image, not tiles
  bool needs_frame_layer = false;  // EditorCanvas::needs_frame_layer(settings, layer count)
  bool has_stage_tiles = false;
  bool layers_attached = false;
  bool balance = false;
  bool known_frame_theme = false;
  double shadow = 0, corners = 0, inset = 0;
};

// The four conditions derived from them.
struct StageConditions {
  bool backdrop = false;
  // The stage raster carries the screenshot: annotations are painted over it.
  bool stage_composed = false;
  // The overlay layer sits over the stage rather than inside the image box.
  bool detached_overlay = false;
  // Handed to the preview painter; also drops the image box's own background
  // and panel shadow.
  bool raster_flag = false;
};

StageConditions stage_conditions(const StageInputs& in);

}  // namespace marvokel::editor
