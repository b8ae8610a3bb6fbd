#include "app/capture/overlay/AreaOverlay.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/util/JobPool.h"
#include "app/capture/IconJobs.h"
#include "app/capture/SessionState.h"
#include "app/capture/overlay/OverlayPaint.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/capture/overlay/OverlayToolbar.h"
#include "app/capture/overlay/RecordingHandover.h"
#include "app/capture/overlay/SelectionHandoff.h"
#include "app/capture/scroll/ScrollCaptureFlow.h"
#include "app/capture/timer/TimerSelection.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/recording/RecordingControl.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/system/native/NativeWindow.h"
#include "app/system/native/ScreenBackdrop.h"
#include "app/system/native/WindowNumber.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Fonts.h"
#include "app/ui/menu/AllInOneMenu.h"
#include "app/ui/menu/MenuState.h"
#include "app/windows/registry/WindowRegistry.h"

namespace marvokel::capture {
namespace {

config::AllInOneMode config_mode(AllInOneMode mode) {
  return mode == AllInOneMode::Record ? config::AllInOneMode::Record
         : mode == AllInOneMode::Text ? config::AllInOneMode::Ocr
                                      : config::AllInOneMode::Screenshot;
}

config::CaptureTarget config_target(AllInOneTarget target) {
  return target == AllInOneTarget::Window   ? config::CaptureTarget::Window
         : target == AllInOneTarget::Screen ? config::CaptureTarget::Screen
                                            : config::CaptureTarget::Area;
}

AllInOneTarget target_from_text(const std::string& text) {
  return text == "window" ? AllInOneTarget::Window : text == "screen" ? AllInOneTarget::Screen : AllInOneTarget::Area;
}

// Runs on the next turn of the UI loop, unless `receiver` is gone by then.
template <typename F>
void next_turn(QObject* receiver, F&& work) {
  QMetaObject::invokeMethod(receiver, std::forward<F>(work), Qt::QueuedConnection);
}

bool modifier_held(Qt::KeyboardModifiers modifiers) {
  return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) != 0;
}

std::string window_label(const daemon::WindowInfo& window) {
  const bool blank = std::ranges::all_of(window.title, [](unsigned char c) { return std::isspace(c) != 0; });
  return blank ? window.owner_name : fmt::format("{} \u2014 {}", window.owner_name, window.title);
}

// Moves and sizes a window. On a hidden window Qt keeps the new geometry to
// itself until the next show, and the native window stays at its old size;
// the next geometry event of the native window then gives the widget that
// size back. So a hidden window's native window takes the frame at once.
void set_native_frame(QWidget* window, const QRect& frame) {
  QWindow* hidden = window->isVisible() ? nullptr : window->windowHandle();
  if (window->geometry() == frame && (!hidden || hidden->geometry() == frame)) return;
  window->setGeometry(frame);
  if (hidden) hidden->setGeometry(frame);
  window->update();
}

}  // namespace

