#include "app/capture/overlay/OverlayToolbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "app/capture/overlay/AreaOverlay.h"
#include "app/state/AppContext.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Panels.h"

namespace marvokel::capture {
namespace {

constexpr int kToolbarTop = 48;

const char* target_icon(AllInOneTarget target) {
  switch (target) {
    case AllInOneTarget::Window: return "app-window";
    case AllInOneTarget::Screen: return "monitor";
    case AllInOneTarget::Area: break;
  }
  return "square-dashed";
}

// Paints the selected fill behind its button.
class SelectedFill : public QObject {
 public:
  SelectedFill(primitives::KitButton* button, state::AppContext& context)
      : QObject(button), button_(button), context_(context) {
    button->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && button_->isChecked()) {
      QPainter painter(button_);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(theme::current_palette(context_.theme).qcolor(8));
      painter.drawRoundedRect(QRectF(button_->rect()), 6, 6);
    }
    return false;
  }

 private:
  primitives::KitButton* button_;
  state::AppContext& context_;
};

QColor muted(const theme::Palette& palette, double alpha) {
  QColor colour = palette.qcolor(32);
  colour.setAlphaF(colour.alphaF() * alpha);
  return colour;
}

// The mode control's colours: the chosen item on its own fill with its icon
// in the text colour, the others muted (full muted colour under the pointer);
// the control itself on a fainter fill.
class ModeControlLook : public QObject {
 public:
  ModeControlLook(QWidget* control, std::vector<primitives::KitButton*> items, state::AppContext& context)
      : QObject(control), control_(control), items_(std::move(items)), context_(context) {
    control->installEventFilter(this);
    for (auto* item : items_) item->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const theme::Palette palette = theme::current_palette(context_.theme);
    if (watched == control_) {
      fill(control_, muted(palette, 0.10));
      return false;
    }
    auto* item = static_cast<primitives::KitButton*>(watched);
    if (item->isChecked()) fill(item, muted(palette, 0.25));
    const QColor icon = item->isChecked() ? palette.qcolor(1) : item->underMouse() ? palette.qcolor(32) : muted(palette, 0.60);
    for (auto* child : item->findChildren<QWidget*>()) {
      if (child->palette().color(QPalette::WindowText) == icon) continue;
      QPalette p = child->palette();
      p.setColor(QPalette::WindowText, icon);
      child->setPalette(p);
    }
    return false;
  }

 private:
  static void fill(QWidget* widget, const QColor& colour) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(widget->rect()), 6, 6);
  }

  QWidget* control_;
  std::vector<primitives::KitButton*> items_;
  state::AppContext& context_;
};

primitives::KitButton* toolbar_button(state::AppContext& context, const char* id, const char* icon, const char* label,
                                      QWidget* parent) {
  auto* button = primitives::icon_text_button(*context.theme.provider(), QString::fromLatin1(id), icon, 16,
                                              QString::fromLatin1(label), 6, parent);
  button->set_style_name("overlay");
  button->setCheckable(true);
  button->setFocusPolicy(Qt::StrongFocus);
  new SelectedFill(button, context);
  return button;
}

primitives::KitButton* mode_item(state::AppContext& context, const char* key, const char* icon, const char* label,
                                 QWidget* parent) {
  auto* button =
      primitives::element_button(*context.theme.provider(), QString::fromLatin1(key), icon::icon_element(icon, 16), parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setToolTip(QString::fromLatin1(label));
  button->setAccessibleName(QString::fromLatin1(label));
  button->set_style_name("overlay");
  button->setFixedSize(32, 32);
  button->setCheckable(true);
  return button;
}

}  // namespace

