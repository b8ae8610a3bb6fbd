#include "app/ui/menu/MenuView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/theme/Fonts.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Scrollbar.h"
#include "app/ui/primitives/TextStyles.h"

namespace marvokel::menu {
namespace {

constexpr int kIconSize = 14, kCheckSize = 14, kRadioSize = 8;
constexpr int kGapCompact = 8, kGap = 12;
constexpr qreal kEntryRadius = 4;

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The compact or base lengths with the tone's highlight colours.
theme::MenuStyle style_of(const theme::ThemeProvider& provider, const MenuLook& look) {
  const auto& styles = provider.styles();
  theme::MenuStyle style = styles.menu(look.compact ? "compact" : "");
  const theme::MenuStyle tone = styles.menu(look.tone == Tone::accent ? "accent" : "neutral");
  style.highlight_background = tone.highlight_background;
  style.highlight_text = tone.highlight_text;
  return style;
}

void set_text(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  widget->setPalette(p);
}

int separator_height() { return 1 + 2 * static_cast<int>(theme::KitDefaults::kMenuSeparatorMargin); }

class Separator : public QWidget {
 public:
  Separator(QColor color, int inset, QWidget* parent) : QWidget(parent), color_(color), inset_(inset) {
    setFixedHeight(separator_height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(inset_, height() / 2, width() - 2 * inset_, 1), color_);
  }

 private:
  QColor color_;
  int inset_;
};

// The radio indicator: a small filled circle in the row's text colour.
class RadioDot : public QWidget {
 public:
  explicit RadioDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(kRadioSize, kRadioSize); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::WindowText));
    painter.drawEllipse(QRectF(rect()));
  }
};

class Row : public QWidget {
 public:
  Row(MenuView& view, int index, QWidget* parent) : QWidget(parent), view_(view), index_(index) {
    setAttribute(Qt::WA_Hover);
  }
  void set_colors(QColor background, QColor text, QColor highlight_text) {
    background_ = background;
    text_ = text;
    highlight_text_ = highlight_text;
  }
  void set_highlighted(bool on) {
    highlighted_ = on;
    set_text(this, on ? highlight_text_ : text_);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!highlighted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kEntryRadius, kEntryRadius);
    painter.fillPath(path, background_);
  }
  void enterEvent(QEnterEvent*) override { view_.highlight(index_); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) view_.choose(index_);
  }

 private:
  MenuView& view_;
  int index_;
  bool highlighted_ = false;
  QColor background_, text_, highlight_text_;
};

}  // namespace

MenuView::MenuView(std::vector<MenuEntry> entries, MenuLook look, const theme::ThemeProvider& provider, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), look_(look), provider_(provider), scroll_(new QScrollArea(this)) {
  setObjectName("menu");
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  theme::geist_font(this);

  const theme::MenuStyle style = style_of(provider, look);
  const auto& kit = provider.theme();
  QFont font = this->font();
  font.setPixelSize(static_cast<int>(style.entry_text_size.value_or(14)));
  setFont(font);

  const int padding = static_cast<int>(style.panel_padding.value_or(6));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(padding, padding, padding, padding);
  outer->setSpacing(0);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  primitives::style_scrollbars(scroll_, "menu");
  outer->addWidget(scroll_);

  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(static_cast<int>(style.entry_gap.value_or(0)));

  const QColor text = kit.kit_color(2).to_qcolor();
  const QColor muted = kit.kit_color(3).to_qcolor();
  const QColor highlight = style.highlight_background.value_or(kit.neutral.soft).to_qcolor();
  const QColor highlight_text = style.highlight_text ? style.highlight_text->to_qcolor() : text;
  const int row_height = static_cast<int>(style.entry_min_height.value_or(36));
  const int horizontal = static_cast<int>(style.entry_horizontal_padding.value_or(10));
  const int gap = look.compact ? kGapCompact : kGap;

  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const MenuEntry& entry = entries_[i];
    if (entry.separator) {
      auto* separator = new Separator(kit.menu_separator.to_qcolor(), static_cast<int>(style.separator_inset.value_or(0)), list);
      separator->setObjectName(qt(entry.id));
      column->addWidget(separator);
      rows_.push_back(separator);
      continue;
    }
    auto* row = new Row(*this, static_cast<int>(i), list);
    row->setObjectName(qt(entry.id));
    row->setFixedHeight(row_height);
    row->set_colors(highlight, entry.disabled ? muted : text, entry.disabled ? muted : highlight_text);
    row->setEnabled(!entry.disabled);
    auto* content = new QHBoxLayout(row);
    content->setContentsMargins(horizontal, 0, horizontal, 0);
    content->setSpacing(gap);
    QWidget* lead = nullptr;
    if (entry.element) {
      lead = entry.element();
    } else if (entry.icon) {
      lead = icon::icon_element(*entry.icon, kIconSize);
    }
    if (lead) {
      lead->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      content->addWidget(lead, 0, Qt::AlignVCenter);
    }
    auto* label = new QLabel(qt(entry.label));
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    content->addWidget(label, 1, Qt::AlignVCenter);
    if (entry.shortcut_hint) {
      auto* hint = new QLabel(qt(*entry.shortcut_hint));
      hint->setObjectName(qt(entry.id) + "-shortcut");
      primitives::set_text_color(hint, kit.kit_color(3));
      content->addWidget(hint, 0, Qt::AlignVCenter);
    }
    if (entry.checked) {
      content->addWidget(icon::icon_element("check", kCheckSize), 0, Qt::AlignVCenter);
    } else if (entry.radio_selected) {
      content->addWidget(new RadioDot, 0, Qt::AlignVCenter);
    }
    row->set_highlighted(false);
    column->addWidget(row);
    rows_.push_back(row);
  }
  column->addStretch(1);
  scroll_->setWidget(list);

  setMinimumWidth(look.min_width.value_or(static_cast<int>(style.min_width.value_or(0))));
  if (look.max_width) setMaximumWidth(*look.max_width);
  setMaximumHeight(max_height());
}

