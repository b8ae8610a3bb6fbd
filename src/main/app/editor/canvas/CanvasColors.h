#pragma once

#include <QColor>

#include "app/theme/Palette.h"

namespace marvokel::editor {

// The theme colours the stage is drawn with, by role.
struct CanvasColors {
  QColor stage;             // behind everything
  QColor image_backing;     // behind the image while a backdrop is drawn
  QColor backing_next;      // the palette entry after the image backing colour
  QColor selection;         // handles, outlines and the marquee
  QColor selection_foreground;

  static CanvasColors from_palette(const theme::Palette& palette);
  friend bool operator==(const CanvasColors&, const CanvasColors&) = default;
};

}  // namespace marvokel::editor
