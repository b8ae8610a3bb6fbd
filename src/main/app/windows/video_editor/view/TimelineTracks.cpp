#include "app/windows/video_editor/view/TimelineTracks.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Scrollbar.h"
#include "app/windows/video_editor/view/TimelineLayout.h"

namespace marvokel::video_editor {
namespace {

constexpr double kLaneStride = kLaneHeight + 1;  // a lane and its separator line
constexpr int kTrackIconSize = 12;
const QColor kPlayheadColour{0xef, 0x44, 0x44};
const QColor kCutMarkerColour{0xf5, 0x9e, 0x0b};

QColor css(const std::string& text) { return QColor(QString::fromStdString(text)); }

// Wheel deltas in pixels; a line (one notch) counts as 24.
QPointF wheel_pixels(const QWheelEvent& event) {
  if (!event.pixelDelta().isNull()) return QPointF(event.pixelDelta());
  return QPointF(event.angleDelta()) / 120.0 * 24.0;
}

QWidget* make_icon(std::string_view name, const QColor& colour, QWidget* parent) {
  QWidget* icon = icon::icon_element(name, kTrackIconSize, parent);
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette p = icon->palette();
  p.setColor(QPalette::WindowText, colour);
  icon->setPalette(p);
  return icon;
}

}  // namespace

// A widget of the track area: moves and the primary release go to the
// window's gesture handling wherever the press was.
class TimelinePointerWidget : public QWidget {
 public:
  TimelinePointerWidget(TimelinePanel* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setMouseTracking(true);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    const auto& move = panel_->callbacks().pointer_move;
    if (move)
      move(panel_->content_x(event->globalPosition()), event->buttons().testFlag(Qt::LeftButton), event->modifiers());
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && panel_->callbacks().release) panel_->callbacks().release();
    event->accept();
  }
  double x_of(const QMouseEvent* event) const { return panel_->content_x(event->globalPosition()); }

  TimelinePanel* panel_;
};

class TimelinePlayhead : public QWidget {
 public:
  explicit TimelinePlayhead(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void set_x(double x) {
    if (x == x_) return;
    x_ = x;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRectF(x_ - 1, 0, 2, height()), kPlayheadColour);
  }

 private:
  double x_ = 0;
};

class TimelineRuler : public QWidget {
 public:
  explicit TimelineRuler(TimelinePanel* panel) : QWidget(panel), panel_(panel) {
    setObjectName(QStringLiteral("timeline-ruler-scroll"));
    setFixedHeight(static_cast<int>(kRulerHeight));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  double x_of(const QMouseEvent* event) const {
    return event->position().x() - kLaneHeaderWidth + panel_->inputs().scroll_offset;
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && panel_->callbacks().ruler_press) panel_->callbacks().ruler_press(x_of(event));
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (event->buttons().testFlag(Qt::LeftButton) && panel_->callbacks().ruler_drag) panel_->callbacks().ruler_drag(x_of(event));
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && panel_->callbacks().release) panel_->callbacks().release();
    event->accept();
  }
  void wheelEvent(QWheelEvent* event) override {
    panel_->wheel(event, std::max(event->position().x() - kLaneHeaderWidth, 0.0), true);
  }
  void paintEvent(QPaintEvent*) override {
    const TimelineInputs& in = panel_->inputs();
    const theme::Palette& palette = panel_->palette();
    QPainter painter(this);
    painter.fillRect(rect(), palette.qcolor(theme::Palette::kPanel));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette.qcolor(theme::Palette::kBorder));
    painter.setClipRect(QRectF(kLaneHeaderWidth, 0, width() - kLaneHeaderWidth, height()));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const double origin = kLaneHeaderWidth - in.scroll_offset;
    for (double tick : ruler_ticks(in.content_duration, in.pixels_per_second)) {
      const double x = origin + tick * in.pixels_per_second;
      if (x < kLaneHeaderWidth - 40 || x > width() + 40) continue;
      const QRectF column(tick == 0 ? x : x - 20, 2, 40, 14);
      painter.setPen(palette.qcolor(theme::Palette::kMutedText));
      painter.drawText(column, tick == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                       QString::fromStdString(format_time(tick)));
      painter.fillRect(QRectF(x, height() - 7, 1, 6), palette.qcolor(theme::Palette::kBorder));
    }
    // The playhead's knob stands on the ruler, 12 px above the lanes.
    const double x = origin + in.shown_time * in.pixels_per_second;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlayheadColour);
    painter.drawRoundedRect(QRectF(x - 6, height() - 12, 12, 12), 3, 3);
  }

 private:
  TimelinePanel* panel_;
};

