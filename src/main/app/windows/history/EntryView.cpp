#include "app/windows/history/EntryView.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/theme/ThemeProvider.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/windows/history/HistoryView.h"
#include "app/windows/history/HistoryWindow.h"

namespace marvokel::history_window {
namespace {

QString with_id(const char* name, const std::string& id) { return QString("%1-%2").arg(name, QString::fromStdString(id)); }

constexpr const char* kFeatureIcons[4] = {"mic", "volume-2", "video", "mouse-pointer-2"};

QWidget* feature_icons(const HistoryItem& item, const std::optional<ThumbnailEntry>& thumbnail, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(with_id("history-row-features", item.id));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  if (thumbnail)
    for (std::size_t i = 0; i < 4; ++i)
      if (thumbnail->features[i]) layout->addWidget(icon::icon_element(kFeatureIcons[i], 10));
  layout->addStretch();
  return row;
}

// Buttons laid over a picture sit on a plate of the window's own colour, so
// they show on a white screenshot as on a black one.
class ButtonPlate : public QWidget {
 public:
  ButtonPlate(QColor color, QWidget* parent) : QWidget(parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }

 private:
  QColor color_;
};

}  // namespace

icon::Icon* spinner(int size, QWidget* parent) {
  auto* icon = icon::icon_element("loader2", size, parent);
  auto* timer = new QTimer(icon);
  QObject::connect(timer, &QTimer::timeout, icon,
                   [icon] { icon->set_rotation(std::fmod(icon->rotation() + 1.0F / 12, 1.0F)); });
  timer->start(kSpinnerStepMs);
  return icon;
}

ThumbnailBox::ThumbnailBox(const HistoryItem& item, const std::optional<ThumbnailEntry>& thumbnail, QSize size,
                           bool card, QWidget* parent)
    : QWidget(parent),
      video_(item.kind == history_store::HistoryItemKind::Video),
      card_(card),
      pending_(!thumbnail) {
  setFixedSize(size);
  setObjectName(with_id("history-row-thumb", item.id));
  if (thumbnail && thumbnail->path) image_ = QImage(QString::fromStdString(thumbnail->path->string()));
  if (pending_) {
    auto* turning = spinner(size.width() <= 80 ? 12 : 16, this);
    turning->setObjectName(with_id("history-spinner", item.id));
    turning->move((size.width() - turning->width()) / 2, (size.height() - turning->height()) / 2);
  } else if (image_.isNull()) {
    auto* text = new QLabel("No preview", this);
    QFont font = text->font();
    font.setPixelSize(12);
    text->setFont(font);
    text->adjustSize();
    // Below the play disc of a recording, else centred.
    const int disc = card ? 40 : 24;
    const int y = video_ ? (size.height() + disc) / 2 + 2 : (size.height() - text->height()) / 2;
    text->move((size.width() - text->width()) / 2, std::min(y, std::max(size.height() - text->height(), 0)));
  }
}

void ThumbnailBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  QPainterPath clip;
  const double r = 6;
  if (card_) {
    // Only the top corners are rounded on cards.
    clip.addRoundedRect(box.adjusted(0, 0, 0, r), r, r);
    clip = clip.intersected([&] {
      QPainterPath full;
      full.addRect(box);
      return full;
    }());
  } else {
    clip.addRoundedRect(box, r, r);
  }
  p.setClipPath(clip);
  p.fillRect(box, palette().color(QPalette::AlternateBase));
  if (!image_.isNull()) {
    // Cover the box, centred.
    QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(),
                  scaled.height());
    p.drawImage(target, image_);
  }
  if (video_) {
    const double disc = card_ ? 40 : 24;
    const double glyph = card_ ? 20 : 12;
    QPointF c = box.center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 153));
    p.drawEllipse(c, disc / 2, disc / 2);
    p.setBrush(Qt::white);
    QPolygonF triangle;
    triangle << QPointF(c.x() - glyph * 0.3, c.y() - glyph * 0.4) << QPointF(c.x() - glyph * 0.3, c.y() + glyph * 0.4)
             << QPointF(c.x() + glyph * 0.4, c.y());
    p.drawPolygon(triangle);
  }
}

