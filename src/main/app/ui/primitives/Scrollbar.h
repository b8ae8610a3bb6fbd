#pragma once

#include <QString>

class QAbstractScrollArea;

namespace marvokel::primitives {

// The kit's scrollbars: 8 thick, the thumb inset by 2 and painted grey
// (lightness 100/255) at 50 % alpha, 70 % while hovered or dragged.
inline constexpr int kScrollbarThickness = 8;
inline constexpr int kScrollbarThumbInset = 2;

QString scrollbar_style_sheet();
// Gives a scroll area's bars the kit look and the element id "{id}-scrollbar".
void style_scrollbars(QAbstractScrollArea* area, const QString& id);

}  // namespace marvokel::primitives
