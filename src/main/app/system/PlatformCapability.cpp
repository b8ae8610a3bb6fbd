#include "app/system/PlatformCapability.h"

namespace marvokel::platform {

// An X11 session offers every one of them: window and screen grabs, text and
// QR recognition, the daemon's recorder, desktop icon covers and frozen
// snapshots all run there.
bool supports(PlatformCapability) { return true; }

}  // namespace marvokel::platform
