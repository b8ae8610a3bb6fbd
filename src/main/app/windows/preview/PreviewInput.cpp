// The pointer on the preview: hover, the card controls, double clicks,
// dragging a card out as a file, scrolling and the display menu.
#include <QActionGroup>
#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/system/native/Screens.h"
#include "app/ui/tooltip/TooltipBody.h"
#include "app/windows/preview/CapturePreviewWindow.h"

namespace marvokel::preview {
namespace {

// The ghost that follows the pointer: the card's picture, rounded, at 90 %.
QPixmap drag_ghost(const PreviewCard& card, double ratio) {
  QPixmap ghost(QSize(static_cast<int>(kCardWidth * ratio), static_cast<int>(kCardHeight * ratio)));
  ghost.setDevicePixelRatio(ratio);
  ghost.fill(Qt::transparent);
  QPainter painter(&ghost);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(0.9);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, kCardWidth, kCardHeight), kCardRadius, kCardRadius);
  painter.setClipPath(clip);
  if (card.thumbnail) painter.drawImage(QRectF(0, 0, kCardWidth, kCardHeight), *card.thumbnail);
  return ghost;
}

}  // namespace

std::vector<CardControl> CapturePreviewWindow::controls_of(const PreviewCard& c) const {
  ControlContext context;
  context.several_displays = several_displays_;
  if (const auto settings = state::handles(app_).settings) {
    const auto wallpaper = settings->store()->snapshot().wallpaper;
    if (wallpaper.default_preset_id) {
      for (const auto& preset : wallpaper.presets)
        if (preset.id == *wallpaper.default_preset_id) {
          context.polish_tooltip = fmt::format("Copy with \"{}\"", preset.name);
          break;
        }
    }
  }
  return card_controls(c, context);
}

std::optional<std::uint64_t> CapturePreviewWindow::card_at(QPointF point) const {
  // Later cards are drawn on top, so they win.
  for (auto it = cards_.rbegin(); it != cards_.rend(); ++it) {
    const auto box = card_rect(it->id);
    if (box && box->contains(point)) return it->id;
  }
  return std::nullopt;
}

void CapturePreviewWindow::set_hovered_card(std::optional<std::uint64_t> id) {
  if (hovered_card_ == id) return;
  const auto previous = std::exchange(hovered_card_, id);
  for (auto changed : {previous, id}) {
    if (!changed) continue;
    if (PreviewCard* c = find_card(*changed)) {
      c->hovered = changed == id;
      if (c->live()) schedule_auto_dismiss(c->id);
    }
  }
  request_frame();
}

void CapturePreviewWindow::enterEvent(QEnterEvent* event) {
  window_hovered_ = true;
  set_hovered_card(card_at(event->position()));
  request_frame();
}

void CapturePreviewWindow::leaveEvent(QEvent*) {
  window_hovered_ = false;
  hovered_control_.reset();
  shown_tooltip_.clear();
  QToolTip::hideText();
  set_hovered_card(std::nullopt);
  request_frame();
}

void CapturePreviewWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  if (!window_hovered_) {
    window_hovered_ = true;
    request_frame();
  }
  set_hovered_card(card_at(point));
  std::optional<std::string> control_id;
  std::string tip;
  if (hovered_card_) {
    const PreviewCard* c = card(*hovered_card_);
    const auto box = card_rect(*hovered_card_);
    const auto controls = controls_of(*c);
    if (const auto* control = control_at(controls, point - box->topLeft())) {
      control_id = control->id;
      tip = control->tooltip;
    }
  }
  // The tip follows the control under the pointer and its current text: a
  // control without one shows none, never the tip of the control before it.
  if (control_id != hovered_control_ || tip != shown_tooltip_) {
    if (tip.empty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(event->globalPosition().toPoint(), tooltip::text_body(QString::fromStdString(tip)), this);
    }
    shown_tooltip_ = tip;
  }
  if (control_id != hovered_control_) {
    hovered_control_ = control_id;
    update();
  }
  if (press_card_ && press_point_ && (event->buttons() & Qt::LeftButton) &&
      (point - *press_point_).manhattanLength() >= QApplication::startDragDistance()) {
    const auto id = *press_card_;
    press_card_.reset();
    press_point_.reset();
    start_drag(id);
  }
}

