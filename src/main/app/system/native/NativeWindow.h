#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class QObject;
class QWidget;

// What the app sets on its top-level windows beyond the toolkit's own
// options. Each operation does nothing for a null window. Main thread only.
namespace marvokel::native {

// Frameless and without a drop shadow: floating panels such as the tray menu.
void set_window_style(QWidget* window);

// Switches the window's open and close animation off. X11 window managers
// animate no single window on request, so nothing is to be done.
void set_animation_behavior(QWidget* window);

// Shows, raises and activates the window, or hides it.
void set_window_visible(QWidget* window, bool visible);
void hide_window(QWidget* window);

// The longest hide_until_off_screen waits for the screen to be drawn again:
// room for a compositor's fade-out (picom's sample settings take a third of a
// second), for a quiet after it, and for a busy machine.
inline constexpr std::chrono::milliseconds kOffScreenLimit{1000};
// How long nothing is drawn where the window was before a compositor counts
// as done with it: several frames at any usual refresh rate or fade step.
inline constexpr std::chrono::milliseconds kOffScreenQuiet{100};

// Hides the window, then calls `then` on the UI thread, while `context`
// lives, once the screen no longer shows it: everything it covered has been
// drawn again, by the X server, or later by a compositing manager, which may
// fade it out first. A capture started from the window therefore never sees
// it. Waits (off the UI thread) at most kOffScreenLimit; a window not shown
// calls `then` on the next turn.
void hide_until_off_screen(QWidget* window, QObject* context, std::function<void()> then);

// Whether a top-level widget is the tray icon's own window: with a tray that
// embeds its icons (XEmbed), Qt draws the icon in a top-level widget of its
// own that lives in the tray's panel, not a window of the app. Null: false.
bool is_tray_icon_window(const QWidget* window);

// Keeps a view's contents pinned to its top or bottom edge while it
// resizes. Qt widgets repaint on resize, so nothing is to be done.
void set_layer_gravity(QWidget* view, bool flipped);

// Stacking levels among the app's and the daemon's own windows: a window
// stays above every window of a lower level.
enum class WindowLevel : std::uint8_t {
  CaptureOverlay = 0,     // the area overlay: above normal and floating windows
  OverOverlay = 1,        // panels used while an overlay covers the screen
  AboveApplications = 2,  // cards above every application window, below an overlay
};
// Marks the window with its level; each time it is shown it is restacked by it.
void keep_at_level(QWidget* window, WindowLevel level);
// For a window not created yet that shows without taking the focus and must
// stay in sight above every application window, a focused full-screen one
// too: X window managers keep that one above their "always on top" windows,
// so the window manager leaves this one alone and it keeps the
// AboveApplications level. It gets the focus only when it asks for it.
void float_above_applications(QWidget* window);
// Restacks a shown window by its level now (after it was raised).
void restack_at_level(QWidget* window);

// A translucent window that must not show black where it paints nothing on
// a desktop without a compositing manager: it is cut to what it paints.
void shape_to_content(QWidget* window);

enum class WindowBackground : std::uint8_t { Opaque = 0, Transparent = 1, Blurred = 2 };

// X11 offers no background blur, so transparency always counts as reduced.
bool reduce_transparency();
// The background asked-for windows get: blurred, opaque when transparency
// is reduced.
WindowBackground window_background();

}  // namespace marvokel::native
