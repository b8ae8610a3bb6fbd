#include "daemon/platform/Compositor.h"

#include "platform/ToolkitWindows.h"

namespace marvokel::daemon::backends {

bool compositorRunning() { return marvokel::platform::compositorRunning(); }

}  // namespace marvokel::daemon::backends
