#pragma once

#include <QLabel>
#include <QString>

#include "app/theme/Palette.h"

namespace marvokel::primitives {

// Text builders; each label takes its colour from a palette slot and its
// size in pixels. Weights are CSS weights (400 regular, 500 medium).
QLabel* title_text(const QString& text, const theme::Palette& palette, int weight, QWidget* parent = nullptr);
QLabel* title_text_medium(const QString& text, const theme::Palette& palette, QWidget* parent = nullptr);
// Muted, full width, wrapping.
QLabel* description_text(const QString& text, const theme::Palette& palette, QWidget* parent = nullptr);
QLabel* body_text(const QString& text, const theme::Palette& palette, QWidget* parent = nullptr);
QLabel* caption_text(const QString& text, const theme::Palette& palette, QWidget* parent = nullptr);
// A full-width box in the error red, centring `child`.
QWidget* error_caption(QWidget* child, const theme::Palette& palette, QWidget* parent = nullptr);
// Labels in the inherited colour with line height 16, filling their row.
QLabel* label_medium(const QString& text, QWidget* parent = nullptr);
QLabel* label_regular(const QString& text, QWidget* parent = nullptr);
// The medium title over its description, 2 apart.
QWidget* title_with_description(const QString& title, const QString& description, const theme::Palette& palette,
                                QWidget* parent = nullptr);

// Gives `widget` the text colour of a palette slot (icons inside follow it).
void set_text_color(QWidget* widget, const color::Hsla& color);

}  // namespace marvokel::primitives
