#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// Small drawing helpers shared by the settings and onboarding windows.
namespace marvokel::settings {

// Text colours of a success and a failure message (update check, connection test).
inline constexpr QColor kSuccessText{0x22, 0xc5, 0x5e};
inline constexpr QColor kDangerText{0xef, 0x44, 0x44};

// An opaque background of `color` on `widget`.
void fill_background(QWidget* widget, const QColor& color);

// A label of `size` pixels at CSS `weight` in `color`, wrapping.
QLabel* styled_label(const QString& text, int size, int weight, const QColor& color, QWidget* parent = nullptr);

// The 40-pixel strip at the top of the settings and onboarding windows:
// "{id}-strip", holding the 120-pixel "traffic-light-inset" when asked, then
// the drag area `id`. The window manager's own title bar moves the window
// here, so the drag area is plain room.
QWidget* title_strip(QWidget* parent, const QString& id, bool with_inset);

}  // namespace marvokel::settings
