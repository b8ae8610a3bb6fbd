#pragma once

namespace marvokel::platform {

// Whether a compositing manager owns the default screen's _NET_WM_CM_S<n>
// selection, so translucent windows blend with what lies below them and the
// manager, not the X server, paints the screen. Any thread.
bool compositorRunning();

}  // namespace marvokel::platform
