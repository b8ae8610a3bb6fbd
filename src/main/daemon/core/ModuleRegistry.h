#pragma once

#include "daemon/core/LineWriter.h"
#include "daemon/core/Router.h"

namespace marvokel::daemon {

// Creates the fifteen modules and registers each right after creating it,
// in the daemon's fixed order.
void registerModules(Router& router, LineWriter& out);

// Stops the process (message on standard error, abnormal end) unless the
// registered modules are exactly the contract's.
void enforceContract(const Router& router);

}  // namespace marvokel::daemon
