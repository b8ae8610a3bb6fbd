#pragma once

#include "app/theme/KitTheme.h"

namespace marvokel::theme {

// Where the view kit reads its theme and named styles. The app creates it at
// start-up, before the first theme installation.
class ThemeProvider {
 public:
  const KitTheme& theme() const { return theme_; }
  const StyleRegistry& styles() const { return styles_; }

  // Replaces theme and styles, and hands the colours to Qt's own widgets
  // (file dialogs, message boxes, stock inputs) through the application palette.
  void set(KitTheme theme, StyleRegistry styles);

 private:
  KitTheme theme_ = KitTheme::built_in_dark();
  StyleRegistry styles_;
};

}  // namespace marvokel::theme