class TimelineHandleWidget : public TimelinePointerWidget {
 public:
  TimelineHandleWidget(TimelinePanel* panel, QWidget* parent) : TimelinePointerWidget(panel, parent) {
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
  }
  std::function<void(double x)> on_press;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && on_press) on_press(x_of(event));
    event->accept();
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, 51));
  }
};

class TimelineItemWidget : public TimelinePointerWidget {
 public:
  TimelineItemWidget(TimelinePanel* panel, QWidget* parent) : TimelinePointerWidget(panel, parent) {
    start_handle_ = new TimelineHandleWidget(panel, this);
    end_handle_ = new TimelineHandleWidget(panel, this);
  }

  void set(const TimelineLane& lane, const TimelineItem& item, const TimelineInputs& in, const ItemSpan& span) {
    lane_ = lane;
    item_ = item;
    raw_width_ = span.raw_width;
    setObjectName(QString::fromStdString("clip-" + item.id));
    start_handle_->setObjectName(QString::fromStdString("clip-handle-" + item.id + "-start"));
    end_handle_->setObjectName(QString::fromStdString("clip-handle-" + item.id + "-end"));
    setGeometry(QRectF(span.x, 0, span.width, kLaneHeight).toRect());

    const bool moving = in.gestures.moving_item && *in.gestures.moving_item == item.id;
    setCursor(in.cut_tool ? Qt::CrossCursor : moving ? Qt::ClosedHandCursor : Qt::PointingHandCursor);
    const bool faded = lane.kind == TrackKind::Clips && in.gestures.reorder && in.gestures.reorder->moved &&
                       in.gestures.reorder->clip_id == item.id;
    opacity_ = faded ? 0.4 : 1.0;

    const double handle = trim_handle_width(item.length, in.pixels_per_second);
    const int hw = std::max(1, static_cast<int>(std::lround(handle)));
    start_handle_->setGeometry(0, 0, hw, height());
    end_handle_->setGeometry(width() - hw, 0, hw, height());
    start_handle_->setVisible(!in.cut_tool);
    end_handle_->setVisible(!in.cut_tool);
    start_handle_->raise();
    end_handle_->raise();

    const bool clip = lane.kind == TrackKind::Clips;
    const bool with_icon = !clip || raw_width_ < 100;
    if (!icon_ || icon_name_ != item.icon) {
      delete icon_;
      icon_ = make_icon(item.icon, Qt::white, this);
      icon_name_ = item.icon;
    }
    icon_->setVisible(with_icon);
    icon_->move(6, (static_cast<int>(kLaneHeight) - kTrackIconSize) / 2);
    icon_->stackUnder(start_handle_);
    update();
  }

  TimelineHandleWidget* start_handle_ = nullptr;
  TimelineHandleWidget* end_handle_ = nullptr;
  TimelineLane lane_;
  TimelineItem item_;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const TimelineCallbacks& cb = panel_->callbacks();
    if (event->button() == Qt::LeftButton && cb.item_press) cb.item_press(lane_, item_, x_of(event), event->modifiers());
    else if (event->button() == Qt::RightButton && cb.item_menu)
      cb.item_menu(lane_, item_, event->globalPosition().toPoint());
    event->accept();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    QLinearGradient fill(0, 0, 0, height());
    if (item_.selected) {
      const QColor accent = panel_->palette().qcolor(theme::Palette::kAccent);
      fill.setColorAt(0, accent.lighter(115));
      fill.setColorAt(1, accent.darker(125));
    } else {
      fill.setColorAt(0, css(item_.colour_top));
      fill.setColorAt(1, css(item_.colour_bottom));
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, fill);
    if (item_.selected) {
      painter.setPen(QPen(Qt::white, 1.5));
      painter.drawPath(shape);
    }

