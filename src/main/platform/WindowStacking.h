#pragma once

#include <cstdint>
#include <initializer_list>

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

}  // namespace marvokel::platform
