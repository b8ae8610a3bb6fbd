#pragma once

#include <string_view>

#include <QWidget>

#include "app/editor/toolbar/ToolOptions.h"
#include "app/theme/Palette.h"

namespace marvokel::theme {
class ThemeProvider;
}

// The title bar's four option lists: line thickness, highlight opacity,
// arrow style and shape fill.
namespace marvokel::title_bar {

// The bar height that stands for a stroke width: 1 -> 2, 3 -> 4, 8 -> 6,
// 13 -> 8, 21 -> 10 (the first entry within 0.01), 4 for any other width.
int thickness_bar_height(double stroke_width);
// The icon path of an arrow style ("standard" for an unknown value).
std::string_view arrow_style_path(std::string_view style);

QWidget* thickness_list(const theme::ThemeProvider& provider, const theme::Palette& palette, double stroke_width,
                        const toolbar::OptionCallback& on_option, QWidget* parent);
QWidget* highlight_opacity_list(const theme::ThemeProvider& provider, double opacity,
                                const toolbar::OptionCallback& on_option, QWidget* parent);
QWidget* arrow_style_list(const theme::ThemeProvider& provider, std::string_view style,
                          const toolbar::OptionCallback& on_option, QWidget* parent);
QWidget* shape_fill_list(const theme::ThemeProvider& provider, std::string_view mode, std::string_view color,
                         const toolbar::OptionCallback& on_option, QWidget* parent);

}  // namespace marvokel::title_bar
