#include "daemon/core/Output.h"

#include <cstdio>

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
    std::fprintf(stderr, "[daemon] event %s dropped: %s\n", event.event.c_str(), line.error().c_str());
    return;
  }
  out.writeLine(*line);
}

}  // namespace marvokel::daemon
