#include "app/editor/canvas/StageConditions.h"

namespace marvokel::editor {

StageConditions stage_conditions(const StageInputs& in) {
  StageConditions c;
  c.backdrop = in.backdrop;
  c.stage_composed = in.layered_stage || in.has_frame_layer_image ||
                     (in.has_stage_raster && in.has_whole_image && in.needs_frame_layer);
  c.detached_overlay = in.has_stage_tiles || c.stage_composed;
  if (!in.backdrop) {
    c.raster_flag = false;
  } else if (!in.has_stage_raster) {
    c.raster_flag = true;
  } else {
    const bool t = in.known_frame_theme;
    const bool plain_square = !t && !in.layers_attached && in.shadow <= 0 && in.corners <= 0;
    const bool one = !in.layers_attached || c.detached_overlay;
    const bool two = !in.balance || in.layered_stage || (t && in.has_stage_tiles) || plain_square;
    const bool three = in.inset <= 0 || in.layered_stage || plain_square;
    const bool four = in.corners <= 0 || c.detached_overlay;
    const bool five = c.detached_overlay || in.shadow <= 0 || t;
    c.raster_flag = one && two && three && four && five;
  }
  return c;
}

}  // namespace marvokel::editor