OverlayToolbar::OverlayToolbar(state::AppContext& context, AreaOverlay* overlay)
    : QWidget(overlay), context_(context), overlay_(overlay) {
  setObjectName("all-in-one-toolbar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  panel_ = primitives::floating_panel(theme::current_palette(context.theme), this);
  layout->addWidget(panel_);
  auto* row = panel_->row();

  auto* modes = new QWidget(panel_);
  modes->setObjectName("all-in-one-mode");
  auto* mode_row = new QHBoxLayout(modes);
  mode_row->setContentsMargins(0, 0, 0, 0);
  mode_row->setSpacing(0);
  screenshot_ = mode_item(context, "screenshot", "camera", "Screenshot", modes);
  record_ = mode_item(context, "record", "video", "Record", modes);
  mode_row->addWidget(screenshot_);
  mode_row->addWidget(record_);
  new ModeControlLook(modes, {screenshot_, record_}, context);
  row->addWidget(modes);

  target_ = primitives::button_from_str(*context.theme.provider(), "all-in-one-target", panel_);
  target_->setObjectName("all-in-one-target");
  target_->set_style_name("overlay-trigger");
  target_->setAccessibleName("Capture target");
  target_->content()->setSpacing(4);
  target_icon_ = icon::icon_element(target_icon(AllInOneTarget::Area), 16);
  target_->content()->addWidget(target_icon_, 0, Qt::AlignVCenter);
  target_->content()->addWidget(icon::icon_element("chevron-down", 12), 0, Qt::AlignVCenter);
  row->addWidget(target_);
  row->addWidget(primitives::vertical_divider(theme::current_palette(context.theme), panel_));
  ocr_ = toolbar_button(context, "all-in-one-ocr", "scan-text", "Capture text", panel_);
  pick_ = toolbar_button(context, "all-in-one-pick-color", "pipette", "Pick color", panel_);
  row->addWidget(ocr_);
  row->addWidget(pick_);
  row->addWidget(primitives::vertical_divider(theme::current_palette(context.theme), panel_));
  close_ = toolbar_button(context, "all-in-one-close", "x", "Close", panel_);
  row->addWidget(close_);
  ocr_->setObjectName("all-in-one-ocr");
  pick_->setObjectName("all-in-one-pick-color");
  close_->setObjectName("all-in-one-close");

  connect(screenshot_, &QAbstractButton::clicked, this, [this] { overlay_->choose_mode(AllInOneMode::Screenshot); });
  connect(record_, &QAbstractButton::clicked, this, [this] { overlay_->choose_mode(AllInOneMode::Record); });
  connect(ocr_, &QAbstractButton::clicked, this, [this] { overlay_->choose_mode(AllInOneMode::Text); });
  connect(target_, &QAbstractButton::clicked, this, [this] { overlay_->open_target_menu(); });
  connect(pick_, &QAbstractButton::clicked, this, [this] { overlay_->start_colour_pick(); });
  connect(close_, &QAbstractButton::clicked, this, [this] { overlay_->cancel(); });
  hide();
}

primitives::KitButton* OverlayToolbar::mode_button(AllInOneMode mode) const {
  return mode == AllInOneMode::Record ? record_ : mode == AllInOneMode::Screenshot ? screenshot_ : nullptr;
}

void OverlayToolbar::rebuild_target_icon(AllInOneTarget target) {
  if (target == shown_target_ && target_icon_) return;
  auto* replacement = icon::icon_element(target_icon(target), 16);
  target_->content()->replaceWidget(target_icon_, replacement);
  delete target_icon_;
  target_icon_ = replacement;
  shown_target_ = target;
}

void OverlayToolbar::show_state(AllInOneMode mode, AllInOneTarget target, int window_width) {
  screenshot_->setChecked(mode == AllInOneMode::Screenshot);
  record_->setChecked(mode == AllInOneMode::Record);
  ocr_->setChecked(mode == AllInOneMode::Text);
  pick_->setChecked(false);
  close_->setChecked(false);
  target_->setVisible(mode != AllInOneMode::Text);
  rebuild_target_icon(target);
  // A kept window's toolbar is hidden while it is set up again, and a hidden
  // widget's layout does not notice the trigger coming back: without a new
  // reckoning the panel keeps the narrower text-mode size and squeezes its
  // buttons into it.
  panel_->row()->invalidate();
  panel_->adjustSize();
  adjustSize();
  // Centred; on a display narrower than the toolbar its left end stays on screen.
  move(std::max((window_width - width()) / 2, 0), kToolbarTop);
}

QRect OverlayToolbar::target_trigger_rect() const {
  return QRect(target_->mapTo(overlay_, QPoint(0, 0)), target_->size());
}

}  // namespace marvokel::capture
