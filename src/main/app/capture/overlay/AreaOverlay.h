#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "app/capture/overlay/ColorFrame.h"
#include "app/capture/overlay/OverlayTypes.h"
#include "app/capture/overlay/SelectionGeometry.h"
#include "app/daemon/DaemonRecords.h"

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::menu {
class MenuState;
}
namespace marvokel::recording {
struct PanelTarget;
}

namespace marvokel::capture {

class OverlayToolbar;

// What the pointer does over an overlay window, each mode with what only it
// holds.
struct SelectAreaMode {};
struct PickWindowMode {
  // A click made before the daemon listed the windows: it picks once the list comes.
  std::optional<QPointF> early_click;
};
struct PickDisplayMode {};
struct PickColourMode {
  color_frame::Frame frame;
  // Window picking goes on when the colour pick ends.
  bool over_window_pick = false;
};
using PointerMode = std::variant<SelectAreaMode, PickWindowMode, PickDisplayMode, PickColourMode>;

// An overlay window takes input while selecting; busy, it shows only the
// dimming around the selection while a capture or hand-over goes on; parked,
// it waits hidden at 1 x 1 for a later session.
enum class OverlayStage : std::uint8_t { Selecting, Busy, Parked };

// How an overlay window starts: the display it covers and its mode.
struct OverlaySetup {
  std::uint32_t display_id = 0;
  QRectF bounds;  // global logical coordinates
  double scale = 1;
  OverlayPurpose purpose = OverlayPurpose::Screenshot;
  OverlayPick pick = OverlayPick::Area;
  AllInOneMode mode = AllInOneMode::None;
  AllInOneTarget target = AllInOneTarget::Area;
  // Asks for the window list as the window shows (screenshot and record mode).
  bool list_windows_when_shown = false;
};

// One selection overlay window, covering one display: draws the dimmed
// screen, the selection and the toolbar, and turns the user's pointer and
// keys into a selection. A top-level, frameless, always-on-top window that
// the window manager leaves alone. UI thread only.
class AreaOverlay : public QWidget {
  Q_OBJECT

 public:
  AreaOverlay(state::AppContext& context, const OverlaySetup& setup);
  ~AreaOverlay() override;

  // Rebuilds the whole view state for a new session (a reused or new
  // window): the request counters move on, the display id stays.
  void rebuild(const OverlaySetup& setup);
  // Back to idle and hidden at 1 x 1, ready for reuse.
  void park();

  // Shows the window: front, made active when `activate`; takes the pointer.
  void show_overlay(bool activate);

  // View state read by painting and tests.
  std::uint32_t display_id() const { return display_id_; }
  const QRectF& display_bounds() const { return bounds_; }
  double scale() const { return scale_; }
  OverlayPurpose purpose() const { return purpose_; }
  AllInOneMode mode() const { return mode_; }
  AllInOneTarget target() const { return target_; }
  bool all_in_one_origin() const { return all_in_one_origin_; }
  bool is_all_in_one() const { return mode_ != AllInOneMode::None; }
  bool window_pick() const { return std::holds_alternative<PickWindowMode>(pointer_mode_); }
  bool display_pick() const { return std::holds_alternative<PickDisplayMode>(pointer_mode_); }
  bool colour_pick() const { return std::holds_alternative<PickColourMode>(pointer_mode_); }
  bool busy() const { return stage_ == OverlayStage::Busy; }
  // Marks the window busy (only dimming around the selection is drawn) or
  // selecting again; a parked window stays parked.
  void set_busy(bool busy);
  bool parked() const { return stage_ == OverlayStage::Parked; }
  bool pointer_inside() const { return pointer_inside_; }
  const std::optional<QPointF>& pointer() const { return pointer_; }
  const std::optional<QRectF>& selection() const { return selection_; }
  const geometry::Drag& drag() const { return drag_; }
  const std::vector<daemon::WindowInfo>& window_list() const { return windows_; }
  std::optional<std::size_t> hovered_window() const { return hovered_; }
  // The colour pick's frame; none outside a colour pick.
  const color_frame::Frame& colour_frame() const;
  std::uint64_t window_list_counter() const { return counters_[0]; }
  const std::optional<QImage>& backdrop() const { return backdrop_; }
  // The picture of the display to paint under the dimming, grabbed ahead;
  // without one, showing the window grabs it.
  void set_backdrop(QImage picture) { backdrop_ = std::move(picture); }
  OverlayToolbar* toolbar() const { return toolbar_; }

  // The part of this window the open recording panel covers, in this
  // window's coordinates; none when it covers nothing. The hint keeps clear of it.
  std::optional<QRectF> recording_panel_cover() const;
  // Watches the open recording panel from now on, so that the hint moves
  // when the panel comes, goes or changes size.
  void follow_recording_panel();

  // Pre-sets a selection (the command line's preview).
  void set_selection(const QRectF& selection);

