#include "app/editor/wallpaper_sheet/SheetWidgets.h"

#include <QHBoxLayout>

#include "app/editor/wallpaper_sheet/SheetTables.h"
#include "app/ui/tooltip/HoverTooltip.h"

namespace marvokel::wallpaper_sheet {

primitives::KitButton* text_button(const theme::ThemeProvider& provider, const QString& id, const QString& label,
                                   bool compact, bool muted, QWidget* parent) {
  auto* button = primitives::button_from_id(provider, id, parent);
  if (compact) button->set_style_name("compact");
  if (muted) button->set_style_name("muted");
  auto* text = new QLabel(label, button);
  text->setObjectName(id + "-label");
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  button->content()->addWidget(text);
  button->setAccessibleName(label);
  return button;
}

primitives::KitButton* sheet_icon_button(const theme::ThemeProvider& provider, const QString& id,
                                         std::string_view icon, const QString& tooltip, bool muted, QWidget* parent) {
  auto* button = muted ? primitives::muted_icon_button(provider, id, icon, kSheetIconSize, parent)
                       : primitives::icon_button(provider, id, icon, kSheetIconSize, parent);
  button->setAccessibleName(tooltip);
  with_tooltip(button, tooltip);
  return button;
}

void with_tooltip(QWidget* widget, const QString& text) { tooltip::appkit_hover_tooltip(widget, text); }

QString tooltip_text(const QWidget* widget) {
  const auto* hover = widget ? tooltip::hover_tooltip_of(widget) : nullptr;
  return hover ? hover->text() : QString();
}

QLabel* styled_text(const QString& text, int pixel_size, QFont::Weight weight, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixel_size);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setWordWrap(true);
  return label;
}

QWidget* divider(const theme::Palette& palette, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette colors = line->palette();
  colors.setColor(QPalette::Window, palette.qcolor(theme::Palette::kBorder));
  line->setPalette(colors);
  return line;
}

}  // namespace marvokel::wallpaper_sheet
