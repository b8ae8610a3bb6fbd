#pragma once

#include "app/editor/annotations/Annotation.h"
#include "app/render/RasterCanvas.h"

// Draws annotations onto a RasterCanvas: the exported screenshot, the
// editor's preview raster and video drawing overlays.
namespace marvokel::annotations {

// Any kind; redactions by their preview procedures.
void draw_annotation_shape(canvas::RasterCanvas& canvas, const editor::Annotation& annotation);

// The export's entry: `drawing_scale` is output pixels per document pixel.
// "blackout", "pixelate" and "blur" redactions snap to the image's pixel grid
// and work in place; everything else is draw_annotation_shape.
void draw_annotation(canvas::RasterCanvas& canvas, const editor::Annotation& annotation, double drawing_scale);

}  // namespace marvokel::annotations