QWidget* MenuView::row(std::string_view id) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return rows_[i];
  }
  return nullptr;
}

void MenuView::highlight(int index) {
  if (index == highlighted_) return;
  if (highlighted_ >= 0) {
    if (auto* row = dynamic_cast<Row*>(rows_[static_cast<std::size_t>(highlighted_)])) row->set_highlighted(false);
  }
  highlighted_ = -1;
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  const MenuEntry& entry = entries_[static_cast<std::size_t>(index)];
  if (entry.separator || entry.disabled) return;
  highlighted_ = index;
  auto* row = static_cast<Row*>(rows_[static_cast<std::size_t>(index)]);
  row->set_highlighted(true);
  scroll_->ensureWidgetVisible(row, 0, 0);
}

void MenuView::choose(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  const MenuEntry entry = entries_[static_cast<std::size_t>(index)];  // the callback may delete this view
  if (entry.separator || entry.disabled) return;
  if (on_choose_) on_choose_(entry);
}

int MenuView::content_height() const {
  const theme::MenuStyle style = style_of(provider_, look_);
  int height = 2 * static_cast<int>(style.panel_padding.value_or(6));
  const int row_height = static_cast<int>(style.entry_min_height.value_or(36));
  const int gap = static_cast<int>(style.entry_gap.value_or(0));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    height += entries_[i].separator ? separator_height() : row_height;
    if (i > 0) height += gap;
  }
  return height;
}

int MenuView::max_height() const {
  if (look_.max_height) return *look_.max_height;
  return static_cast<int>(style_of(provider_, look_).max_height.value_or(420));
}

QSize MenuView::sizeHint() const {
  const QMargins margins = layout()->contentsMargins();
  int width = scroll_->widget()->sizeHint().width() + margins.left() + margins.right();
  if (scroll_->verticalScrollBar()->isVisible()) width += scroll_->verticalScrollBar()->width();
  width = std::max(width, minimumWidth());
  if (look_.max_width) width = std::min(width, *look_.max_width);
  return {width, std::min(content_height(), max_height())};
}

void MenuView::paintEvent(QPaintEvent*) {
  const auto& kit = provider_.theme();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::KitDefaults::kRadius,
                      theme::KitDefaults::kRadius);
  painter.fillPath(path, kit.menu_background.to_qcolor());
  painter.setPen(QPen(kit.control_border.to_qcolor(), theme::KitDefaults::kHairline));
  painter.drawPath(path);
}

void MenuView::move_highlight(int step) {
  const int count = static_cast<int>(entries_.size());
  if (count == 0) return;
  int index = highlighted_;
  for (int tries = 0; tries < count; ++tries) {
    index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
    const MenuEntry& entry = entries_[static_cast<std::size_t>(index)];
    if (!entry.separator && !entry.disabled) {
      highlight(index);
      return;
    }
  }
}

void MenuView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      if (on_escape_) on_escape_();
      return;
    case Qt::Key_Down: move_highlight(1); return;
    case Qt::Key_Up: move_highlight(-1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: choose(highlighted_); return;
    default: QWidget::keyPressEvent(event);
  }
}

MenuView* new_item_entry(const std::vector<MenuItem>& rows, std::function<void()> on_select, int max_height,
                         const theme::ThemeProvider& provider, QWidget* parent) {
  auto* view = new MenuView(build_item_list(rows), MenuLook{.compact = true, .max_height = max_height}, provider, parent);
  view->set_on_choose([on_select = std::move(on_select)](const MenuEntry& entry) {
    if (entry.action) entry.action();
    if (on_select) on_select();
  });
  return view;
}

}  // namespace marvokel::menu