AreaOverlay::AreaOverlay(state::AppContext& context, const OverlaySetup& setup)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      context_(context) {
  setObjectName("area-overlay");
  setWindowTitle("Marvokel capture overlay");
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Every paint covers the whole window (the display's picture or clear
  // pixels), so the toolkit's own fill beforehand would be a wasted pass
  // over the full screen on the way to the first frame.
  setAttribute(native::compositing_manager_running() ? Qt::WA_TranslucentBackground : Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  theme::geist_font(this);
  native::set_window_style(this);
  native::set_animation_behavior(this);
  // Below the recording controls and the daemon's countdown, which must take clicks over it.
  native::keep_at_level(this, native::WindowLevel::CaptureOverlay);
  if (auto* provider = context.theme.provider()) menu_ = menu::new_state(this, *provider);
  toolbar_ = new OverlayToolbar(context, this);
  rebuild(setup);
}

AreaOverlay::~AreaOverlay() = default;

void AreaOverlay::rebuild(const OverlaySetup& setup) {
  if (display_id_ == 0 || setup.display_id != 0) display_id_ = setup.display_id;
  bounds_ = setup.bounds;
  scale_ = setup.scale > 0 ? setup.scale : 1;
  purpose_ = setup.purpose;
  mode_ = setup.mode;
  all_in_one_origin_ = setup.mode != AllInOneMode::None;
  switch (setup.pick) {
    case OverlayPick::Area: pointer_mode_ = SelectAreaMode{}; break;
    case OverlayPick::Window: pointer_mode_ = PickWindowMode{}; break;
    case OverlayPick::Display: pointer_mode_ = PickDisplayMode{}; break;
  }
  stage_ = OverlayStage::Selecting;
  pointer_inside_ = refocus_pending_ = false;
  list_windows_when_shown_ = setup.list_windows_when_shown;
  set_passive(false);
  remembered_key_.reset();
  pointer_.reset();
  selection_.reset();
  drag_ = {};
  windows_.clear();
  windows_listed_ = false;
  hovered_.reset();
  if (!isVisible()) backdrop_.reset();
  for (auto& counter : counters_) ++counter;
  if (menu_) menu_->dismiss();

  screenshot_target_ = record_target_ = AllInOneTarget::Area;
  if (is_all_in_one()) {
    const auto settings = state::handles(context_).settings;
    const auto all_in_one = settings ? settings->store()->snapshot().all_in_one : config::AllInOneConfig{};
    if (all_in_one.remember_choices) {
      screenshot_target_ = target_from_text(all_in_one.last_targets.screenshot);
      record_target_ = target_from_text(all_in_one.last_targets.record);
    }
    if (mode_ == AllInOneMode::Screenshot) screenshot_target_ = setup.target;
    if (mode_ == AllInOneMode::Record) record_target_ = setup.target;
    purpose_ = purpose_of_mode(mode_);
  }
  target_ = setup.target;
  apply_cursor(Qt::CrossCursor);
  if (is_all_in_one()) reset_pointer_mode();
  sync_toolbar();
  update();
}

void AreaOverlay::park() {
  hovered_.reset();
  windows_.clear();
  windows_listed_ = false;
  backdrop_.reset();
  if (menu_) menu_->dismiss();
  mode_ = AllInOneMode::None;
  purpose_ = OverlayPurpose::Screenshot;
  pointer_mode_ = SelectAreaMode{};
  pointer_inside_ = refocus_pending_ = false;
  list_windows_when_shown_ = false;
  set_passive(false);
  all_in_one_origin_ = false;
  remembered_key_.reset();
  pointer_.reset();
  selection_.reset();
  drag_ = {};
  stage_ = OverlayStage::Parked;
  for (auto& counter : counters_) ++counter;
  apply_cursor(Qt::CrossCursor);
  sync_toolbar();
  update();
  releaseKeyboard();
  native::hide_window(this);
  set_native_frame(this, QRect(bounds_.topLeft().toPoint(), QSize(1, 1)));
}

void AreaOverlay::take_backdrop() {
  // Without a compositing manager transparent pixels show black: paint
  // what the display showed just before the overlay came up.
  if (testAttribute(Qt::WA_TranslucentBackground)) return;
  backdrop_ = native::grab_backdrop(bounds_.toAlignedRect());
}

void AreaOverlay::show_overlay(bool activate) {
  if (parked()) return;
  const QRect frame = bounds_.toAlignedRect();
  if (!isVisible() && !backdrop_) take_backdrop();
  if (geometry() != frame) setGeometry(frame);
  show();
  raise();
  native::restack_at_level(this);
  if (activate) {
    activateWindow();
    // The window manager leaves this window alone, so it gets no focus of
    // its own: Escape must reach it.
    grabKeyboard();
    setFocus(Qt::ActiveWindowFocusReason);
  }
  take_pointer_position();
  // Asked for once, as the window first shows (after a freeze, over the frozen
  // screen); window pick has asked already when it reset the pointer mode.
  if (std::exchange(list_windows_when_shown_, false) && !picks_windows() &&
      (mode_ == AllInOneMode::Screenshot || mode_ == AllInOneMode::Record))
    request_window_list();
  update();
}

void AreaOverlay::take_pointer_position() {
  const QPointF global = QCursor::pos();
  if (!bounds_.contains(global)) return;
  pointer_ = global - bounds_.topLeft();
  pointer_inside_ = true;
  if (picks_windows()) update_hover_window(*pointer_);
}

void AreaOverlay::set_selection(const QRectF& selection) {
  selection_ = selection;
  update();
}

void AreaOverlay::set_busy(bool busy) {
  if (parked()) return;
  stage_ = busy ? OverlayStage::Busy : OverlayStage::Selecting;
  set_passive(busy && purpose_ == OverlayPurpose::Timer);
  update();
}

void AreaOverlay::set_passive(bool passive) {
  if (passive == passive_) return;
  passive_ = passive;
  // While the countdown runs the desktop stays usable: clicks and keys go to
  // the windows under the dimming, and Escape to the countdown.
  if (QWindow* handle = windowHandle()) handle->setFlag(Qt::WindowTransparentForInput, passive);
  if (passive) {
    releaseKeyboard();
    // Without a compositor the dimming is a still picture: the selection
    // itself shows the live screen that will be captured.
    if (!testAttribute(Qt::WA_TranslucentBackground) && selection_) {
      setMask(QRegion(rect()).subtracted(QRegion(selection_->adjusted(-1, -1, 1, 1).toAlignedRect())));
    }
  } else {
    clearMask();
  }
}

const color_frame::Frame& AreaOverlay::colour_frame() const {
  static const color_frame::Frame none;
  const auto* colour = std::get_if<PickColourMode>(&pointer_mode_);
  return colour ? colour->frame : none;
}

bool AreaOverlay::picks_windows() const {
  const auto* colour = std::get_if<PickColourMode>(&pointer_mode_);
  return window_pick() || (colour && colour->over_window_pick);
}

bool AreaOverlay::picks_display() const {
  return display_pick() || (is_all_in_one() && target_ == AllInOneTarget::Screen);
}

QPointF AreaOverlay::mapped(QPointF point) const { return geometry::map_pointer(point, display_size(), scale_); }

void AreaOverlay::apply_cursor(Qt::CursorShape shape) {
  if (cursor().shape() != shape) setCursor(shape);
}

void AreaOverlay::update_hover_window(QPointF point) {
  const QPointF global = point + bounds_.topLeft();
  std::optional<std::size_t> hit;
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    const auto& b = windows_[i].bounds;
    if (global.x() >= b.x && global.y() >= b.y && global.x() < b.x + b.width && global.y() < b.y + b.height) {
      const auto id = windows_[i].window_id;
      hit = static_cast<std::size_t>(
          std::ranges::find_if(windows_, [id](const auto& w) { return w.window_id == id; }) - windows_.begin());
      break;
    }
  }
  if (hit != hovered_) {
    hovered_ = hit;
    update();
  }
}

// ---- pointer

void AreaOverlay::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (!takes_clicks()) return;
  const QPointF point = event->position();
  if (colour_pick()) return pick_colour_at(point);
  if (menu_ && menu_->is_visible()) return;
  if (auto* pick = std::get_if<PickWindowMode>(&pointer_mode_)) {
    // A click before the daemon listed the windows picks what it landed on
    // once the list comes.
    if (!windows_listed_) {
      pick->early_click = point;
      return;
    }
    return pick_window_at(point);
  }
  if (picks_display()) return confirm_display();

  const QPointF p = mapped(point);
  if (selection_) {
    if (const auto handle = geometry::hit_handle(*selection_, p)) {
      drag_ = {geometry::DragMode::Resizing, *handle, {}};
      apply_cursor(geometry::resize_cursor(*handle));
      update();
      return;
    }
    if (geometry::inside_selection(*selection_, p)) {
      drag_ = {geometry::DragMode::Moving, geometry::Handle::TopLeft, p - selection_->topLeft()};
      apply_cursor(Qt::ClosedHandCursor);
      update();
      return;
    }
  }
  drag_ = {geometry::DragMode::Drawing, geometry::Handle::TopLeft, p};
  selection_.reset();
  apply_cursor(Qt::CrossCursor);
  update();
}