  // The opener's window list, carrying the window-list counter of the time
  // it was asked for; answers whether this window took it.
  bool take_window_list(std::vector<daemon::WindowInfo> windows, std::uint64_t counter);

  // Leaves display picking for good: the window is taken off the screen.
  void retire_display_pick();

  // All-in-one choices.
  void choose_mode(AllInOneMode mode);
  void choose_target(AllInOneTarget target);
  void reset_pointer_mode();
  // Another window's choice, broadcast to this one.
  void follow_choice(AllInOneMode mode, AllInOneTarget target, AllInOneTarget screenshot_target,
                     AllInOneTarget record_target);
  AllInOneTarget remembered_target(AllInOneMode mode) const;

  // Colour picking.
  void start_colour_pick();
  void enter_colour_pick(std::vector<std::int64_t> excluded);
  void leave_colour_pick(bool broadcast);

  // "overlay::Cancel".
  void cancel();
  void open_target_menu();
  menu::MenuState* menu_state() const { return menu_; }

  // Builders: one window per display, reusing the display's prewarmed
  // window when there is one. Each answers whether the window is usable;
  // a usable window joins the overlay session.
  static bool open_area_window(state::AppContext& context, std::uint32_t display_id, const QRectF& bounds,
                               OverlayPurpose purpose, std::uint64_t generation, bool activate, bool stay_hidden);
  static bool open_display_picker_window(state::AppContext& context, std::uint32_t display_id, const QRectF& bounds,
                                         OverlayPurpose purpose, std::uint64_t generation, bool activate,
                                         bool stay_hidden);
  static bool open_all_in_one_window(state::AppContext& context, std::uint32_t display_id, const QRectF& bounds,
                                     AllInOneMode mode, AllInOneTarget target, std::uint64_t generation,
                                     bool activate, bool stay_hidden);
  // The window picker's overlay: window-pick mode, no window list yet.
  static AreaOverlay* open_window_picker_window(state::AppContext& context, std::uint32_t display_id,
                                                const QRectF& bounds, OverlayPurpose purpose,
                                                std::uint64_t generation, bool activate, bool stay_hidden);
  // A hidden 1 x 1 overlay for every display that has none yet.
  static void open_prewarmed_window(state::AppContext& context);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QSizeF display_size() const { return bounds_.size(); }
  QPointF mapped(QPointF point) const;
  void apply_cursor(Qt::CursorShape shape);
  void update_hover_window(QPointF point);
  // Window picking, alone or beneath a colour pick.
  bool picks_windows() const;
  // A click takes the whole display: display picking, or the all-in-one
  // overlay's full-screen target.
  bool picks_display() const;
  // Whether a press may act now: no capture under way, none handed to a timer.
  bool takes_clicks() const;
  void pick_window_at(QPointF point);
  void request_window_list();
  // The daemon's window list, in; a click that waited for it picks.
  void take_windows(std::vector<daemon::WindowInfo> windows);
  void confirm_area();
  void confirm_display();
  void confirm_window(std::size_t index);
  // A recording target chosen in the all-in-one overlay.
  void begin_recording_handover(const recording::PanelTarget& target);
  void pick_colour_at(QPointF point);
  // The frozen frame to cut from, while screenshot.freezeScreen is on.
  FrozenFrameGuard reserve_frozen_frame() const;
  void remember_choice();
  void broadcast_choice();
  void apply_choice();
  void sync_toolbar();
  void take_pointer_position();
  void give_focus_back();
  void take_backdrop();
  // Lets input through to the desktop (a running timer's countdown).
  void set_passive(bool passive);

  state::AppContext& context_;
  std::uint32_t display_id_ = 0;
  QRectF bounds_;
  double scale_ = 1;
  OverlayPurpose purpose_ = OverlayPurpose::Screenshot;
  AllInOneMode mode_ = AllInOneMode::None;
  AllInOneTarget target_ = AllInOneTarget::Area;
  AllInOneTarget screenshot_target_ = AllInOneTarget::Area;
  AllInOneTarget record_target_ = AllInOneTarget::Area;
  bool all_in_one_origin_ = false;
  PointerMode pointer_mode_;
  OverlayStage stage_ = OverlayStage::Selecting;
  bool pointer_inside_ = false;
  bool refocus_pending_ = false;
  bool passive_ = false;
  bool list_windows_when_shown_ = false;
  std::optional<int> remembered_key_;
  std::optional<QPointF> pointer_;
  std::optional<QRectF> selection_;
  geometry::Drag drag_;
  std::vector<daemon::WindowInfo> windows_;
  bool windows_listed_ = false;  // windows_ holds the daemon's answer
  std::optional<std::size_t> hovered_;
  std::uint64_t counters_[3] = {0, 0, 0};
  std::optional<QImage> backdrop_;
  QPointer<QWidget> focus_before_menu_;
  QPointer<QWidget> followed_panel_;
  OverlayToolbar* toolbar_ = nullptr;
  menu::MenuState* menu_ = nullptr;
};

}  // namespace marvokel::capture
