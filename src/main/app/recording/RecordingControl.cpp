#include "app/recording/RecordingControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/recording/RecordingShell.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/state/RecordingPhase.h"
#include "app/system/Notification.h"
#include "app/system/native/NativeWindow.h"
#include "app/system/native/ScreenBackdrop.h"
#include "app/system/native/Screens.h"
#include "app/system/native/WindowNumber.h"
#include "app/theme/Fonts.h"
#include "app/ui/keyboard_focus/KeyboardFocus.h"
#include "app/ui/menu/MenuState.h"
#include "app/ui/tooltip/WindowTooltips.h"

namespace marvokel::recording {

// ---- TargetClosedSlot

void TargetClosedSlot::store_first(const std::string& message) {
  std::lock_guard lock(mutex_);
  if (!message_) message_ = message;
}

std::optional<std::string> TargetClosedSlot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(message_, std::nullopt);
}

// ---- opening

RecordingControl* RecordingControl::find_open() {
  const auto handle = registry::window_handle(registry::WindowKind::RecordingControl);
  return handle ? handle->view<RecordingControl>() : nullptr;
}

void RecordingControl::open_panel(state::AppContext& context, const PanelTarget& target) {
  if (state::is_recording()) return;
  if (auto* open = find_open()) {
    if (open->retarget(target)) {
      sync_shell(context);
      return;
    }
    registry::remove_window(registry::WindowKind::RecordingControl);
  }
  if (registry::is_open(registry::WindowKind::RecordingControl)) {
    registry::focus_window(registry::WindowKind::RecordingControl);
  } else {
    auto* panel = new RecordingControl(context, target);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->sync_panel_frame(false);
    panel->apply_pending_frame();
    native::set_window_visible(panel, true);
    panel->setFocus(Qt::OtherFocusReason);
    registry::register_window(registry::WindowKind::RecordingControl, panel);
    // The bubble shows when the panel opens with the camera on; a request
    // that cannot be sent turns the camera off again.
    if (panel->camera_) {
      panel->show_camera_preview_with(std::nullopt);
      if (!panel->camera_pending_) {
        panel->camera_ = false;
        panel->remember_choice(std::uint8_t(state::RecordingDevice::Camera), false);
      }
    }
  }
  if (registry::is_open(registry::WindowKind::RecordingControl)) sync_shell(context);
}

bool RecordingControl::close_idle_panel(state::AppContext&, bool force) {
  auto* panel = find_open();
  if (!panel || panel->recording()) return false;
  const bool menu_closed = panel->close_menus_on_escape();
  if (menu_closed && !force) return false;
  panel->begin_stop();
  registry::remove_window(registry::WindowKind::RecordingControl);
  return true;
}

RecordingControl::RecordingControl(state::AppContext& context, const PanelTarget& target)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      context_(context),
      target_(target) {
  setObjectName("recording-control");
  setWindowTitle(kWindowTitle);
  setFocusPolicy(Qt::StrongFocus);
  // Room for menus and the countdown stays see-through; without a compositor
  // the window is cut to what it paints.
  setAttribute(Qt::WA_TranslucentBackground);
  native::shape_to_content(this);
  theme::geist_font(this);
  native::set_window_style(this);
  native::set_animation_behavior(this);
  native::set_layer_gravity(this, false);
  // Above a capture overlay still showing the selection: Start must take the click.
  native::keep_at_level(this, native::WindowLevel::OverOverlay);
  window_number_source = [this] { return native::window_number_of(this); };

  if (const auto settings = state::handles(context).settings) {
    const config::SettingsConfig s = settings->store()->snapshot();
    if (target.all_in_one && s.all_in_one.remember_choices) {
      system_audio_ = s.all_in_one.recording.system_audio;
      microphone_ = s.all_in_one.recording.mic_enabled;
      camera_ = s.all_in_one.recording.camera_enabled;
    } else if (target.all_in_one) {
      system_audio_ = true;
    } else {
      system_audio_ = s.recording.system_audio;
      microphone_ = s.recording.mic_enabled;
      camera_ = s.recording.camera.enabled;
    }
    selected_mic_id_ = s.recording.selected_mic_id;
    selected_camera_id_ = s.recording.camera.selected_device_id;
    if (s.recording.ios_device) {
      ios_device_id_ = s.recording.ios_device->id;
      ios_device_name_ = s.recording.ios_device->name;
    }
  }
  if (auto* provider = context.theme.provider()) menu_ = menu::new_state(this, *provider);

  ui::track_keyboard_focus();
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  render_now();
}

