#pragma once

#include <QString>

class QWidget;

namespace marvokel::theme {
struct Palette;
}

namespace marvokel::history_window {

// A settings row: the title above its muted description, then the control,
// 12 px apart with 8 px above and below. The settings page builds its
// microphone and camera device rows with it.
QWidget* settings_row(const QString& title, const QString& description, QWidget* control,
                      const theme::Palette& palette, QWidget* parent = nullptr);

}  // namespace marvokel::history_window
