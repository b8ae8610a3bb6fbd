#pragma once

#include <QColor>
#include <QPointF>

#include "app/editor/annotations/Annotation.h"

class QPainter;

// Parts of the preview drawn straight into the window as paths and rounded
// quads: halos and decorations of the selection, annotations being drawn,
// stand-ins for redactions whose raster is not ready, and outlines.
// Annotation coordinates map to the window as origin + coordinate * zoom.
namespace marvokel::preview_raster {

struct WindowMapping {
  QPointF origin;
  double zoom = 1;
  QPointF map(double x, double y) const { return QPointF(origin.x() + x * zoom, origin.y() + y * zoom); }
};

// Beneath outlined kinds; with `move` and a raster scale, freehand strokes
// use a cached halo raster.
void paint_selection_halo(QPainter& painter, const editor::Annotation& annotation, QColor selection, bool move,
                          double raster_scale, const WindowMapping& mapping);
// On top of everything, for filled kinds.
void paint_selection_decoration(QPainter& painter, const editor::Annotation& annotation, QColor selection,
                                bool move, double raster_scale, const WindowMapping& mapping);
// Pen and highlight strokes being drawn.
void paint_in_progress_stroke(QPainter& painter, const editor::Annotation& annotation, const WindowMapping& mapping);
void paint_in_progress_rectangle(QPainter& painter, const editor::Annotation& annotation,
                                 const WindowMapping& mapping);
// Rectangle, circle, line, arrow and redaction as vector shapes.
void paint_vector_shape(QPainter& painter, const editor::Annotation& annotation, const WindowMapping& mapping);
void paint_blackout_quad(QPainter& painter, const editor::Annotation& annotation, const WindowMapping& mapping);
void paint_redaction_outline(QPainter& painter, const editor::Annotation& annotation, QColor selection,
                             const WindowMapping& mapping);

}  // namespace marvokel::preview_raster
