#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "app/editor/annotations/Annotation.h"
#include "app/editor/window/PersistedEditorState.h"
#include "app/video/project/WallpaperSettings.h"

namespace marvokel::editor {

// The frozen copy of the editor's document that every output (save, copy,
// upload, print, pin) starts from: taken on the UI thread, then moved into
// the output's task and from there into its background job, never shared.
struct ExportSnapshot {
  AnnotationList annotations;          // the current history snapshot, deep-copied
  project::WallpaperSettings wallpaper;  // lengths in points
  std::vector<ImageLayer> layers;
  std::shared_ptr<const QImage> image;  // the source image, shared, not copied
  double pixel_scale = 1;               // image pixels per point
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
};

// An image side as the snapshot keeps it: truncated; above 4294967295 gives
// 4294967295, negative values and NaN give 0.
std::uint32_t snapshot_dimension(float value);

}  // namespace marvokel::editor
