#include "app/capture/scroll/ScrollWindows.h"

#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/capture/scroll/ScrollCaptureUi.h"
#include "app/capture/scroll/ScrollPlacement.h"
#include "app/system/native/NativeWindow.h"
#include "app/system/native/WindowNumber.h"
#include "app/theme/Fonts.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Panels.h"
#include "app/ui/tooltip/WindowTooltips.h"

namespace marvokel::scroll {

namespace {

constexpr int kButtonSize = 36;

// What a control-bar button shows.
enum class Glyph { Play, Stop, Check, Cross, Progress };

// A control-bar button: a hover box around one glyph in the panel's text
// colour, dimmed to 85 %.
class ScrollButton : public QAbstractButton {
 public:
  ScrollButton(const char* id, QColor tint, QWidget* parent) : QAbstractButton(parent), tint_(tint) {
    setObjectName(id);
    setFixedSize(kButtonSize, kButtonSize);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignCenter);
    QPalette palette = this->palette();
    QColor dimmed = tint;
    dimmed.setAlphaF(tint.alphaF() * 0.85f);
    palette.setColor(QPalette::WindowText, dimmed);
    QColor disabled = tint;
    disabled.setAlphaF(tint.alphaF() * 0.35f);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    setPalette(palette);
  }

  void set_glyph(Glyph glyph) {
    if (glyph_ == glyph && child_) return;
    glyph_ = glyph;
    delete child_;
    child_ = nullptr;
    switch (glyph) {
      case Glyph::Play: child_ = new icon::PlayGlyph(14, this); break;
      case Glyph::Stop: break;  // painted here
      case Glyph::Check: child_ = icon::icon_element("check", 16, this); break;
      case Glyph::Cross: child_ = icon::icon_element("x", 16, this); break;
      case Glyph::Progress: child_ = new icon::Loader(kProgressId, 16, this); break;
    }
    if (child_) {
      child_->setAttribute(Qt::WA_TransparentForMouseEvents);
      layout()->addWidget(child_);
    }
    update();
  }
  Glyph glyph() const { return glyph_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && underMouse()) {
      QColor hover = tint_;
      hover.setAlphaF(0.12f);
      painter.setPen(Qt::NoPen);
      painter.setBrush(hover);
      painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
    if (glyph_ == Glyph::Stop) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(palette().color(QPalette::WindowText));
      const QRectF square(width() / 2.0 - 7 + 2, height() / 2.0 - 7 + 2, 10, 10);
      painter.drawRoundedRect(square, 1, 1);
    }
  }

 private:
  QColor tint_;
  Glyph glyph_ = Glyph::Play;
  QWidget* child_ = nullptr;
};

Qt::WindowFlags panel_flags(bool takes_input) {
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                          Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
  if (!takes_input) flags |= Qt::WindowTransparentForInput;
  return flags;
}

void prepare_window(QWidget* window, const QRectF& bounds, QPointF origin, bool takes_input) {
  window->setWindowFlags(panel_flags(takes_input));
  window->setAttribute(Qt::WA_TranslucentBackground);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setAttribute(Qt::WA_DeleteOnClose);
  theme::geist_font(window);
  const QRectF global = bounds.translated(origin);
  window->setGeometry(global.toAlignedRect());
  native::set_window_style(window);
}

}  // namespace

// --- prompt -----------------------------------------------------------------

ScrollAreaPrompt::ScrollAreaPrompt(ScrollCaptureUi* ui, QWidget* parent) : QWidget(parent), ui_(ui) {
  auto* outer = new QHBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  content_ = new QWidget(this);
  content_->setObjectName("scroll-area-prompt");
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  auto* pointer = icon::icon_element("mouse-pointer-click", 16, content_);
  QPalette white = content_->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  content_->setPalette(white);
  row->addWidget(pointer);
  auto* text = new QLabel("Move cursor here to continue", content_);
  QFont font = text->font();
  font.setPixelSize(14);
  font.setWeight(QFont::Medium);
  text->setFont(font);
  text->setPalette(white);
  row->addWidget(text);
  outer->addWidget(content_);
  content_->setVisible(content_shown());
  if (ui_) connect(ui_, &ScrollCaptureUi::changed, this, &ScrollAreaPrompt::refresh);
}

