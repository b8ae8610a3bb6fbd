#include "app/editor/canvas/CanvasColors.h"

namespace marvokel::editor {

namespace {
// The stage sits on the window background; the image backing is the surface
// colour and the selection is the accent with its foreground beside it.
constexpr std::size_t kStageSlot = theme::Palette::kBackground;
constexpr std::size_t kImageBackingSlot = theme::Palette::kSurface;
constexpr std::size_t kSelectionSlot = theme::Palette::kAccent;
}  // namespace

CanvasColors CanvasColors::from_palette(const theme::Palette& palette) {
  return CanvasColors{palette.qcolor(kStageSlot), palette.qcolor(kImageBackingSlot),
                      palette.qcolor(kImageBackingSlot + 1), palette.qcolor(kSelectionSlot),
                      palette.qcolor(kSelectionSlot + 1)};
}

}  // namespace marvokel::editor
