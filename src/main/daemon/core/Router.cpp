#include "daemon/core/Router.h"

#include "common/protocol/ErrorCodes.h"
#include "daemon/core/Output.h"

namespace marvokel::daemon {

using json::Json;
using protocol::errorResponse;
using protocol::successResponse;

Router::Router(LineWriter& out, std::function<void()> quit) : out_(out), quit_(std::move(quit)) {}

void Router::registerModule(std::unique_ptr<Module> module) {
  const std::string name = module->name();
  modules_.insert_or_assign(name, std::move(module));
}

bool Router::matchesModules(const std::set<std::string>& names) const {
  if (names.size() != modules_.size()) return false;
  for (const auto& [name, module] : modules_)
    if (!names.contains(name)) return false;
  return true;
}

std::vector<std::string> Router::moduleNames() const {
  std::vector<std::string> names;
  names.reserve(modules_.size());
  for (const auto& [name, module] : modules_) names.push_back(name);  // std::map keeps them ascending
  return names;
}

void Router::route(const protocol::Request& request) {
  if (request.module == "system") {
    handleSystem(request);
    return;
  }
  if (auto it = modules_.find(request.module); it != modules_.end()) {
    it->second->handle(request.method, request.params, request.id);
    return;
  }
  sendResponse(
      errorResponse(request.id, protocol::error_code::kModuleNotFound, "Module '" + request.module + "' not found"),
      out_);
}

void Router::finishModules(std::function<void()> done) {
  struct Count {
    std::size_t left;
    std::function<void()> done;
  };
  auto count = std::make_shared<Count>(Count{modules_.size() + 1, std::move(done)});
  const auto oneDone = [count] {
    if (--count->left == 0) count->done();
  };
  for (auto& [name, module] : modules_) module->finishForExit(oneDone);
  oneDone();
}

void Router::releaseIdleMemory() {
  for (auto& [name, module] : modules_) module->releaseIdleMemory();
}

void Router::handleSystem(const protocol::Request& request) {
  const std::string& method = request.method;
  if (method == "ping") {
    sendResponse(successResponse(request.id, Json{{"pong", true}}), out_);
  } else if (method == "list-modules") {
    sendResponse(successResponse(request.id, Json{{"modules", moduleNames()}}), out_);
  } else if (method == "quit") {
    sendResponse(successResponse(request.id, Json{{"status", "exiting"}}), out_);
    quit_();
  } else {
    sendResponse(
        errorResponse(request.id, protocol::error_code::kMethodNotFound, "System method '" + method + "' not found"),
        out_);
  }
}

}  // namespace marvokel::daemon
