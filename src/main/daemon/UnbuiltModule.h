#pragma once

#include <string>

#include "daemon/Module.h"

namespace marvokel::daemon {

// Holds a contract module's place until the module itself is built: it knows
// the module's methods and answers each with NOT_IMPLEMENTED, never with a
// pretend success.
template <protocol::DaemonContract::ModuleContract Contract>
class UnbuiltModule final : public ContractModule<Contract> {
 public:
  explicit UnbuiltModule(LineWriter& out) : ContractModule<Contract>(out) {}

 private:
  void handleMethod(typename Contract::Method method, const std::optional<protocol::Params>&,
                    const std::string& requestId) override {
    std::string message(Contract::module);
    message += ' ';
    message += protocol::DaemonContract::rawValue<Contract>(method);
    message += " is not available in this build";
    this->respondError(requestId, "NOT_IMPLEMENTED", std::move(message));
  }
};

}  // namespace marvokel::daemon
