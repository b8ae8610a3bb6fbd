#pragma once

#include <chrono>
#include <functional>

class QObject;
class QWidget;

namespace marvokel::native {

// The longest hide_until_off_screen waits for the screen to be drawn again.
inline constexpr std::chrono::milliseconds kOffScreenLimit{500};

// Hides the window, then calls `then` on the UI thread, while `context`
// lives, once the screen no longer shows it: everything it covered has been
// drawn again, by the X server, or later by a compositing manager. A capture
// started from the window therefore never sees it. Waits (off the UI thread)
// at most kOffScreenLimit; a window not shown calls `then` on the next turn.
// UI thread.
void hide_until_off_screen(QWidget* window, QObject* context, std::function<void()> then);

}  // namespace marvokel::native
