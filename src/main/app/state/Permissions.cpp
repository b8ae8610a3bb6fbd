#include "app/state/Permissions.h"

#include "app/system/native/X11Permissions.h"

namespace marvokel::state {

DesktopPermissions::DesktopPermissions()
    : DesktopPermissions(native::xinput2_present, native::root_pixel_readable) {}

}  // namespace marvokel::state
