#pragma once

#include <expected>
#include <memory>
#include <string>

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace marvokel::keepalive {

// Far outside every screen, one point square: the app keeps one window of
// its own while none of its visible windows is open.
inline constexpr QPoint kAnchorOrigin{-32000, -32000};
inline constexpr QSize kAnchorSize{1, 1};

// Opens the anchor window: frameless, without a taskbar entry, never taking
// focus. Fails when the window system gives it no native window.
std::expected<std::unique_ptr<QWidget>, std::string> open_anchor_window();

}  // namespace marvokel::keepalive
