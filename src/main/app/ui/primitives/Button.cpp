#include "app/ui/primitives/Button.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/theme/ThemeProvider.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/TextStyles.h"

namespace marvokel::primitives {
namespace {

constexpr int kSmallIcon = 14;
constexpr int kDefaultHorizontalPadding = 12;
// Buttons that cannot be pressed are drawn at this opacity, background and text.
constexpr double kDisabledOpacity = 0.45;

QColor qcolor(const std::optional<color::Hsla>& c, QColor fallback) { return c ? c->to_qcolor() : fallback; }

}  // namespace

KitButton::KitButton(const theme::ThemeProvider& provider, QWidget* parent)
    : QAbstractButton(parent), provider_(provider) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setAlignment(Qt::AlignCenter);
  connect(this, &QAbstractButton::pressed, this, &KitButton::refresh_text_color);
  connect(this, &QAbstractButton::released, this, &KitButton::refresh_text_color);
  refresh_text_color();
}

void KitButton::set_style_name(std::string name) {
  style_name_ = std::move(name);
  const theme::ButtonStyle s = style();
  if (s.width) setFixedWidth(static_cast<int>(*s.width));
  if (s.height) setFixedHeight(static_cast<int>(*s.height));
  refresh_text_color();
  update();
}

void KitButton::set_look(theme::ButtonLook look) {
  look_ = look;
  refresh_text_color();
  update();
}

theme::ButtonLook KitButton::look() const { return look_.value_or(style().look.value_or(theme::ButtonLook::plain)); }

QHBoxLayout* KitButton::content() const { return static_cast<QHBoxLayout*>(layout()); }

theme::ButtonStyle KitButton::style() const { return provider_.styles().button(style_name_); }

QColor KitButton::current_background() const {
  const theme::ButtonStyle s = style();
  const auto& kit = provider_.theme();
  QColor base = Qt::transparent;
  auto look_colors = kit.looks.find(look());
  if (look_colors != kit.looks.end() && look_colors->second.background) base = look_colors->second.background->to_qcolor();
  base = qcolor(s.background, base);
  if (!isEnabled()) return base;
  if (isDown()) {
    QColor pressed = base.alpha() ? base.darker(110) : kit.pressed_overlay.to_qcolor();
    return qcolor(s.pressed_background, pressed);
  }
  if (hovered_) {
    QColor hover = base.alpha() ? base.lighter(110) : kit.control_hover.to_qcolor();
    return qcolor(s.hover_background, hover);
  }
  return base;
}

QColor KitButton::current_text() const {
  const theme::ButtonStyle s = style();
  const auto& kit = provider_.theme();
  QColor text = kit.kit_color(2).to_qcolor();
  auto look_colors = kit.looks.find(look());
  if (look_colors != kit.looks.end()) text = look_colors->second.text.to_qcolor();
  text = qcolor(s.text, text);
  if (!isEnabled()) {
    if (!s.opacity) text.setAlphaF(text.alphaF() * kDisabledOpacity);
    return text;
  }
  if (isDown()) return qcolor(theme::effective_pressed_text(s), text);
  if (hovered_) return qcolor(s.hover_text, text);
  return text;
}

QSize KitButton::sizeHint() const {
  const theme::ButtonStyle s = style();
  QSize hint = layout()->sizeHint();
  const int padding = static_cast<int>(s.horizontal_padding.value_or(kDefaultHorizontalPadding));
  hint.rwidth() += 2 * padding;
  hint.setHeight(std::max(hint.height(), static_cast<int>(
                                             s.height.value_or(theme::KitDefaults::kButtonHeights[0]))));
  if (s.width) hint.setWidth(static_cast<int>(*s.width));
  return hint;
}

void KitButton::refresh_text_color() {
  QColor text = current_text();
  if (palette().color(QPalette::WindowText) == text) return;
  QPalette p = palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, text);
  setPalette(p);
}

void KitButton::paintEvent(QPaintEvent*) {
  const theme::ButtonStyle s = style();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A style with an opacity of its own says how it looks disabled.
  if (s.opacity) painter.setOpacity(*s.opacity);
  else if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
  const qreal radius = s.corner_radius.value_or(theme::KitDefaults::kRadius);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(path, current_background());
  const auto& kit = provider_.theme();
  auto look_colors = kit.looks.find(look());
  if (look_colors != kit.looks.end() && look_colors->second.border) {
    painter.setPen(QPen(look_colors->second.border->to_qcolor(), theme::KitDefaults::kHairline));
    painter.drawPath(path);
  }
  if (hasFocus()) {
    painter.setPen(QPen(kit.focus_ring.to_qcolor(), 2));
    painter.drawPath(path);
  }
}

void KitButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  refresh_text_color();
  update();
  QAbstractButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  refresh_text_color();
  update();
  QAbstractButton::leaveEvent(event);
}

void KitButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    refresh_text_color();
    update();
  }
  QAbstractButton::changeEvent(event);
}

KitButton* button_from_id(const theme::ThemeProvider& provider, const QString& id, QWidget* parent) {
  auto* button = new KitButton(provider, parent);
  button->setObjectName(id);
  return button;
}

KitButton* button_from_str(const theme::ThemeProvider& provider, std::string_view id, QWidget* parent) {
  return button_from_id(provider, QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())), parent);
}

void with_string_style(QWidget* widget, const QString& id) { widget->setObjectName(id); }

QString child_id(const QString& parent_id, std::string_view name) {
  return parent_id + "-" + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void with_child_id(QWidget* widget, const QString& parent_id, std::string_view name) {
  widget->setObjectName(child_id(parent_id, name));
}

KitButton* icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                       int icon_size, QWidget* parent) {
  KitButton* button = button_from_id(provider, id, parent);
  button->setFixedSize(kIconButtonSize, kIconButtonSize);
  button->content()->addWidget(icon::icon_element(icon_name, icon_size), 0, Qt::AlignCenter);
  return button;
}

KitButton* small_icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                             QWidget* parent) {
  KitButton* button = icon_button(provider, id, icon_name, kSmallIcon, parent);
  button->setFixedSize(kSmallIconButtonSize, kSmallIconButtonSize);
  return button;
}

KitButton* muted_icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                             int icon_size, QWidget* parent) {
  KitButton* button = icon_button(provider, id, icon_name, icon_size, parent);
  button->set_style_name("muted");
  return button;
}

KitButton* muted_small_icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                                   QWidget* parent) {
  KitButton* button = small_icon_button(provider, id, icon_name, parent);
  button->set_style_name("muted");
  return button;
}

KitButton* element_button(const theme::ThemeProvider& provider, const QString& id, QWidget* content, QWidget* parent) {
  KitButton* button = button_from_id(provider, id, parent);
  content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->content()->addWidget(content, 0, Qt::AlignCenter);
  return button;
}

KitButton* icon_text_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                            int icon_size, const QString& label, int gap, QWidget* parent) {
  KitButton* button = button_from_id(provider, id, parent);
  button->content()->setSpacing(gap);
  button->content()->addWidget(icon::icon_element(icon_name, icon_size), 0, Qt::AlignVCenter);
  button->content()->addWidget(new QLabel(label), 0, Qt::AlignVCenter);
  button->setText(label);
  return button;
}

}  // namespace marvokel::primitives