void CapturePreviewWindow::mousePressEvent(QMouseEvent* event) {
  // No window manager gives it the focus on a click.
  if (!isActiveWindow()) activateWindow();
  if (keyboard_focus_ || focused_control_) {
    keyboard_focus_ = false;
    focus_backwards_ = false;
    focused_control_.reset();
    update();
  }
  const auto id = card_at(event->position());
  if (!id || event->button() != Qt::LeftButton) return;
  const auto box = card_rect(*id);
  const auto controls = controls_of(*card(*id));
  if (const auto* control = control_at(controls, event->position() - box->topLeft())) {
    // A press on a control never starts a drag or a double click.
    press_control(*id, control->id);
    event->accept();
    return;
  }
  press_card_ = id;
  press_point_ = event->position();
}

void CapturePreviewWindow::mouseReleaseEvent(QMouseEvent*) {
  press_card_.reset();
  press_point_.reset();
}

void CapturePreviewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto id = card_at(event->position());
  if (!id) return;
  const auto box = card_rect(*id);
  if (control_at(controls_of(*card(*id)), event->position() - box->topLeft())) return;
  edit_capture(*id);
}

bool CapturePreviewWindow::event(QEvent* event) {
  // Tab and Shift+Tab walk the card controls instead of the widget chain.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      QToolTip::hideText();
      const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
      const bool menu_open = display_menu_ && display_menu_->isVisible();
      if (!keyboard_focus_ && isActiveWindow() && !menu_open) {
        keyboard_focus_ = true;
        focus_backwards_ = backwards;
      }
      if (keyboard_focus_) {
        move_focus(backwards);
        key->accept();
        return true;
      }
    }
  }
  return QWidget::event(event);
}

void CapturePreviewWindow::keyPressEvent(QKeyEvent* event) {
  const bool activate = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                        event->key() == Qt::Key_Space;
  if (activate && keyboard_focus_ && focused_control_) {
    const auto [id, control] = *focused_control_;
    press_control(id, control);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CapturePreviewWindow::move_focus(bool backwards) {
  // Every control of the live cards, in card order.
  std::vector<std::pair<std::uint64_t, std::string>> order;
  for (const auto& c : cards_)
    if (c.live())
      for (const auto& control : controls_of(c)) order.emplace_back(c.id, control.id);
  if (order.empty()) {
    focused_control_.reset();
    return;
  }
  auto at = focused_control_ ? std::find(order.begin(), order.end(), *focused_control_) : order.end();
  if (at == order.end()) {
    at = backwards ? order.end() - 1 : order.begin();
  } else if (backwards) {
    at = at == order.begin() ? order.end() - 1 : at - 1;
  } else {
    at = at + 1 == order.end() ? order.begin() : at + 1;
  }
  focused_control_ = *at;
  // Reveal the focused card when the column scrolls.
  if (const auto box = card_rect(at->first); box && scrolling()) {
    if (box->top() < 0) scroll_.ry() += box->top();
    else if (box->bottom() > height()) scroll_.ry() += box->bottom() - height();
    clamp_scroll();
    track_visibility();
  }
  request_frame();
}

void CapturePreviewWindow::wheelEvent(QWheelEvent* event) {
  if (!scrolling()) return;
  const QPointF before = scroll_;
  scroll_ -= QPointF(event->angleDelta()) / 8.0;
  clamp_scroll();
  if (scroll_ == before) return;
  const double max_y = std::max(0.0, used_column_height(static_cast<int>(cards_.size())) - height());
  scroll_at_end_ = is_bottom(corner()) ? scroll_.y() >= max_y : false;
  track_visibility();
  update();
}

void CapturePreviewWindow::press_control(std::uint64_t id, const std::string& control_id) {
  if (control_id == "preview-close") {
    const PreviewCard* c = card(id);
    // A busy card cannot be closed, except one that is only still saving.
    if (c && (!c->busy() || (c->saving && !c->transfer_busy && !c->deleting && !c->copying && !c->done_since)))
      dismiss_card(id, true);
  } else if (control_id == "preview-delete") {
    delete_capture(id);
  } else if (control_id == "preview-copy") {
    copy_image(id, false);
  } else if (control_id == "preview-polish") {
    copy_image(id, true);
  } else if (control_id == "preview-copy-video") {
    copy_video(id);
  } else if (control_id == "preview-cancel-export") {
    cancel_export(id);
  } else if (control_id == "preview-edit") {
    edit_capture(id);
  } else if (control_id == "preview-show-in-folder") {
    show_in_folder(id);
  } else if (control_id == "preview-upload") {
    upload_capture(id);
  } else if (control_id == display_menu_id(id)) {
    show_display_menu(id);
  }
}

QMimeData* CapturePreviewWindow::drag_data(std::uint64_t id) const {
  const PreviewCard* c = card(id);
  if (!c) return nullptr;
  auto* data = new QMimeData();
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(c->path.string()))});
  return data;
}