    const bool clip = lane_.kind == TrackKind::Clips;
    const double min_label = lane_.kind == TrackKind::Zoom ? 50 : 100;
    double x = 6;
    if (icon_ && icon_->isVisible()) x += kTrackIconSize + 4;
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    double right = width() - 6;
    if (item_.badge && raw_width_ >= min_label) {
      const QString text = QString::fromStdString(*item_.badge);
      const double w = metrics.horizontalAdvance(text) + 10;
      const QRectF pill(right - w, (height() - 16) / 2.0, w, 16);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(255, 255, 255, 31));
      painter.drawRoundedRect(pill, 8, 8);
      painter.setPen(Qt::white);
      painter.drawText(pill, Qt::AlignCenter, text);
      right = pill.left() - 4;
    }
    painter.setPen(Qt::white);
    if (!item_.label.empty() && raw_width_ >= min_label) {
      const QString label = metrics.elidedText(QString::fromStdString(item_.label), Qt::ElideRight, std::max(right - x, 0.0));
      painter.drawText(QRectF(x, 0, std::max(right - x, 0.0), height()), Qt::AlignLeft | Qt::AlignVCenter, label);
      x += metrics.horizontalAdvance(label) + 6;
    }
    if (!clip && lane_.kind == TrackKind::Music && item_.detail && raw_width_ >= 140 && x < right) {
      painter.setPen(QColor(255, 255, 255, 170));
      painter.drawText(QRectF(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(*item_.detail));
    }
  }

 private:
  QWidget* icon_ = nullptr;
  std::string icon_name_;
  double raw_width_ = 0;
  double opacity_ = 1;
};

// Drawn over a lane's items: cut markers, the range ghost, the reorder
// marker and the empty hint. The pointer goes through to the lane.
class TimelineLaneOverlay : public QWidget {
 public:
  TimelineLaneOverlay(TimelinePanel* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void set(const TimelineLane& lane, const TimelineInputs& in) {
    lane_ = lane;
    // Scissors at each boundary between clips, unless a reorder is moving one.
    std::vector<double> cuts;
    const bool reordering = in.gestures.reorder && in.gestures.reorder->moved;
    if (lane.kind == TrackKind::Clips && !reordering && lane.items.size() > 1) {
      for (std::size_t i = 0; i + 1 < lane.items.size(); ++i)
        cuts.push_back((lane.items[i].start + lane.items[i].length) * in.pixels_per_second);
    }
    while (scissors_.size() > cuts.size()) {
      delete scissors_.back();
      scissors_.pop_back();
    }
    QColor marker = kCutMarkerColour;
    marker.setAlphaF(0.5);
    while (scissors_.size() < cuts.size()) scissors_.push_back(make_icon("scissors", marker, this));
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      scissors_[i]->move(static_cast<int>(std::lround(cuts[i])) - kTrackIconSize / 2, 1);
      scissors_[i]->show();
    }
    cuts_ = std::move(cuts);
    inputs_ = &in;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!inputs_) return;
    const TimelineInputs& in = *inputs_;
    QPainter painter(this);
    QColor marker = kCutMarkerColour;
    marker.setAlphaF(0.5);
    for (double x : cuts_) painter.fillRect(QRectF(x - 1, 0, 2, height()), marker);

    if (in.gestures.range && in.gestures.range->kind == lane_.kind) {
      const auto& range = *in.gestures.range;
      const auto [accent, dark] = kind_colours(lane_.kind);
      const double x = std::min(range.start, range.end) * in.pixels_per_second;
      const double w = std::max(std::abs(range.end - range.start) * in.pixels_per_second, 2.0);
      QLinearGradient fill(0, 0, 0, height());
      QColor top = accent, bottom = dark;
      top.setAlphaF(0.4);
      bottom.setAlphaF(0.4);
      fill.setColorAt(0, top);
      fill.setColorAt(1, bottom);
      painter.fillRect(QRectF(x, 0, w, height()), fill);
      painter.setPen(QPen(accent, 1));
      painter.drawRect(QRectF(x + 0.5, 0.5, w - 1, height() - 1));
    }

