#include "daemon/core/Output.h"

#include "common/log/Log.h"

namespace marvokel::daemon {

void sendResponse(const protocol::Response& response, LineWriter& out) {
  // A response that cannot be encoded is not sent at all; the caller's own
  // time limit ends its wait.
  const auto line = protocol::encodeLine(response);
  if (line) out.writeLine(*line);
}

void sendEvent(const protocol::Event& event, LineWriter& out) {
  auto line = protocol::encodeLine(event);
  if (!line) {
    log::error("daemon", "event {} dropped: {}", event.event, line.error());
    return;
  }
  out.writeLine(*line);
}

}  // namespace marvokel::daemon