RecordingControl::~RecordingControl() {
  // A quit never waits on a panel that is gone.
  for (auto& waiter : std::exchange(quit_waiters_, {})) waiter();
}

// The panel may be redrawn, closed or refocused from outside only before its
// recording starts.
bool RecordingControl::refresh_suppressed() const { return recording(); }

void RecordingControl::refresh() { render(); }

// ---- helpers

std::shared_ptr<daemon::DaemonClient> RecordingControl::client() const { return state::handles(context_).daemon; }

void RecordingControl::notify(const std::string& title, const std::string& body) const {
  notification::notify(title, body);
}

void RecordingControl::stop_countdown() { stage_.end_countdown(); }

std::uint32_t RecordingControl::countdown_seconds_shown() const {
  const auto* countdown = stage_.countdown();
  return countdown ? countdown->seconds_shown : 0;
}

bool RecordingControl::pause_pending() const {
  const auto* session = stage_.session();
  return session && session->pause_pending;
}

bool RecordingControl::camera_at_start() const {
  const auto* session = stage_.session();
  return session && session->camera_at_start;
}

std::optional<std::filesystem::path> RecordingControl::bundle_path() const {
  const auto* session = stage_.session();
  return session ? std::optional(session->bundle_path) : std::nullopt;
}

std::optional<DeviceKind> RecordingControl::pending_menu_kind() const {
  return pending_menu_ ? std::optional(pending_menu_->kind) : std::nullopt;
}

const std::vector<daemon::MediaDevice>& RecordingControl::device_list(DeviceKind kind) const {
  switch (kind) {
    case DeviceKind::microphone: return microphones_;
    case DeviceKind::camera: return cameras_;
    case DeviceKind::ios_device: return ios_devices_;
  }
  return ios_devices_;
}

const std::optional<std::string>& RecordingControl::default_device_id(DeviceKind kind) const {
  return kind == DeviceKind::microphone ? default_mic_id_ : kind == DeviceKind::camera ? default_camera_id_ : no_default_;
}

// ---- geometry

std::vector<DisplayArea> RecordingControl::displays() const {
  std::vector<DisplayArea> areas;
  for (const auto& display : native::displays()) {
    const QRectF bounds = native::display_bounds(display);
    const QRectF visible = native::visible_frame(display);
    areas.push_back({display.id, bounds.x(), bounds.y(), bounds.width(), bounds.height(), std::round(visible.x()),
                     std::round(visible.y()), std::round(visible.width())});
  }
  return areas;
}

float RecordingControl::content_width() const {
  if (measured_bar_width_) return *measured_bar_width_;
  return estimated_content_width(recording(), camera_at_start(), target_.label.has_value());
}

bool RecordingControl::grown() const {
  return countdown_running() || pending_menu_.has_value() || (menu_ && menu_->is_visible()) || focus_shown();
}

bool RecordingControl::focus_shown() const {
  const QWidget* focused = QApplication::focusWidget();
  return isActiveWindow() && ui::keyboard_focus_shown() && focused && (focused == this || isAncestorOf(focused));
}

void RecordingControl::sync_panel_frame(bool menu_requested) {
  const GeometryFlags flags{menu_requested, countdown_running(), focus_shown()};
  const PanelRect wanted = panel_geometry(target_.rect, displays(), content_width(), flags);
  const QRect current = geometry();
  if (!pending_frame_ && QRectF(current) == QRectF(wanted.x, wanted.y, wanted.width, wanted.height)) return;
  pending_frame_ = wanted;
  if (frame_task_scheduled_) return;
  frame_task_scheduled_ = true;
  QPointer<RecordingControl> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->apply_pending_frame();
      },
      Qt::QueuedConnection);
}