EntryView::EntryView(HistoryWindow& window, const HistoryItem& item, std::size_t position,
                     const std::optional<ThumbnailEntry>& thumbnail, const EntryShape& shape, QWidget* parent)
    : QWidget(parent), window_(window), id_(item.id), position_(position), list_(shape.list) {
  setObjectName(with_id(shape.list ? "history-row" : "history-card", item.id));
  setAttribute(Qt::WA_Hover);
  const bool video = item.kind == history_store::HistoryItemKind::Video;
  const auto& provider = window.provider();
  const QString time = QString::fromStdString(relative_time(item.timestamp, window.now_ms()));

  auto make_actions = [&](QWidget* host, bool row, bool over_picture) {
    QWidget* actions = nullptr;
    if (over_picture) {
      QColor plate = provider.theme().kit_color(1).to_qcolor();
      plate.setAlphaF(0.85F);
      actions = new ButtonPlate(plate, host);
    } else {
      actions = new QWidget(host);
    }
    actions->setObjectName(row ? with_id("history-row-actions", item.id) : with_id("history-grid-actions", item.id));
    auto* layout = new QHBoxLayout(actions);
    const int margin = over_picture ? 2 : 0;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(4);
    if (shape.show_polish) {
      auto* polish = primitives::icon_text_button(provider, row ? "history-row-polish" : "history-polish", "wallpaper",
                                                  12, "Polish", 4, actions);
      polish->setProperty("elementId", with_id("history-polish-action", item.id));
      polish->set_style_name("muted");
      QObject::connect(polish, &QAbstractButton::clicked, this, [this] { window_.polish_item(position_); });
      layout->addWidget(polish);
    }
    auto* reveal = primitives::small_icon_button(provider, row ? "history-row-reveal" : "history-reveal", "folder-open",
                                                 actions);
    reveal->setToolTip("Show in folder");
    QObject::connect(reveal, &QAbstractButton::clicked, this, [this] { window_.reveal_item(position_); });
    auto* remove = primitives::small_icon_button(provider, row ? "history-row-delete" : "history-delete", "trash-2", actions);
    remove->setToolTip("Delete");
    QObject::connect(remove, &QAbstractButton::clicked, this, [this] { window_.delete_item(position_); });
    for (QWidget* button : actions->findChildren<QAbstractButton*>()) button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(reveal);
    layout->addWidget(remove);
    actions->hide();
    return actions;
  };

  auto* thumb = new ThumbnailBox(item, thumbnail,
                                 QSize(static_cast<int>(shape.thumb_width), static_cast<int>(shape.thumb_height)),
                                 !shape.list);
  if (shape.list) {
    auto* layout = shape.compact ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(thumb);
    auto* text = new QWidget;
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QWidget;
    label->setObjectName(with_id("history-row-label", item.id));
    auto* label_row = new QHBoxLayout(label);
    label_row->setContentsMargins(0, 0, 0, 0);
    label_row->setSpacing(4);
    label_row->addWidget(icon::icon_element(video ? "video" : "camera", 12));
    label_row->addWidget(new QLabel(video ? "Video" : "Screenshot"));
    label_row->addStretch();
    column->addWidget(label);
    auto* time_label = new QLabel(time);
    time_label->setObjectName(with_id("history-row-time", item.id));
    column->addWidget(time_label);
    if (video) column->addWidget(feature_icons(item, thumbnail, text));
    layout->addWidget(text, 1);
    if (shape.narrow) {
      actions_ = make_actions(thumb, true, true);
      actions_->adjustSize();
      actions_->move(static_cast<int>(shape.thumb_width) - actions_->width() - 2, 2);
    } else {
      actions_ = make_actions(this, true, false);
      layout->addWidget(actions_);
    }
  } else {
    setFixedWidth(static_cast<int>(shape.width));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);
    layout->addWidget(thumb);
    auto* below = new QHBoxLayout;
    below->setContentsMargins(8, 0, 8, 0);
    auto* time_label = new QLabel(time);
    time_label->setObjectName(with_id("history-row-time", item.id));
    below->addWidget(time_label);
    below->addStretch();
    if (video) below->addWidget(feature_icons(item, thumbnail, this));
    layout->addLayout(below);
    actions_ = make_actions(thumb, false, true);
    actions_->adjustSize();
    const int inset = static_cast<int>(shape.overlay_inset);
    actions_->move(static_cast<int>(shape.thumb_width) - actions_->width() - inset, inset);
  }
}

void EntryView::set_state(bool hovered, bool selected) {
  hovered_ = hovered;
  selected_ = selected;
  // Rows show their actions while hovered or keyboard-selected, cards while hovered.
  actions_->setVisible(hovered || (list_ && selected));
  update();
}

void EntryView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  const auto& kit = window_.provider().theme();
  QColor fill = list_ && !hovered_ ? QColor(Qt::transparent) : kit.kit_color(3).to_qcolor();
  if (hovered_) fill = kit.control_hover.to_qcolor();
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, 8, 8);
  if (selected_) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kit.focus_ring.to_qcolor(), 2));
    p.drawRoundedRect(box, 8, 8);
  }
}

void EntryView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) window_.open_item(position_);
}

void EntryView::enterEvent(QEnterEvent*) { window_.set_hovered(id_, true); }
void EntryView::leaveEvent(QEvent*) { window_.set_hovered(id_, false); }

void EntryView::contextMenuEvent(QContextMenuEvent* event) { window_.show_item_menu(position_, event->globalPos()); }

}  // namespace marvokel::history_window
