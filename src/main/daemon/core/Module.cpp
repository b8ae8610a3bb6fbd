#include "daemon/core/Module.h"

#include "daemon/core/Output.h"

namespace marvokel::daemon {

void Module::respond(const std::string& id, std::optional<protocol::AnyCodable> result) const {
  sendResponse(protocol::successResponse(id, std::move(result)), out_);
}

void Module::respondError(const std::string& id, std::string code, std::string message) const {
  sendResponse(protocol::errorResponse(id, std::move(code), std::move(message)), out_);
}

void Module::emit(std::string_view event, std::optional<protocol::AnyCodable> data) const {
  std::string full = name_;
  full += ':';
  full += event;
  sendEvent(protocol::Event{std::move(full), std::move(data)}, out_);
}

}  // namespace marvokel::daemon