void RecordingControl::apply_pending_frame() {
  frame_task_scheduled_ = false;
  const auto rect = std::exchange(pending_frame_, std::nullopt);
  if (!rect) return;
  setGeometry(int(rect->x), int(rect->y), int(rect->width), int(rect->height));
  setFixedSize(int(rect->width), int(rect->height));
  refresh_target_tip();
}

void RecordingControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A grown window lets the pending device menu open.
  if (pending_menu_ && height() >= kMenuHeight) open_pending_menu();
}

void RecordingControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only what activation changes on the bar: a click that activates the
  // window would otherwise press a button that is gone by its release.
  if (event->type() == QEvent::ActivationChange && focus_shown() != focus_rendered_) render();
}

// ---- pointer and keys

void RecordingControl::enterEvent(QEnterEvent* event) {
  pointer_inside_ = true;
  tooltip::WindowTooltips::of(this).set_suppressed(false);
  QWidget::enterEvent(event);
}

void RecordingControl::leaveEvent(QEvent* event) {
  // A bar drawn again after the pointer left must not bring a tip back.
  pointer_inside_ = false;
  auto& tooltips = tooltip::WindowTooltips::of(this);
  tooltips.set_suppressed(true);
  tooltips.update_native_tooltip();
  QWidget::leaveEvent(event);
}

void RecordingControl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    escape_pressed();
    return;
  }
  // Tab turned the focus on: the window makes room for it.
  if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    render();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool RecordingControl::focusNextPrevChild(bool next) {
  // Tab moves the focus before the panel sees the key.
  render();
  return QWidget::focusNextPrevChild(next);
}

void RecordingControl::mousePressEvent(QMouseEvent* event) {
  // A press turns the focus off again.
  render();
  QWidget::mousePressEvent(event);
}

void RecordingControl::escape_pressed() {
  if (close_menus_on_escape()) return;
  if (!recording()) cancel();
}

bool RecordingControl::close_menus_on_escape() {
  if (pending_menu_) {
    pending_menu_.reset();
    sync_panel_frame(false);
    render();
    return true;
  }
  if (menu_ && menu_->is_visible()) {
    menu_->dismiss();
    shown_menu_anchor_.reset();
    sync_panel_frame(false);
    render();
    return true;
  }
  return false;
}

// ---- re-targeting

bool RecordingControl::retarget(const PanelTarget& target) {
  if (recording()) return false;
  if (target.all_in_one != target_.all_in_one) {
    hide_camera_preview();
    context_.recording_switch.camera_preview_job.reset();
    begin_stop();
    return false;
  }
  const bool moved = target.rect != target_.rect || target.display_id != target_.display_id;
  if (target.label.has_value() != target_.label.has_value()) measured_bar_width_.reset();
  if (moved || target.kind != target_.kind || target.window_id != target_.window_id) {
    cancel_pending_start();
    pending_menu_.reset();
    if (menu_) menu_->dismiss();
    shown_menu_anchor_.reset();
    ++device_list_generation_;
    tooltip::WindowTooltips::of(this).update_native_tooltip();
    pointer_inside_ = false;
    ++start_generation_;
    stop_countdown();
  }
  target_.kind = target.kind;
  target_.rect = target.rect;
  target_.display_id = target.display_id;
  target_.window_id = target.window_id;
  target_.label = target.label;
  if (moved) move_camera_preview();
  sync_panel_frame(pending_menu_.has_value() || (menu_ && menu_->is_visible()));
  render();
  return true;
}

// ---- closing

void RecordingControl::close_panel_window() {
  hide();
  close();
}

void RecordingControl::end_session() {
  capture_end_overlay_session(context_);
  if (!intents::begin_recording_switch(std::nullopt, context_)) sync_shell(context_);
}

void RecordingControl::restore_if_idle() {
  if (!context_.overlay_session.active) intents::recording_switch_done(context_);
}

}  // namespace marvokel::recording
