#pragma once

namespace marvokel::daemon::native {

// Waits until the X server has handled everything Qt sent for its windows so
// far, so our own connection can act on windows Qt just made. Main thread;
// does nothing off X11.
void syncToolkitWindows();

}  // namespace marvokel::daemon::native
