#include "app/daemon/DaemonError.h"

#include <fmt/format.h>

namespace marvokel::daemon {

std::string DaemonRpcError::debug() const {
  return fmt::format("DaemonRpcError {{ code: \"{}\", message: \"{}\" }}", code, message);
}

DaemonError DaemonError::message(std::string text) {
  DaemonError e;
  e.text_ = std::move(text);
  return e;
}

DaemonError DaemonError::rpc(DaemonRpcError error) {
  DaemonError e;
  e.text_ = error.message;
  e.rpc_ = std::move(error);
  return e;
}

DaemonError DaemonError::exited_before_ready() {
  DaemonError e;
  e.text_ = std::string(kDaemonExitedBeforeReadyText);
  e.exited_before_ready_ = true;
  return e;
}

DaemonError DaemonError::with_context(std::string_view context) const {
  DaemonError e = *this;
  e.text_ = fmt::format("{}: {}", context, text_);
  return e;
}

}  // namespace marvokel::daemon
