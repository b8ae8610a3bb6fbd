#include "daemon/panels/DisplayCoordinates.h"

#include "platform/Displays.h"

namespace marvokel::daemon::DisplayCoordinates {

double primaryHeight() {
  const auto displays = platform::listDisplays();
  return displays.empty() ? 0.0 : displays.front().frame.height;
}

}  // namespace marvokel::daemon::DisplayCoordinates