void ScrollAreaPrompt::refresh() {
  const bool shown = content_shown();
  content_->setVisible(shown);
  if (shown) {
    layout()->activate();
    setMask(content_->geometry());
    show();
    update();
  } else {
    hide();
  }
}

bool ScrollAreaPrompt::content_shown() const {
  return ui_ && ui_->auto_scrolling() && ui_->cursor_outside() && ui_->phase() == ScrollPhase::Capturing;
}

void ScrollAreaPrompt::paintEvent(QPaintEvent*) {
  if (!content_shown()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 191));
  painter.drawRoundedRect(QRectF(content_->geometry()), 2, 2);
}

// --- control bar --------------------------------------------------------------

ScrollControlBar::ScrollControlBar(ScrollCaptureUi* ui, const theme::Palette& palette, QWidget* parent)
    : QWidget(parent), ui_(ui), palette_(palette) {
  setObjectName("scroll-control-bar");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = primitives::floating_panel(palette_, this);
  outer->addWidget(panel);
  auto* row = panel->row();
  row->setAlignment(Qt::AlignCenter);
  const QColor tint = palette_.qcolor(theme::Palette::kText);
  const char* ids[3] = {kToggleAutoScrollId, kDoneId, kCancelId};
  for (int i = 0; i < 3; ++i) {
    auto* button = new ScrollButton(ids[i], tint, panel);
    button->installEventFilter(this);
    row->addWidget(button);
    buttons_[static_cast<std::size_t>(i)] = button;
  }
  connect(buttons_[0], &QAbstractButton::clicked, this, [this] {
    if (ui_) ui_->toggle_auto_scroll();
  });
  connect(buttons_[1], &QAbstractButton::clicked, this, [this] {
    if (ui_) ui_->done_action();
  });
  connect(buttons_[2], &QAbstractButton::clicked, this, [this] {
    if (ui_) ui_->cancel_action();
  });
  if (ui_) connect(ui_, &ScrollCaptureUi::changed, this, &ScrollControlBar::refresh);
  resize(static_cast<int>(kControlBarWidth), static_cast<int>(kControlBarHeight));
  refresh();
}

QString ScrollControlBar::tooltip_text(const char* id) const {
  if (!ui_) return {};
  const ScrollPhase phase = ui_->phase();
  const QString name = QString::fromLatin1(id);
  if (name == kToggleAutoScrollId) return ui_->auto_scrolling() ? "Stop auto-scroll" : "Start auto-scroll";
  if (name == kDoneId) {
    if (phase == ScrollPhase::Finishing) return QString::fromUtf8("Finishing…");
    if (phase == ScrollPhase::Retry) return "Retry";
    return "Done (Enter)";
  }
  return phase == ScrollPhase::Cancelling ? QString::fromUtf8("Canceling…") : "Cancel (Esc)";
}

void ScrollControlBar::refresh() {
  if (!ui_) return;
  const ScrollPhase phase = ui_->phase();
  auto* toggle = static_cast<ScrollButton*>(buttons_[0]);
  auto* done = static_cast<ScrollButton*>(buttons_[1]);
  auto* cancel = static_cast<ScrollButton*>(buttons_[2]);
  toggle->set_glyph(ui_->auto_scrolling() ? Glyph::Stop : Glyph::Play);
  toggle->setEnabled(phase == ScrollPhase::Capturing && !ui_->request_pending());
  done->set_glyph(phase == ScrollPhase::Finishing ? Glyph::Progress : Glyph::Check);
  done->setEnabled(phase != ScrollPhase::Finishing && phase != ScrollPhase::Cancelling);
  cancel->set_glyph(phase == ScrollPhase::Cancelling ? Glyph::Progress : Glyph::Cross);
  cancel->setEnabled(phase != ScrollPhase::Cancelling);
  for (auto* button : buttons_) button->setToolTip(tooltip_text(button->objectName().toLatin1().constData()));
  show_tooltip();
}

void ScrollControlBar::show_tooltip() {
  std::optional<QString> text;
  if (hovered_) text = tooltip_text(hovered_->toLatin1().constData());
  if (text == shown_tooltip_) return;
  shown_tooltip_ = text;
  tooltip::show_text(this, text);
}