void AreaOverlay::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  if (!pointer_inside_) {
    pointer_inside_ = true;
    update();
  }
  if (pointer_ != point) {
    pointer_ = point;
    if (!picks_windows() && !picks_display() && !selection_) update();
  }
  if (colour_pick()) {
    apply_cursor(Qt::CrossCursor);
    update();  // the magnifier follows
    return;
  }
  if (picks_display()) return;
  if (window_pick()) return update_hover_window(point);
  const QPointF p = mapped(point);
  if (drag_.mode != geometry::DragMode::Idle) {
    selection_ = geometry::update_drag(drag_, selection_.value_or(QRectF()), p, display_size());
    if (drag_.mode == geometry::DragMode::Drawing) apply_cursor(Qt::CrossCursor);
    update();
    return;
  }
  apply_cursor(geometry::hover_cursor(selection_, p));
}

void AreaOverlay::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || busy() || picks_windows()) return;
  const geometry::DragMode mode = drag_.mode;
  if (mode == geometry::DragMode::Idle) return;
  const QPointF p = mapped(event->position());
  selection_ = geometry::update_drag(drag_, selection_.value_or(QRectF()), p, display_size());
  drag_ = {};
  apply_cursor(geometry::hover_cursor(selection_, p));
  if (mode != geometry::DragMode::Drawing) {
    if (purpose_ == OverlayPurpose::Recording) return confirm_area();
    update();
    return;
  }
  if (selection_->width() <= geometry::kMinNewSelection || selection_->height() <= geometry::kMinNewSelection) {
    selection_.reset();
    update();
    return;
  }
  confirm_area();
}

