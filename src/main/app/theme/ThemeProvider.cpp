#include "app/theme/ThemeProvider.h"

#include <QGuiApplication>
#include <QPalette>

namespace marvokel::theme {
namespace {

QPalette qt_palette(const KitTheme& t) {
  QPalette p;
  auto both = [&p](QPalette::ColorRole role, const color::Hsla& c) { p.setColor(role, c.to_qcolor()); };
  both(QPalette::Window, t.kit_color(1));
  both(QPalette::WindowText, t.kit_color(2));
  both(QPalette::Base, t.kit_color(4));
  both(QPalette::AlternateBase, t.kit_color(6));
  both(QPalette::Text, t.kit_color(2));
  both(QPalette::Button, t.kit_color(4));
  both(QPalette::ButtonText, t.kit_color(2));
  both(QPalette::PlaceholderText, t.kit_color(3));
  both(QPalette::Mid, t.kit_color(8));
  both(QPalette::Dark, t.kit_color(8));
  both(QPalette::Highlight, t.accent.solid);
  both(QPalette::HighlightedText, t.accent.foreground);
  both(QPalette::Link, t.accent.solid);
  both(QPalette::BrightText, t.danger.solid);
  both(QPalette::ToolTipBase, t.menu_background);
  both(QPalette::ToolTipText, t.kit_color(2));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, t.kit_color(3).to_qcolor());
  }
  return p;
}

}  // namespace

void ThemeProvider::set(KitTheme theme, StyleRegistry styles) {
  theme_ = std::move(theme);
  styles_ = std::move(styles);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setPalette(qt_palette(theme_));
}

}  // namespace marvokel::theme
