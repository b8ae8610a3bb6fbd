#pragma once

#include <cstdint>
#include <optional>

class QWidget;

namespace marvokel::native {

// The X window id behind a widget's window, the number the daemon knows that
// window by; none while the window has no native window yet (it is not
// created here) or when the id is 0 or does not fit 32 bits. UI thread.
std::optional<std::uint32_t> window_number_of(const QWidget* widget);

}  // namespace marvokel::native