void CapturePreviewWindow::start_drag(std::uint64_t id) {
  const PreviewCard* c = card(id);
  if (!c) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(drag_data(id));
  drag->setPixmap(drag_ghost(*c, devicePixelRatioF()));
  drag->setHotSpot(QPoint(static_cast<int>(kCardWidth / 2), static_cast<int>(kCardHeight / 2)));
  drag->exec(Qt::CopyAction);
}

// ---- Display menu ----------------------------------------------------------

bool CapturePreviewWindow::display_menu_open_for(std::uint64_t id) const {
  return menu_card_ == id && display_menu_ && display_menu_->isVisible();
}

void CapturePreviewWindow::close_display_menu() {
  if (display_menu_) display_menu_->close();
  menu_card_.reset();
}

void CapturePreviewWindow::show_display_menu(std::uint64_t id) {
  if (display_menu_open_for(id)) {
    close_display_menu();
    return;
  }
  close_display_menu();
  const auto displays = native::displays();
  if (displays.size() < 2) return;
  const auto settings = state::handles(app_).settings;
  const auto chosen_id = settings ? settings->store()->snapshot().preview.display_id : std::nullopt;
  // The check mark: the chosen display when connected, else the primary, else the first.
  const platform::Display* checked =
      chosen_id && *chosen_id >= 0 ? preview::choose_display(displays, chosen_id)
                                     : preview::choose_display(displays, std::nullopt);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto* group = new QActionGroup(menu);
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const auto& display = displays[i];
    auto* action = menu->addAction(
        QString::fromStdString(fmt::format("Display {}{}", i + 1, display.primary ? " (Primary)" : "")));
    action->setCheckable(true);
    action->setChecked(&display == checked);
    group->addAction(action);
    const std::int64_t display_id = display.id;
    connect(action, &QAction::triggered, this, [this, display_id] { choose_display(display_id); });
  }
  connect(menu, &QMenu::aboutToHide, this, [this] {
    menu_card_.reset();
    request_frame();
  });
  display_menu_ = menu;
  menu_card_ = id;
  const auto box = card_rect(id);
  const QPointF anchor = box ? box->topLeft() + QPointF(kCardWidth - 30, kCardHeight - 6) : QPointF();
  menu->popup(mapToGlobal(anchor.toPoint()));
  request_frame();
}

void CapturePreviewWindow::choose_display(std::int64_t display_id) {
  if (display_id < 0) return;
  const auto displays = native::displays();
  const bool connected = std::any_of(displays.begin(), displays.end(),
                                     [&](const auto& d) { return static_cast<std::int64_t>(d.id) == display_id; });
  const auto settings = state::handles(app_).settings;
  if (!connected || !settings) return;
  settings->store()->update([display_id](config::SettingsConfig& s) { s.preview.display_id = display_id; });
  state::apply_settings(app_);
  refresh_placement(app_);
}

}  // namespace marvokel::preview
