#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace marvokel::theme {
struct Palette;
}

// What an area overlay draws on every frame: dimming, selection, handles,
// size label, guides, highlights, the hint pill and the magnifier.
namespace marvokel::capture {

class AreaOverlay;

void paint_overlay(QPainter& painter, const AreaOverlay& view, const theme::Palette& palette);

// The hint the view shows now; empty for none.
QString hint_text(const AreaOverlay& view);

// Where the hint pill is drawn, in the view's coordinates; empty without a
// hint. Below the top edge (further down under the toolbar), and below the
// open recording panel where that would cover it.
QRectF hint_rect(const AreaOverlay& view);

// The magnifier panel's box for a pointer at `pointer` in a view of `view`:
// its top-left corner anchored there, flipped to the pointer's left or above
// it where the panel would leave the view.
QRectF magnifier_rect(QPointF pointer, QSizeF view);

}  // namespace marvokel::capture