void AreaOverlay::leaveEvent(QEvent*) {
  pointer_inside_ = false;
  update();
}

// ---- keys and focus

void AreaOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (menu_ && menu_->is_open()) {
      menu_->dismiss();
      give_focus_back();
    } else {
      cancel();
    }
    event->accept();
    return;
  }
  if (!(menu_ && menu_->is_open()) || modifier_held(event->modifiers())) {
    if (event->isAutoRepeat()) return;
    remembered_key_.reset();
    refocus_pending_ = false;
    return;
  }
  const int key = event->key();
  remembered_key_ = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
                        ? std::optional<int>(key == Qt::Key_Space ? Qt::Key_Space : Qt::Key_Return)
                        : std::nullopt;
  refocus_pending_ = false;
  // The overlay holds the keyboard: the open menu's keys come here first.
  if (QWidget* view = menu_->view()) {
    QCoreApplication::sendEvent(view, event);
    return;
  }
  QWidget::keyPressEvent(event);
}

void AreaOverlay::keyReleaseEvent(QKeyEvent* event) {
  const int key = event->key() == Qt::Key_Enter ? Qt::Key_Return : event->key();
  if (remembered_key_ && *remembered_key_ == key) {
    remembered_key_.reset();
    if (refocus_pending_) {
      refocus_pending_ = false;
      if (hasFocus() && (mode_ == AllInOneMode::Screenshot || mode_ == AllInOneMode::Record)) give_focus_back();
    }
  }
  QWidget::keyReleaseEvent(event);
}

void AreaOverlay::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
    remembered_key_.reset();
    refocus_pending_ = false;
  }
  QWidget::changeEvent(event);
}

void AreaOverlay::give_focus_back() {
  next_turn(this, [this] {
    QWidget* target = focus_before_menu_ ? focus_before_menu_.data() : this;
    target->setFocus(Qt::OtherFocusReason);
  });
}

// ---- cancelling

void AreaOverlay::cancel() {
  if (busy()) return;
  if (menu_ && menu_->is_open()) {
    menu_->dismiss();
    give_focus_back();
    return;
  }
  if (colour_pick()) return leave_colour_pick(true);
  // An idle panel opened for this selection goes with it; a device menu it
  // shows takes the key first, and the selection stays.
  if (purpose_ == OverlayPurpose::Recording) {
    auto* panel = recording::RecordingControl::find_open();
    if (panel && !panel->recording() && panel->close_menus_on_escape()) return;
    if (panel && recording::RecordingControl::close_idle_panel(context_, false)) panel->end_session();
  }
  if (purpose_ == OverlayPurpose::EditorCapture) cancel_pending_selection(context_);
  cancel_selection(context_, this);
}

// ---- confirmations

