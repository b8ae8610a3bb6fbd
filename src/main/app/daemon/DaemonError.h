#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace marvokel::daemon {

// The error a daemon reply carries. Shown as its message alone.
struct DaemonRpcError {
  std::string code;
  std::string message;

  // Names both fields, for logs.
  std::string debug() const;
  friend bool operator==(const DaemonRpcError&, const DaemonRpcError&) = default;
};

inline constexpr std::string_view kDaemonExitedBeforeReadyText = "Daemon exited before ready";

// Every error the daemon client and its typed requests return. It can be
// asked whether it is a daemon's DaemonRpcError (callers read its code), or
// the start failure "Daemon exited before ready", whatever context was
// added around it.
class DaemonError {
 public:
  static DaemonError message(std::string text);
  static DaemonError rpc(DaemonRpcError error);
  static DaemonError exited_before_ready();

  // The display form.
  const std::string& text() const { return text_; }
  const DaemonRpcError* rpc_error() const { return rpc_ ? &*rpc_ : nullptr; }
  bool is_exited_before_ready() const { return exited_before_ready_; }

  // "<context>: <this error's text>", keeping what it can be asked for.
  DaemonError with_context(std::string_view context) const;

 private:
  DaemonError() = default;

  std::string text_;
  std::optional<DaemonRpcError> rpc_;
  bool exited_before_ready_ = false;
};

template <typename T>
using DaemonResult = std::expected<T, DaemonError>;

}  // namespace marvokel::daemon
