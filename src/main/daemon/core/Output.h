#pragma once

#include "common/protocol/WireRecords.h"
#include "daemon/core/LineWriter.h"

namespace marvokel::daemon {

// Writes one response line. A response that cannot be encoded (a number that
// is not finite) writes nothing.
void sendResponse(const protocol::Response& response, LineWriter& out = standardOutput());

// Writes one event line; an event whose data cannot be encoded is dropped
// with a note on standard error.
void sendEvent(const protocol::Event& event, LineWriter& out = standardOutput());

}  // namespace marvokel::daemon