void AreaOverlay::confirm_area() {
  if (!selection_ || selection_->width() < geometry::kMinConfirmExtent ||
      selection_->height() < geometry::kMinConfirmExtent)
    return;
  const geometry::GlobalRect rect = geometry::global_rect(*selection_, bounds_.topLeft());
  const CaptureArea area{rect.x,
                         rect.y,
                         rect.width,
                         rect.height,
                         scale_,
                         geometry::round_i32(bounds_.x()),
                         geometry::round_i32(bounds_.y()),
                         display_id_};
  // The timer keeps the session open through its countdown.
  if (purpose_ == OverlayPurpose::Timer) return confirm_timer_selection(context_, this, area);
  if (purpose_ == OverlayPurpose::Recording) {
    const recording::PanelTarget target{{rect.x, rect.y, rect.width, rect.height}, display_id_, std::nullopt, 1,
                                        std::nullopt, all_in_one_origin_};
    if (is_all_in_one()) {
      begin_recording_handover(target);
    } else {
      recording::RecordingControl::open_panel(context_, target);
      capture::follow_recording_panel(context_);
    }
    update();
    return;
  }

  auto hold = take_icon_hold(context_);
  const auto excluded = excluded_window_ids(context_, this);
  if (!excluded) {
    cancel_selection(context_, this);
    release_icon_hold(*context_.desktop_icons, std::move(hold));
    notification::notify_static("Capture Failed", "Could not exclude the capture selector");
    return;
  }
  CaptureRequest request;
  request.area = area;
  request.purpose = purpose_;
  request.excluded_window_ids.assign(excluded->begin(), excluded->end());
  request.frozen_frame = reserve_frozen_frame();
  request.icon_hold = std::move(hold);
  if (purpose_ == OverlayPurpose::ScrollCapture) {
    const std::uint64_t session = session_number(context_);
    request.session_number = session;
    request.generation = keep_for_scroll_capture(context_, this);
    scroll::register_scroll_owner(context_, session, this);
  } else {
    request.generation = cancel_selection(context_, this);
  }
  hand_over_area(context_, std::move(request));
}

void AreaOverlay::confirm_display() {
  if (purpose_ == OverlayPurpose::Recording) {
    const geometry::GlobalRect rect = geometry::global_rect(QRectF(QPointF(0, 0), display_size()), bounds_.topLeft());
    const recording::PanelTarget target{{rect.x, rect.y, rect.width, rect.height}, display_id_, std::nullopt, 0,
                                        std::nullopt, all_in_one_origin_};
    if (is_all_in_one()) {
      selection_ = QRectF(QPointF(0, 0), display_size());
      begin_recording_handover(target);
      return;
    }
    if (display_pick()) {
      // The whole display is the target: no picker stays over any display.
      retire_display_pick();
      next_turn(context_.continuations.get(), [&context = context_] {
        for (AreaOverlay* other : session_overlays(context))
          if (other->display_pick() && other->purpose() == OverlayPurpose::Recording) other->retire_display_pick();
      });
    }
    recording::RecordingControl::open_panel(context_, target);
    capture::follow_recording_panel(context_);
    return;
  }
  selection_ = QRectF(QPointF(0, 0), display_size());
  confirm_area();
}

void AreaOverlay::begin_recording_handover(const recording::PanelTarget& target) {
  // The overlay leaves its mode and waits, showing only the dimming around
  // the selection, until the freeze and the icons are settled.
  mode_ = AllInOneMode::None;
  drag_ = {};
  pointer_.reset();
  stage_ = OverlayStage::Busy;
  sync_toolbar();
  update();
  start_recording_handover(context_, this, target);
}

FrozenFrameGuard AreaOverlay::reserve_frozen_frame() const {
  const auto handles = state::handles(context_);
  if (!handles.settings || !handles.capture_generations) return nullptr;
  if (!handles.settings->store()->snapshot().screenshot.freeze_screen) return nullptr;
  return handles.capture_generations->reserve();
}

