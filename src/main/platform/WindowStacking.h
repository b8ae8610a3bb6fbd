#pragma once

#include <cstdint>
#include <initializer_list>

struct xcb_connection_t;

namespace marvokel::platform {

enum class WindowState { sticky, above, below, skipTaskbar, skipPager };

// For a window that exists but was never shown: the states the window manager
// is to give it when it maps it (_NET_WM_STATE). States already asked for are
// kept. Any thread.
void presetWindowStates(std::uint32_t window, std::initializer_list<WindowState> states);

// Restacks a shown window directly above the desktop window
// (_NET_WM_WINDOW_TYPE_DESKTOP); without one, leaves it where it is (a window
// kept below others is then the lowest already).
void stackAboveDesktop(std::uint32_t window);

// Restacks a window that the window manager leaves alone (override-redirect)
// directly below the lowest shown window marked for capture exclusion (of
// any process), so those stay above it; without one, raises it to the top.
void stackBelowCaptureExcluded(std::uint32_t window);

// Stacking levels of our own windows, in both programs: a window of a higher
// level stays above one of a lower level. The window manager knows nothing of
// them (openbox keeps every window it manages below override-redirect ones),
// so the programs restack their windows themselves whenever one is shown.
// Cards that float above every application window without taking the focus
// (the capture preview); a capture overlay still covers them.
inline constexpr std::uint32_t kAboveApplicationsLevel = 100;
inline constexpr std::uint32_t kCaptureOverlayLevel = 101;
// Panels the user works with while a capture overlay covers the screen
// (the recording controls): their buttons must take the clicks.
inline constexpr std::uint32_t kOverOverlayPanelLevel = 102;

// Gives a window (existing, shown or not) its level. Any thread.
void setWindowLevel(std::uint32_t window, std::uint32_t level);

// For a shown window with a level: an override-redirect window goes to the
// top of its level (below the lowest shown window of a higher level); then
// shown override-redirect windows of lower levels that lie above it go
// directly below it, and those of higher levels below it go directly above
// it, each group keeping its order. A managed window stays where its window
// manager put it. Works on windows of any process. Any thread.
void restackByLevel(std::uint32_t window);

// Unmaps a window and waits until the X server has done it, so a grab that
// follows cannot see it any more.
void unmapNow(std::uint32_t window);

// Gives a window of the default visual a solid background of `rgb`
// (0xRRGGBB) that the X server paints itself, at once when the window maps
// and whenever it is exposed, before any client drawing. Any thread.
void setSolidBackground(std::uint32_t window, std::uint32_t rgb);

// Waits until the X server has handled every request sent so far on another
// connection (a toolkit's own, e.g. Qt's), so our connection can act on the
// windows it made.
void roundTrip(xcb_connection_t* connection);

}  // namespace marvokel::platform
