#pragma once

#include <cstdint>

namespace marvokel::platform {

// Whether a compositing manager owns the default screen's _NET_WM_CM_S<n>
// selection, so translucent windows blend with what lies below them and the
// manager, not the X server, paints the screen. Any thread.
bool compositorRunning();

// The window that owns that selection, 0 when none does: a new one each time
// a compositing manager starts. Any thread.
std::uint32_t compositorOwner();

}  // namespace marvokel::platform
