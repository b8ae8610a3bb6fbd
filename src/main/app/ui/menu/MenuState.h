#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include "app/ui/menu/MenuItems.h"
#include "app/ui/menu/MenuView.h"

class QGraphicsOpacityEffect;
class QTimer;

namespace marvokel::menu {

using Clock = std::function<std::chrono::steady_clock::time_point()>;
Clock steady_clock();

// Below the anchor for 0 and 1, above it for 2 and 3; the even ones align
// the menu's left edge with the anchor's, the odd ones the right edges.
enum class Placement : std::uint8_t { below_start = 0, below_end = 1, above_start = 2, above_end = 3 };

// What a trigger hands over: its bounds in window coordinates, optional
// lengths, its element id, the placement, the look and the items.
struct MenuRequest {
  QRect anchor{};
  std::optional<int> min_width{}, max_width{}, max_height{};
  std::optional<QString> owner_id{};
  Placement placement = Placement::below_start;
  bool compact = false;
  Tone tone = Tone::neutral;
  bool no_animation = false;
  std::vector<MenuItem> items{};
};

inline constexpr std::chrono::milliseconds kEnterDuration{150};
inline constexpr std::chrono::milliseconds kExitDuration{100};
// How far the menu slides while it fades.
inline constexpr float kSlideDistance = 4;

// One step of the enter or exit animation.
struct MenuFrame {
  float opacity = 1;
  float offset_y = 0;
  friend bool operator==(const MenuFrame&, const MenuFrame&) = default;
};
// `progress` is the eased fraction of the animation, in [0, 1].
MenuFrame enter_frame(float progress, Placement placement);
MenuFrame exit_frame(float progress, Placement placement);

// The one menu state of a window: at most one menu, drawn as a child of the
// window above its content. No menu -> open (open) -> closing (dismiss; the
// exit animation runs) -> no menu (expire, kExitDuration after closing
// began). Every query first expires with the clock's time. UI thread only;
// a child of its window.
class MenuState : public QObject {
  Q_OBJECT

 public:
  MenuState(QWidget* window, const theme::ThemeProvider& provider, Clock clock = steady_clock());
  ~MenuState() override;

  // A trigger's click: a click that just closed this trigger's menu from
  // outside does nothing; an open menu of the same owner (or any open menu,
  // for a trigger without id) is dismissed; otherwise the menu opens.
  void toggle_for_trigger(MenuRequest request);
  // Replaces any menu with the request's; a request without items opens
  // nothing.
  void open(MenuRequest request);
  // Starts closing an open menu (once: a closing menu keeps its time).
  void dismiss();
  // dismiss, remembering the owner, for a click outside the menu.
  void dismiss_remembering_owner();
  // Drops a menu whose exit has run its course.
  void expire();

  bool is_visible();
  bool is_open();
  bool is_open_for(const QString& owner_id);

  // Escape for windows with menus: true when a menu was visible and is now
  // closing; the window acts on Escape itself only on false.
  bool dismiss_on_escape();
  // Gives focus back to what had it when the menu opened.
  void restore_focus_after_close();

  // Draws the present menu (position, fade, slide) or clears the pending
  // owner when none is present; the state's own frame timer calls it.
  void render_current();
  // The same, but only the menu of `owner_id` shows.
  void render_for_anchor(const QString& owner_id);

  // The animation step now; none without a menu.
  std::optional<MenuFrame> current_frame();

  MenuView* view() const;
  std::optional<QString> pending_owner() const { return pending_owner_; }
  std::uint64_t changes() const { return changes_; }
  bool close_listener() const { return close_listener_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct OpenMenu {
    QPointer<MenuView> view;
    QGraphicsOpacityEffect* fade = nullptr;
    std::optional<QString> owner_id;
    Placement placement = Placement::below_start;
    QRect anchor;
    bool no_animation = false;
    std::chrono::steady_clock::time_point opened_at;
    std::optional<std::chrono::steady_clock::time_point> closing_began;
    QPointer<QWidget> focus_before;
  };

  void drop_menu();
  void draw(bool shown);
  void redraw();

  QPointer<QWidget> window_;
  const theme::ThemeProvider& provider_;
  Clock clock_;
  std::optional<OpenMenu> menu_;
  std::optional<QString> pending_owner_;
  std::uint64_t changes_ = 0;
  bool close_listener_ = false;
  QTimer* frames_;
};

// A menu state for `window`, owned by it.
MenuState* new_state(QWidget* window, const theme::ThemeProvider& provider, Clock clock = steady_clock());

}  // namespace marvokel::menu
