#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/protocol/AnyCodable.h"
#include "common/protocol/DaemonContract.h"
#include "common/protocol/ErrorCodes.h"
#include "daemon/core/LineWriter.h"

namespace marvokel::daemon {

// A daemon module: one wire name and the requests sent to it.
//
// Threads: `handle` is called on the main thread, once per request, in
// arrival order. The module answers every request exactly once with
// `respond` or `respondError`, before `handle` returns or later from any
// thread. `respond`, `respondError` and `emit` may be called from any thread.
class Module {
 public:
  Module(std::string_view name, LineWriter& out) : name_(name), out_(out) {}
  virtual ~Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& name() const { return name_; }

  virtual void handle(const std::string& method, const std::optional<protocol::Params>& params,
                      const std::string& requestId) = 0;

  // Before the process ends: finishes what the module is writing to disk,
  // then calls `done` (main thread, once). Most modules write nothing that
  // outlives a request and are done at once.
  virtual void finishForExit(std::function<void()> done) { done(); }

  // The daemon has had no request for a while: the module lets go of what
  // it keeps only to answer the next one sooner (main thread).
  virtual void releaseIdleMemory() {}

  void respond(const std::string& id, std::optional<protocol::AnyCodable> result = std::nullopt) const;
  void respondError(const std::string& id, std::string code, std::string message) const;
  // Writes the event "<name>:<event>".
  void emit(std::string_view event, std::optional<protocol::AnyCodable> data = std::nullopt) const;

 private:
  std::string name_;
  LineWriter& out_;
};

// A module whose name and methods come from its contract entry: a method
// string outside the contract is answered METHOD_NOT_FOUND before the module
// sees it.
template <protocol::DaemonContract::ModuleContract Contract>
class ContractModule : public Module {
 public:
  using Method = typename Contract::Method;

  void handle(const std::string& method, const std::optional<protocol::Params>& params,
              const std::string& requestId) final {
    const auto known = protocol::DaemonContract::methodFromRaw<Contract>(method);
    if (!known) {
      respondError(requestId, protocol::error_code::kMethodNotFound, "Unknown method: " + method);
      return;
    }
    handleMethod(*known, params, requestId);
  }

 protected:
  explicit ContractModule(LineWriter& out) : Module(Contract::module, out) {}

  virtual void handleMethod(Method method, const std::optional<protocol::Params>& params,
                            const std::string& requestId) = 0;
};

}  // namespace marvokel::daemon
