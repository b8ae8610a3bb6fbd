#pragma once

#include <optional>

#include <QImage>
#include <QRect>

// What a translucent full-screen overlay shows through. With a compositing
// manager the desktop itself does; without one a window's transparent pixels
// are black, so the overlay paints a picture of the screen under it.
namespace marvokel::native {

// A compositing manager owns _NET_WM_CM_S<n> for the default screen.
bool compositing_manager_running();

// The screen as shown now inside `area` (root coordinates), every window
// included; none without a display or when the grab fails. Take it before
// the overlay maps, or the overlay is in it. In RGB32, which paints as a
// plain copy. Any thread.
std::optional<QImage> grab_backdrop(const QRect& area);

// Without a compositing manager: readies backdrop grabs ahead of the first
// (platform::startGrabWarmUp), so that the first overlay after launch does
// not wait for a cold one. Once per process; any thread.
void prepare_backdrop_grabs();

// Lets go of what the grabs keep for the next one (a full screen's pixels
// and shared memory), for the app sitting idle. Any thread.
void release_kept_grabs();

// Pushes the toolkit's window requests (windows just hidden, shown or
// moved) to the server, so a grab from another connection sees them done.
// UI thread.
void push_window_requests();

}  // namespace marvokel::native
