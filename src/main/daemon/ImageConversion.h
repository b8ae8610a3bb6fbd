#pragma once

#include "platform/RgbaQImage.h"

namespace marvokel::daemon {

using platform::toQImage;

}  // namespace marvokel::daemon
