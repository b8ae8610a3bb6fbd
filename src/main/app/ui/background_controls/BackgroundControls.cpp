#include "app/ui/background_controls/BackgroundControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/tooltip/HoverTooltip.h"

namespace marvokel::background_controls {
namespace {

void set_text_color(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, color);
  widget->setPalette(p);
}

// The tile's outer box: the border, drawn by the tile's state.
class TileVisual : public QWidget {
 public:
  explicit TileVisual(Tile* tile) : QWidget(tile), tile_(tile) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto color = tile_->border_color();
    if (!color) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = kTileBorderWidth / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kTileCornerRadius - inset,
                        kTileCornerRadius - inset);
    painter.setPen(QPen(*color, kTileBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }

 private:
  Tile* tile_;
};

}  // namespace

QString tile_tooltip(const QString& label, bool selected) {
  const QString name = label.isEmpty() ? QStringLiteral("Background") : label;
  return selected ? QStringLiteral("%1 (selected)").arg(name) : name;
}

QLabel* section_label(const QString& text, const theme::Palette& palette, bool muted, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(kSectionLabelSize);
  font.setWeight(QFont::Medium);
  label->setFont(font);
  set_text_color(label, palette.qcolor(muted ? theme::Palette::kMutedText : theme::Palette::kText));
  return label;
}

Tile::Tile(TileOptions options, const theme::Palette& palette, QWidget* parent)
    : QAbstractButton(parent),
      selected_(options.selected),
      selected_border_(palette.qcolor(kSelectedBorderSlot)),
      hover_border_(palette.qcolor(kHoverBorderSlot)),
      visual_(new TileVisual(this)),
      content_(options.content ? options.content : new QWidget) {
  setObjectName(options.id);
  setFixedSize(options.size, options.size);
  setCursor(Qt::PointingHandCursor);
  visual_->setObjectName(primitives::child_id(options.id, "visual"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(visual_);
  auto* inner = new QHBoxLayout(visual_);
  const int inset = kTileBorderWidth + kTilePadding;
  inner->setContentsMargins(inset, inset, inset, inset);
  inner->addWidget(content_);
  tooltip::appkit_hover_tooltip(this, tile_tooltip(options.label, selected_),
                                primitives::child_id(options.id, "tooltip"));
  if (options.on_click) {
    connect(this, &QAbstractButton::clicked, this, [action = std::move(options.on_click)] { action(); });
  }
}

std::optional<QColor> Tile::border_color() const {
  if (selected_) return selected_border_;
  if (hovered_) return hover_border_;
  return std::nullopt;
}

void Tile::paintEvent(QPaintEvent*) {}

void Tile::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  hovered_ = true;
  visual_->update();
}

void Tile::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  hovered_ = false;
  visual_->update();
}

Tile* tile(TileOptions options, const theme::Palette& palette, QWidget* parent) {
  return new Tile(std::move(options), palette, parent);
}

Placeholder::Placeholder(const theme::Palette& palette, QWidget* child, QWidget* parent)
    : QWidget(parent), fill_(palette.qcolor(kPlaceholderSlot)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child, 0, Qt::AlignCenter);
}

void Placeholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_);
  painter.drawRoundedRect(QRectF(rect()), kPlaceholderCornerRadius, kPlaceholderCornerRadius);
}

Placeholder* placeholder(const theme::Palette& palette, QWidget* child, QWidget* parent) {
  return new Placeholder(palette, child, parent);
}

Tile* loading_tile(const QString& id, int size, const theme::Palette& palette, QWidget* parent) {
  auto* loader = new icon::Loader(primitives::child_id(id, "spinner"), kLoaderSize);
  set_text_color(loader, palette.qcolor(theme::Palette::kMutedText));
  return tile(TileOptions{.id = id, .size = size, .content = placeholder(palette, loader)}, palette, parent);
}

}  // namespace marvokel::background_controls