void AreaOverlay::confirm_window(std::size_t index) {
  if (index >= windows_.size()) return;
  const daemon::WindowInfo window = windows_[index];
  const auto& b = window.bounds;
  const geometry::GlobalRect rect = geometry::global_rect(QRectF(b.x, b.y, b.width, b.height), QPointF(0, 0));
  if (purpose_ == OverlayPurpose::Recording) {
    const recording::PanelTarget target{{rect.x, rect.y, rect.width, rect.height}, display_id_,
                                        static_cast<std::uint64_t>(window.window_id), recording::kWindowTarget,
                                        window_label(window), all_in_one_origin_};
    if (is_all_in_one()) {
      pointer_mode_ = SelectAreaMode{};
      hovered_.reset();
      begin_recording_handover(target);
      return;
    }
    open_window_recording_panel(context_, target);
    return;
  }
  WindowCaptureRequest request;
  request.bounds = {rect.x,
                    rect.y,
                    rect.width,
                    rect.height,
                    scale_,
                    geometry::round_i32(bounds_.x()),
                    geometry::round_i32(bounds_.y()),
                    display_id_};
  request.window_id = static_cast<std::uint32_t>(window.window_id);
  request.frozen_frame = reserve_frozen_frame();
  request.icon_hold = take_icon_hold(context_);
  request.register_icon_job = request.icon_hold != nullptr;
  request.generation = cancel_selection(context_, this);
  hand_over_window(context_, std::move(request));
}

void AreaOverlay::retire_display_pick() {
  pointer_mode_ = SelectAreaMode{};
  drag_ = {};
  pointer_.reset();
  pointer_inside_ = false;
  releaseKeyboard();
  remove_overlay_window(context_, this);
}

// ---- window lists

bool AreaOverlay::takes_clicks() const {
  const auto& session = context_.overlay_session;
  return !session.request_in_flight && !session.timer_handoff && !busy();
}

void AreaOverlay::pick_window_at(QPointF point) {
  update_hover_window(point);
  update();
  if (hovered_) confirm_window(*hovered_);
}

void AreaOverlay::request_window_list() {
  const std::uint64_t counter = ++counters_[0];
  windows_listed_ = false;
  const auto client = state::handles(context_).daemon;
  if (!client) return;
  QPointer<AreaOverlay> self(this);
  util::job_pool()->start([self, client, counter] {
    auto windows = daemon::list_windows(*client);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, counter, windows = std::move(windows)]() mutable {
          if (!self || self->counters_[0] != counter) return;
          if (self->mode_ != AllInOneMode::Screenshot && self->mode_ != AllInOneMode::Record) return;
          self->take_windows(std::move(windows));
        },
        Qt::QueuedConnection);
  });
}

bool AreaOverlay::take_window_list(std::vector<daemon::WindowInfo> windows, std::uint64_t counter) {
  if (!picks_windows() || counter != counters_[0]) return false;
  take_windows(std::move(windows));
  return true;
}

void AreaOverlay::take_windows(std::vector<daemon::WindowInfo> windows) {
  windows_ = std::move(windows);
  windows_listed_ = true;
  hovered_.reset();
  if (pointer_inside_ && pointer_) update_hover_window(*pointer_);
  update();
  auto* pick = std::get_if<PickWindowMode>(&pointer_mode_);
  const auto click = pick ? std::exchange(pick->early_click, std::nullopt) : std::nullopt;
  if (click && takes_clicks()) pick_window_at(*click);
}

// ---- all-in-one choices

AllInOneTarget AreaOverlay::remembered_target(AllInOneMode mode) const {
  if (mode == AllInOneMode::Record) return record_target_;
  if (mode == AllInOneMode::Screenshot) return screenshot_target_;
  return AllInOneTarget::Area;
}

void AreaOverlay::reset_pointer_mode() {
  if (!is_all_in_one()) return;
  selection_.reset();
  drag_ = {};
  hovered_.reset();
  apply_cursor(target_ == AllInOneTarget::Screen ? Qt::ArrowCursor : Qt::CrossCursor);
  const bool windows = target_ == AllInOneTarget::Window;
  // A colour pick stays; what it goes back to follows the target.
  if (auto* colour = std::get_if<PickColourMode>(&pointer_mode_)) {
    colour->over_window_pick = windows;
  } else if (windows) {
    pointer_mode_ = PickWindowMode{};
  } else {
    pointer_mode_ = SelectAreaMode{};
  }
  if (windows) request_window_list();
  update();
}

void AreaOverlay::remember_choice() {
  if (mode_ == AllInOneMode::Text) return;
  if (const auto settings = state::handles(context_).settings)
    all_in_one::set_last_mode(*settings->store(), config_mode(mode_), config_target(target_));
}