    if (lane_.kind == TrackKind::Clips && in.gestures.reorder && in.gestures.reorder->moved) {
      const auto& reorder = *in.gestures.reorder;
      int j = 0;
      for (std::size_t i = 0; i < lane_.items.size(); ++i)
        if (lane_.items[i].id == reorder.clip_id) j = static_cast<int>(i);
      const int o = reorder.target;
      if (o != j && o >= 0 && o < static_cast<int>(lane_.items.size())) {
        const TimelineItem& at = lane_.items[static_cast<std::size_t>(o)];
        const double t = o < j ? at.start : at.start + at.length;
        const double x = t * in.pixels_per_second;
        painter.fillRect(QRectF(x - 4, 0, 8, height()), QColor(255, 255, 255, 60));
        painter.fillRect(QRectF(x - 1, 0, 2, height()), Qt::white);
      }
    }

    const bool clickable = lane_.kind == TrackKind::Zoom || lane_.kind == TrackKind::Camera ||
                           lane_.kind == TrackKind::Drawing;
    if (!in.gestures.range && clickable && in.duration > 0 && lane_.items.empty() && lane_.empty_hint) {
      QFont font = painter.font();
      font.setPixelSize(11);
      painter.setFont(font);
      painter.setPen(panel_->palette().qcolor(theme::Palette::kMutedText));
      const double x = in.scroll_offset + 8;
      painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(*lane_.empty_hint));
    }
  }

 private:
  static std::pair<QColor, QColor> kind_colours(TrackKind kind) {
    switch (kind) {
      case TrackKind::Clips: return {QColor("#d97706"), QColor("#b45309")};
      case TrackKind::Zoom: return {QColor("#818cf8"), QColor("#4f46e5")};
      case TrackKind::Camera: return {QColor("#f472b6"), QColor("#be185d")};
      case TrackKind::Drawing: return {QColor("#2dd4bf"), QColor("#0f766e")};
      case TrackKind::Music:
      case TrackKind::All: break;
    }
    return {QColor("#c084fc"), QColor("#7e22ce")};
  }

  TimelinePanel* panel_;
  TimelineLane lane_;
  std::vector<double> cuts_;
  std::vector<QWidget*> scissors_;
  const TimelineInputs* inputs_ = nullptr;
};

class TimelineLaneWidget : public TimelinePointerWidget {
 public:
  TimelineLaneWidget(TimelinePanel* panel, QWidget* parent) : TimelinePointerWidget(panel, parent) {
    overlay_ = new TimelineLaneOverlay(panel, this);
  }

  void set(const TimelineLane& lane, const TimelineInputs& in, double y, double width) {
    lane_ = lane;
    setObjectName(QString::fromStdString(lane.name));
    setGeometry(QRectF(0, y, width, kLaneHeight).toRect());
    const bool clickable = (lane.kind == TrackKind::Zoom || lane.kind == TrackKind::Camera ||
                            lane.kind == TrackKind::Drawing) &&
                           in.duration > 0;
    setCursor(in.cut_tool ? Qt::CrossCursor : clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);

    std::map<std::string, QPointer<TimelineItemWidget>> kept;
    const TimelineItem* previous = nullptr;
    for (const TimelineItem& item : lane.items) {
      QPointer<TimelineItemWidget>& widget = items_[item.id];
      if (!widget) widget = new TimelineItemWidget(panel_, this);
      widget->set(lane, item, in, item_span(item, previous, in.pixels_per_second));
      widget->start_handle_->on_press = [this, id = item.id](double x) { handle(id, true, x); };
      widget->end_handle_->on_press = [this, id = item.id](double x) { handle(id, false, x); };
      widget->show();
      kept[item.id] = widget;
      previous = &item;
    }
    for (auto& [id, widget] : items_) {
      if (kept.contains(id) || !widget) continue;
      widget->hide();
      widget->deleteLater();
    }
    items_ = std::move(kept);
    overlay_->setGeometry(rect());
    overlay_->set(lane, in);
    overlay_->raise();
    update();
  }

 protected:
  void handle(const std::string& id, bool start, double x) {
    const auto it = std::find_if(lane_.items.begin(), lane_.items.end(), [&](const auto& i) { return i.id == id; });
    if (it != lane_.items.end() && panel_->callbacks().handle_press) panel_->callbacks().handle_press(lane_, *it, start, x);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && panel_->callbacks().lane_press)
      panel_->callbacks().lane_press(lane_, x_of(event), event->modifiers());
    event->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), panel_->palette().qcolor(theme::Palette::kSurface));
  }

 private:
  TimelineLane lane_;
  std::map<std::string, QPointer<TimelineItemWidget>> items_;
  TimelineLaneOverlay* overlay_;
};

