#pragma once

#include <string_view>

#include <QLabel>
#include <QString>
#include <QWidget>

#include "app/theme/KitTheme.h"
#include "app/theme/Palette.h"
#include "app/ui/primitives/Button.h"

namespace marvokel::theme {
class ThemeProvider;
}

// Building blocks the sheet and the background editor share. UI thread.
namespace marvokel::wallpaper_sheet {

// A kit button with a text label; `style` "" or "compact", `muted` adds
// the muted look.
primitives::KitButton* text_button(const theme::ThemeProvider& provider, const QString& id, const QString& label,
                                   bool compact, bool muted, QWidget* parent = nullptr);

// The sheet's 14 px icon buttons, plain or muted, with their hover tooltip.
primitives::KitButton* sheet_icon_button(const theme::ThemeProvider& provider, const QString& id,
                                         std::string_view icon, const QString& tooltip, bool muted,
                                         QWidget* parent = nullptr);

// Wraps a widget with the shared hover tooltip.
void with_tooltip(QWidget* widget, const QString& text);
// The tooltip text a widget carries ("" without one).
QString tooltip_text(const QWidget* widget);

// A text at a pixel size and weight in a palette slot.
QLabel* styled_text(const QString& text, int pixel_size, QFont::Weight weight, const QColor& color,
                    QWidget* parent = nullptr);

// A one-pixel horizontal line in the border colour.
QWidget* divider(const theme::Palette& palette, QWidget* parent = nullptr);

}  // namespace marvokel::wallpaper_sheet
