#include "app/ui/menu/MenuState.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "app/ui/primitives/Easing.h"

namespace marvokel::menu {
namespace {

constexpr int kFrameIntervalMs = 16;

float slide(Placement placement) {
  return placement == Placement::below_start || placement == Placement::below_end ? -kSlideDistance : kSlideDistance;
}

float fraction(std::chrono::steady_clock::duration elapsed, std::chrono::milliseconds total) {
  const float f = std::chrono::duration<float>(elapsed).count() / std::chrono::duration<float>(total).count();
  return std::clamp(f, 0.0f, 1.0f);
}

}  // namespace

Clock steady_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

MenuFrame enter_frame(float p, Placement placement) { return {p, (1 - p) * slide(placement)}; }
MenuFrame exit_frame(float p, Placement placement) { return {1 - p, p * slide(placement)}; }

MenuState::MenuState(QWidget* window, const theme::ThemeProvider& provider, Clock clock)
    : QObject(window), window_(window), provider_(provider), clock_(std::move(clock)), frames_(new QTimer(this)) {
  frames_->setInterval(kFrameIntervalMs);
  connect(frames_, &QTimer::timeout, this, &MenuState::render_current);
}

MenuState::~MenuState() {
  if (menu_ && menu_->view) delete menu_->view.data();
}

void MenuState::toggle_for_trigger(MenuRequest request) {
  std::optional<QString> pending = std::exchange(pending_owner_, std::nullopt);
  if (request.owner_id) {
    if (pending == request.owner_id) return;
    if (is_open_for(*request.owner_id)) {
      dismiss();
      return;
    }
  } else if (is_open()) {
    dismiss();
    return;
  }
  open(std::move(request));
}

void MenuState::open(MenuRequest request) {
  if (request.items.empty() || !window_) return;
  drop_menu();
  MenuLook look{request.compact, request.tone, request.min_width, request.max_width, request.max_height};
  auto* view = new MenuView(build_item_list(request.items), look, provider_, window_);
  view->set_on_choose([this](const MenuEntry& entry) {
    dismiss();
    restore_focus_after_close();
    if (entry.action) entry.action();
  });
  view->set_on_escape([this] {
    dismiss();
    restore_focus_after_close();
  });
  auto* fade = new QGraphicsOpacityEffect(view);
  view->setGraphicsEffect(fade);
  menu_ = OpenMenu{view,
                   fade,
                   std::move(request.owner_id),
                   request.placement,
                   request.anchor,
                   request.no_animation,
                   clock_(),
                   std::nullopt,
                   QApplication::focusWidget()};
  pending_owner_.reset();
  ++changes_;
  qApp->installEventFilter(this);
  view->adjustSize();
  view->show();
  view->raise();
  view->setFocus(Qt::PopupFocusReason);
  redraw();
}

void MenuState::dismiss() {
  if (!menu_ || menu_->closing_began) return;
  menu_->closing_began = clock_();
  close_listener_ = true;
  pending_owner_.reset();
  redraw();
}

void MenuState::dismiss_remembering_owner() {
  if (!menu_ || menu_->closing_began) return;
  pending_owner_ = menu_->owner_id;
  const auto owner = pending_owner_;
  dismiss();
  pending_owner_ = owner;
}

void MenuState::expire() {
  if (menu_ && menu_->closing_began && clock_() - *menu_->closing_began >= kExitDuration) drop_menu();
}

bool MenuState::is_visible() {
  expire();
  return menu_.has_value();
}

bool MenuState::is_open() {
  expire();
  return menu_ && !menu_->closing_began;
}

bool MenuState::is_open_for(const QString& owner_id) { return is_open() && menu_->owner_id == owner_id; }

bool MenuState::dismiss_on_escape() {
  if (!is_visible()) return false;
  dismiss();
  restore_focus_after_close();
  return true;
}

void MenuState::restore_focus_after_close() {
  if (!menu_ || !menu_->focus_before) return;
  QWidget* focused = QApplication::focusWidget();
  if (focused == menu_->focus_before || (menu_->view && (focused == menu_->view || menu_->view->isAncestorOf(focused)))) {
    menu_->focus_before->setFocus(Qt::PopupFocusReason);
  }
}

std::optional<MenuFrame> MenuState::current_frame() {
  expire();
  if (!menu_) return std::nullopt;
  const auto now = clock_();
  if (menu_->closing_began && !menu_->no_animation) {
    return exit_frame(primitives::cubic_bezier(primitives::kEaseOut, fraction(now - *menu_->closing_began, kExitDuration)),
                      menu_->placement);
  }
  if (menu_->no_animation) return MenuFrame{};
  return enter_frame(primitives::cubic_bezier(primitives::kEaseOut, fraction(now - menu_->opened_at, kEnterDuration)),
                     menu_->placement);
}

void MenuState::render_current() {
  expire();
  if (!menu_) {
    pending_owner_.reset();
    frames_->stop();
    return;
  }
  draw(true);
}

void MenuState::render_for_anchor(const QString& owner_id) {
  expire();
  if (!menu_) {
    pending_owner_.reset();
    return;
  }
  draw(menu_->owner_id == owner_id);
}

void MenuState::draw(bool shown) {
  MenuView* view = menu_->view;
  if (!view || !window_) return;
  if (!shown) {
    view->hide();
    return;
  }
  const MenuFrame frame = current_frame().value_or(MenuFrame{});
  const QSize size = view->sizeHint();
  const QRect& a = menu_->anchor;
  const bool below = menu_->placement == Placement::below_start || menu_->placement == Placement::below_end;
  const bool start = menu_->placement == Placement::below_start || menu_->placement == Placement::above_start;
  int x = start ? a.x() : a.x() + a.width() - size.width();
  int y = below ? a.y() + a.height() : a.y() - size.height();
  x = std::clamp(x, 0, std::max(0, window_->width() - size.width()));
  y = std::clamp(y, 0, std::max(0, window_->height() - size.height()));
  view->setGeometry(x, y + static_cast<int>(std::lround(frame.offset_y)), size.width(), size.height());
  menu_->fade->setOpacity(frame.opacity);
  view->show();
  view->raise();
  // Frames run while an animation is under way.
  const auto now = clock_();
  const bool animating = !menu_->no_animation &&
                         (menu_->closing_began.has_value() || now - menu_->opened_at < kEnterDuration);
  if (animating || menu_->closing_began) {
    if (!frames_->isActive()) frames_->start();
  } else {
    frames_->stop();
  }
}

void MenuState::redraw() {
  render_current();
  if (window_) window_->update();
}

MenuView* MenuState::view() const { return menu_ ? menu_->view.data() : nullptr; }

void MenuState::drop_menu() {
  if (!menu_) return;
  if (menu_->view) {
    menu_->view->hide();
    menu_->view->deleteLater();
  }
  menu_.reset();
  qApp->removeEventFilter(this);
}

bool MenuState::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || !menu_ || menu_->closing_began) {
    return false;
  }
  // By position: a press the menu ignores travels on to its parents.
  MenuView* view = menu_->view;
  const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
  if (view && view->isVisible() && view->rect().contains(view->mapFromGlobal(at))) return false;
  dismiss_remembering_owner();
  return false;
}

MenuState* new_state(QWidget* window, const theme::ThemeProvider& provider, Clock clock) {
  return new MenuState(window, provider, std::move(clock));
}

}  // namespace marvokel::menu
