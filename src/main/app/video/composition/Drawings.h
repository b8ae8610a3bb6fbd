#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/annotations/Annotation.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

// The drawings layer's geometry: annotations drawn on a segment's canvas
// scaled to the output, and the output regions that a reduced-size render
// must redo at full size because pixelate and blur redactions look different
// when drawn small.
namespace marvokel::composition {

// A copy of the annotation scaled by (sx, sy) with s = (sx + sy) / 2 for
// stroke widths, radii and font sizes (rectangles and circles keep their
// stroke width, numbers their size keyword, redactions their intensity).
editor::Annotation scale_annotation(const editor::Annotation& annotation, double sx, double sy);

// Drawing segments shown at playback time t: a positive canvas size and
// start <= t <= end.
std::vector<const model::DrawingSegment*> active_drawing_segments(const model::VideoEditorState& state, double t);

// Integer pixel box [x0, x1) × [y0, y1).
struct PixelBox {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelBox&) const = default;
};

// A full-size box to render and the boxes of the reduced render it pastes into.
struct PatchRegion {
  PixelBox box;                  // output pixels
  std::vector<PixelBox> targets;  // reduced-render pixels
  bool operator==(const PatchRegion&) const = default;
};

// The regions for a render of width × height of an output of W × H at t.
// `camera_box` is the camera bubble's output box (shadow included) when it
// shows; a redaction touching it pulls the whole bubble in.
std::vector<PatchRegion> redaction_patch_regions(const model::VideoEditorState& state, std::uint32_t W,
                                                 std::uint32_t H, std::uint32_t width, std::uint32_t height, double t,
                                                 std::optional<PixelBox> camera_box);

}  // namespace marvokel::composition
