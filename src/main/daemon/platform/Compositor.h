#pragma once

namespace marvokel::daemon::backends {

// Whether a compositing manager owns the default screen's _NET_WM_CM_S<n>
// selection, so that translucent windows blend with what lies below them.
bool compositorRunning();

}  // namespace marvokel::daemon::backends