namespace {

// The visible part of the lanes; the press below the lanes seeks, leaving
// it ends the hover and the wheel zooms or scrolls.
class TracksViewport : public TimelinePointerWidget {
 public:
  TracksViewport(TimelinePanel* panel, QWidget* parent) : TimelinePointerWidget(panel, parent) {
    setObjectName(QStringLiteral("timeline-tracks-scroll"));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && panel_->callbacks().area_press) panel_->callbacks().area_press(x_of(event));
    event->accept();
  }
  void leaveEvent(QEvent*) override {
    if (panel_->callbacks().hover_end) panel_->callbacks().hover_end();
  }
  void wheelEvent(QWheelEvent* event) override {
    panel_->wheel(event, std::max(mapFromGlobal(event->globalPosition()).x(), 0.0), false);
  }
  void resizeEvent(QResizeEvent* event) override {
    TimelinePointerWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width() && panel_->callbacks().visible_width_changed)
      panel_->callbacks().visible_width_changed();
  }
};

class LaneHeader : public QWidget {
 public:
  explicit LaneHeader(const theme::Palette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
    setFixedWidth(static_cast<int>(kLaneHeaderWidth));
  }
  int lanes = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.qcolor(theme::Palette::kPanel));
    for (int i = 1; i <= lanes; ++i)
      painter.fillRect(QRectF(0, i * kLaneStride - 1, width(), 1), palette_.qcolor(theme::Palette::kSeparator));
    painter.fillRect(QRectF(width() - 1, 0, 1, height()), palette_.qcolor(theme::Palette::kBorder));
  }

 private:
  theme::Palette palette_;
};

// The lanes' background: a separator line under each lane.
class TracksContent : public QWidget {
 public:
  TracksContent(const theme::Palette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {}
  int lanes = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette_.qcolor(theme::Palette::kBackground));
    for (int i = 1; i <= lanes; ++i)
      painter.fillRect(QRectF(0, i * kLaneStride - 1, width(), 1), palette_.qcolor(theme::Palette::kSeparator));
  }

 private:
  theme::Palette palette_;
};

}  // namespace

TimelinePanel::TimelinePanel(const theme::Palette& palette, TimelineCallbacks callbacks, QWidget* parent)
    : QWidget(parent), palette_(palette), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("video-timeline"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ruler_ = new TimelineRuler(this);
  column->addWidget(ruler_);

  tracks_ = new QScrollArea(this);
  tracks_->setObjectName(QStringLiteral("video-timeline-tracks"));
  tracks_->setFocusPolicy(Qt::NoFocus);  // clicks on the lanes keep the editor's keys working
  tracks_->setFrameShape(QFrame::NoFrame);
  tracks_->setWidgetResizable(true);
  tracks_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tracks_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  primitives::style_scrollbars(tracks_, QStringLiteral("video-timeline-tracks"));
  rows_ = new QWidget(tracks_);
  auto* row = new QHBoxLayout(rows_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  header_ = new LaneHeader(palette_, rows_);
  row->addWidget(header_);
  viewport_ = new TracksViewport(this, rows_);
  row->addWidget(viewport_, 1);
  content_ = new TracksContent(palette_, viewport_);
  playhead_ = new TimelinePlayhead(content_);
  tracks_->setWidget(rows_);
  column->addWidget(tracks_, 1);

  scrollbar_ = new QScrollBar(Qt::Horizontal, this);
  scrollbar_->setObjectName(QStringLiteral("timeline-tracks-scrollbar"));
  scrollbar_->setStyleSheet(primitives::scrollbar_style_sheet());
  QObject::connect(scrollbar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (value != static_cast<int>(std::lround(inputs_.scroll_offset)) && callbacks_.scroll_to) callbacks_.scroll_to(value);
  });
  column->addWidget(scrollbar_);
}

double TimelinePanel::visible_width() const { return viewport_->width(); }