void AreaOverlay::broadcast_choice() {
  const auto mode = mode_;
  const auto target = target_;
  const auto screenshot = screenshot_target_, record = record_target_;
  next_turn(context_.continuations.get(), [&context = context_, self = QPointer<AreaOverlay>(this), mode, target,
                                           screenshot, record] {
    for (AreaOverlay* other : session_overlays(context))
      if (other != self) other->follow_choice(mode, target, screenshot, record);
  });
}

void AreaOverlay::follow_choice(AllInOneMode mode, AllInOneTarget target, AllInOneTarget screenshot_target,
                                AllInOneTarget record_target) {
  if (!is_all_in_one()) return;
  if (mode_ == mode && target_ == target && screenshot_target_ == screenshot_target && record_target_ == record_target)
    return;
  mode_ = mode;
  target_ = target;
  screenshot_target_ = screenshot_target;
  record_target_ = record_target;
  purpose_ = purpose_of_mode(mode);
  reset_pointer_mode();
  sync_toolbar();
  update();
}

// A mode or target the user chose: saved, shown, and told to the other windows.
void AreaOverlay::apply_choice() {
  remember_choice();
  reset_pointer_mode();
  broadcast_choice();
  sync_toolbar();
  update();
}

void AreaOverlay::choose_mode(AllInOneMode mode) {
  leave_colour_pick(true);
  if (!is_all_in_one() || mode == AllInOneMode::None) return;
  mode_ = mode;
  target_ = remembered_target(mode);
  purpose_ = purpose_of_mode(mode);
  apply_choice();
}

void AreaOverlay::choose_target(AllInOneTarget target) {
  leave_colour_pick(true);
  if (!is_all_in_one() || mode_ == AllInOneMode::Text) return;
  target_ = target;
  if (mode_ == AllInOneMode::Record) record_target_ = target;
  if (mode_ == AllInOneMode::Screenshot) screenshot_target_ = target;
  apply_choice();
  if (remembered_key_) {
    setFocus(Qt::OtherFocusReason);
    refocus_pending_ = true;
  } else {
    give_focus_back();
  }
}

void AreaOverlay::open_target_menu() {
  if (!menu_ || !toolbar_) return;
  focus_before_menu_ = QApplication::focusWidget();
  menu::MenuRequest request;
  request.anchor = toolbar_->target_trigger_rect();
  request.min_width = 160;
  request.owner_id = QStringLiteral("all-in-one-target");
  const struct {
    const char* label;
    const char* icon;
    AllInOneTarget target;
  } entries[] = {{"Area", "square-dashed", AllInOneTarget::Area},
                 {"Window", "app-window", AllInOneTarget::Window},
                 {"Full screen", "monitor", AllInOneTarget::Screen}};
  for (const auto& entry : entries) {
    menu::MenuItem item;
    item.label = entry.label;
    item.icon = entry.icon;
    item.checked = target_ == entry.target;
    item.action = [self = QPointer<AreaOverlay>(this), target = entry.target] {
      if (self) self->choose_target(target);
    };
    request.items.push_back(std::move(item));
  }
  menu_->toggle_for_trigger(std::move(request));
}

bool AreaOverlay::event(QEvent* event) {
  if (event->type() == theme::appearance_changed_event()) {
    // The toolbar's panel and dividers keep the colours they were made with,
    // and overlays are kept for later sessions: a new appearance needs a new
    // toolbar, else its panel stays in the old one under the new text colours.
    if (menu_) menu_->dismiss();
    delete toolbar_;
    toolbar_ = new OverlayToolbar(context_, this);
    sync_toolbar();
    return true;
  }
  return QWidget::event(event);
}

void AreaOverlay::sync_toolbar() {
  if (!toolbar_) return;
  toolbar_->setVisible(is_all_in_one() && stage_ == OverlayStage::Selecting);
  // The display's width, not the window's: a reused window is still 1 x 1
  // while its view is rebuilt.
  if (is_all_in_one()) toolbar_->show_state(mode_, target_, static_cast<int>(std::lround(bounds_.width())));
}

void AreaOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  sync_toolbar();
}

// ---- colour picking