bool ScrollControlBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    hovered_ = watched->objectName();
    show_tooltip();
  } else if (event->type() == QEvent::Leave && hovered_ == watched->objectName()) {
    hovered_.reset();
    show_tooltip();
  } else if (event->type() == QEvent::ToolTip) {
    return true;  // shown through the tooltip service instead
  }
  return QWidget::eventFilter(watched, event);
}

void ScrollControlBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize wanted(static_cast<int>(kControlBarWidth), static_cast<int>(kControlBarHeight));
  if (size() != wanted) resize(wanted);
}

// --- preview -------------------------------------------------------------------

ScrollPreviewPanel::ScrollPreviewPanel(ScrollCaptureUi* ui, double preferred_top, double window_height,
                                       QWidget* parent)
    : QWidget(parent), ui_(ui), preferred_top_(preferred_top), window_height_(window_height) {
  setObjectName("scroll-preview-panel");
  if (ui_) connect(ui_, &ScrollCaptureUi::changed, this, &ScrollPreviewPanel::refresh);
}

void ScrollPreviewPanel::refresh() {
  const auto box = preview_box();
  if (!box) return hide();
  setMask(box->toAlignedRect());
  show();
  update();
}

std::optional<QRectF> ScrollPreviewPanel::preview_box() const {
  if (!ui_ || !ui_->preview()) return std::nullopt;
  const double height = ui_->preview()->height;
  const double top = std::max(0.0, std::min(preferred_top_, window_height_ - height));
  return QRectF(0, top, ui_->preview_width(), height);
}

void ScrollPreviewPanel::paintEvent(QPaintEvent*) {
  const auto box = preview_box();
  if (!box) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath rounded;
  rounded.addRoundedRect(*box, 2, 2);
  painter.fillPath(rounded, QColor(0, 0, 0, 102));
  painter.setClipPath(rounded);
  painter.drawImage(*box, ui_->preview()->image);
}

// --- opening and closing ------------------------------------------------------

ScrollWindowSet open_scroll_windows(ScrollCaptureUi* ui, const theme::Palette& palette,
                                    const ScrollWindowPlacement& placement, QPointF display_origin) {
  ScrollWindowSet set;
  auto* preview = new ScrollPreviewPanel(ui, placement.preview_offset, placement.preview.height());
  prepare_window(preview, placement.preview, display_origin, false);
  auto* prompt = new ScrollAreaPrompt(ui);
  prepare_window(prompt, placement.prompt, display_origin, false);
  auto* bar = new ScrollControlBar(ui, palette);
  prepare_window(bar, placement.control_bar, display_origin, true);
  set.preview = preview;
  set.prompt = prompt;
  set.control_bar = bar;

  std::vector<std::int64_t> numbers;
  for (QWidget* window : {static_cast<QWidget*>(preview), static_cast<QWidget*>(prompt), static_cast<QWidget*>(bar)}) {
    window->show();
    if (auto number = native::window_number_of(window)) numbers.push_back(static_cast<std::int64_t>(*number));
  }
  const std::set<std::int64_t> distinct(numbers.begin(), numbers.end());
  if (numbers.size() == 3 && distinct.size() == 3) set.window_ids = std::move(numbers);
  // Opened (and numbered) first, then cut to what they show.
  preview->refresh();
  prompt->refresh();
  return set;
}

namespace {

template <typename Fn>
void for_each_scroll_window(Fn fn) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<ScrollControlBar*>(window) || qobject_cast<ScrollAreaPrompt*>(window) ||
        qobject_cast<ScrollPreviewPanel*>(window)) {
      fn(window);
    }
  }
}

}  // namespace

void close_scroll_windows() {
  for_each_scroll_window([](QWidget* window) { window->close(); });
}

void finish_from_hotkey() {
  for_each_scroll_window([](QWidget* window) {
    if (auto* bar = qobject_cast<ScrollControlBar*>(window); bar && bar->model()) bar->model()->done_action();
  });
}

void cancel_from_hotkey() {
  for_each_scroll_window([](QWidget* window) {
    if (auto* bar = qobject_cast<ScrollControlBar*>(window); bar && bar->model()) bar->model()->cancel_action();
  });
}

}  // namespace marvokel::scroll