double TimelinePanel::content_x(const QPointF& global) const { return content_->mapFromGlobal(global).x(); }

void TimelinePanel::wheel(QWheelEvent* event, double visible_x, bool ruler) {
  const QPointF delta = wheel_pixels(*event);
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier)) {
    // Wheel up (away from the user) zooms in.
    if (callbacks_.zoom_at) callbacks_.zoom_at(-delta.y(), visible_x);
    event->accept();
    return;
  }
  double amount = 0;
  if (ruler) amount = delta.x() != 0 ? -delta.x() : -delta.y();
  else if (mods.testFlag(Qt::ShiftModifier) && delta.x() == 0) amount = -delta.y();
  else if (delta.x() != 0) amount = -delta.x();
  else {
    event->ignore();  // plain vertical wheel: the lanes scroll up and down
    return;
  }
  if (callbacks_.scroll_by) callbacks_.scroll_by(amount);
  event->accept();
}

void TimelinePanel::refresh(const TimelineInputs& inputs) {
  if (!first_ && inputs == inputs_) return;
  TimelineInputs moved_only = inputs_;
  moved_only.shown_time = inputs.shown_time;
  const bool playhead_only = !first_ && moved_only == inputs;
  first_ = false;
  inputs_ = inputs;
  // Playback moves only the playhead: the lanes stay as they are.
  if (playhead_only) playhead_->set_x(inputs_.shown_time * inputs_.pixels_per_second);
  else layout_lanes();
  ruler_->update();
}

void TimelinePanel::layout_lanes() {
  const TimelineInputs& in = inputs_;
  const double width = std::max(in.content_duration * in.pixels_per_second, 1.0);
  const int count = static_cast<int>(in.lanes.size());
  const double height = count * kLaneStride;
  rows_->setMinimumHeight(static_cast<int>(height));
  content_->setGeometry(QRectF(-in.scroll_offset, 0, width, std::max(height, static_cast<double>(viewport_->height())))
                            .toRect());

  std::map<std::string, QPointer<TimelineLaneWidget>> kept;
  for (int i = 0; i < count; ++i) {
    const TimelineLane& lane = in.lanes[static_cast<std::size_t>(i)];
    QPointer<TimelineLaneWidget>& widget = lanes_[lane.name];
    if (!widget) widget = new TimelineLaneWidget(this, content_);
    widget->set(lane, in, i * kLaneStride, width);
    widget->show();
    kept[lane.name] = widget;
  }
  for (auto& [name, widget] : lanes_) {
    if (kept.contains(name) || !widget) continue;
    widget->hide();
    widget->deleteLater();
  }
  lanes_ = std::move(kept);

  std::vector<std::string> icons;
  for (const TimelineLane& lane : in.lanes) icons.push_back(lane.icon);
  if (icons != header_icon_names_) {
    header_icon_names_ = icons;
    for (auto& icon : header_icons_) delete icon.data();
    header_icons_.clear();
  }
  for (int i = static_cast<int>(header_icons_.size()); i < count; ++i) {
    QWidget* icon = make_icon(in.lanes[static_cast<std::size_t>(i)].icon, palette_.qcolor(theme::Palette::kMutedText),
                              header_);
    icon->move((static_cast<int>(kLaneHeaderWidth) - kTrackIconSize) / 2,
               static_cast<int>(i * kLaneStride + (kLaneHeight - kTrackIconSize) / 2));
    icon->show();
    header_icons_.emplace_back(icon);
  }
  static_cast<LaneHeader*>(header_)->lanes = count;
  static_cast<TracksContent*>(content_)->lanes = count;
  content_->update();
  header_->update();

  playhead_->setGeometry(QRect(0, 0, content_->width(), static_cast<int>(height)));
  playhead_->set_x(in.shown_time * in.pixels_per_second);
  playhead_->raise();

  const int range = std::max(0, static_cast<int>(std::ceil(width - visible_width())));
  const QSignalBlocker block(scrollbar_);
  scrollbar_->setRange(0, range);
  scrollbar_->setPageStep(std::max(1, static_cast<int>(visible_width())));
  scrollbar_->setValue(static_cast<int>(std::lround(in.scroll_offset)));
}

}  // namespace marvokel::video_editor
