#include "app/editor/export/ExportSnapshot.h"

#include <limits>

#include "app/editor/window/EditorDocument.h"

namespace marvokel::editor {

std::uint32_t snapshot_dimension(float value) {
  if (!(value > 0)) return 0;  // negative and NaN
  if (value >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

ExportSnapshot EditorDocument::export_snapshot() const {
  ExportSnapshot snapshot;
  snapshot.annotations = state_.annotations();
  snapshot.wallpaper = state_.wallpaper;
  snapshot.layers = state_.layers;
  snapshot.image = state_.image;
  snapshot.pixel_scale = state_.pixel_scale;
  snapshot.canvas_width = snapshot_dimension(state_.image_width);
  snapshot.canvas_height = snapshot_dimension(state_.image_height);
  return snapshot;
}

}  // namespace marvokel::editor