void AreaOverlay::start_colour_pick() {
  if (menu_) menu_->dismiss();
  setFocus(Qt::OtherFocusReason);
  const auto excluded = excluded_window_ids(context_, this);
  if (!excluded) {
    notification::notify_static("Pick failed", "Could not exclude the capture selector");
    return;
  }
  enter_colour_pick(*excluded);
  next_turn(context_.continuations.get(), [&context = context_, self = QPointer<AreaOverlay>(this), list = *excluded] {
    for (AreaOverlay* other : session_overlays(context))
      if (other != self && other->is_all_in_one() && !other->colour_pick()) other->enter_colour_pick(list);
  });
}

void AreaOverlay::enter_colour_pick(std::vector<std::int64_t> excluded) {
  pointer_mode_ = PickColourMode{nullptr, picks_windows()};
  const std::uint64_t counter = ++counters_[1];
  apply_cursor(Qt::CrossCursor);
  const auto handles = state::handles(context_);
  color_frame::FrameJob job;
  job.client = handles.daemon;
  job.display_id = display_id_;
  job.x = geometry::round_i32(bounds_.x());
  job.y = geometry::round_i32(bounds_.y());
  job.width = geometry::round_i32(bounds_.width());
  job.height = geometry::round_i32(bounds_.height());
  job.scale = scale_;
  job.counter = counter;
  // Cut from the frozen screen this session shows, when it shows one.
  if (largest_held_generation(context_) != 0) {
    job.generations = handles.capture_generations;
    job.frozen_frame = reserve_frozen_frame();
  }
  job.excluded_windows = std::move(excluded);
  QPointer<AreaOverlay> self(this);
  // The job may wait for the freeze step: the capture pool, never the UI thread.
  (void)util::run_job([self, counter, job = std::move(job)]() mutable {
    auto frame = color_frame::capture_frame(std::move(job));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, counter, frame = std::move(frame)] {
          if (!self || self->counters_[1] != counter) return;
          auto* colour = std::get_if<PickColourMode>(&self->pointer_mode_);
          if (!colour) return;
          if (!frame) {
            self->leave_colour_pick(true);
            notification::notify_static("Pick failed", "Could not read the display pixels");
            return;
          }
          colour->frame = frame;
          self->update();
        },
        Qt::QueuedConnection);
  });
  sync_toolbar();
  update();
}

void AreaOverlay::leave_colour_pick(bool broadcast) {
  const auto* colour = std::get_if<PickColourMode>(&pointer_mode_);
  if (!colour) return;
  if (colour->over_window_pick) {
    pointer_mode_ = PickWindowMode{};
  } else {
    pointer_mode_ = SelectAreaMode{};
  }
  ++counters_[1];
  if (broadcast) {
    next_turn(context_.continuations.get(), [&context = context_, self = QPointer<AreaOverlay>(this)] {
      for (AreaOverlay* other : session_overlays(context))
        if (other != self) other->leave_colour_pick(false);
    });
  }
  sync_toolbar();
  update();
}

void AreaOverlay::pick_colour_at(QPointF point) {
  const color_frame::Frame& frame = colour_frame();
  if (!frame) return;
  const auto pixel = color_frame::point_to_pixel(*frame, point, display_size());
  const std::string text = color_frame::hex_text(color_frame::rgb_at(*frame, pixel.x, pixel.y));
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  notification::notify("Color copied", fmt::format("{} copied to the clipboard", text));
  cancel_selection(context_, this);
}

// ---- drawing

std::optional<QRectF> AreaOverlay::recording_panel_cover() const {
  if (!followed_panel_ || !followed_panel_->isVisible()) return std::nullopt;
  const QRect frame = followed_panel_->frameGeometry();
  const QRectF covered = QRectF(QRect(mapFromGlobal(frame.topLeft()), frame.size())).intersected(QRectF(rect()));
  if (covered.isEmpty()) return std::nullopt;
  return covered;
}

void AreaOverlay::follow_recording_panel() {
  const auto handle = registry::window_handle(registry::WindowKind::RecordingControl);
  QWidget* panel = handle ? handle->window() : nullptr;
  if (panel != followed_panel_) {
    if (followed_panel_) followed_panel_->removeEventFilter(this);
    followed_panel_ = panel;
    if (panel) panel->installEventFilter(this);
  }
  update();
}

bool AreaOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == followed_panel_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize: update(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AreaOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_overlay(painter, *this, theme::current_palette(context_.theme));
}

}  // namespace marvokel::capture
