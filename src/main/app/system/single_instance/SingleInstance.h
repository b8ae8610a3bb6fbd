#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/system/single_instance/CommandQueue.h"
#include "app/system/single_instance/InstanceLock.h"
#include "app/system/single_instance/IpcServer.h"

// One marvokel-app per user: the first process holds the lock file and
// listens on a private socket beside it; a later launch sends its command
// line there as one InstanceCommand and exits.
namespace marvokel::single_instance {

inline constexpr std::string_view kLockFileName = "marvokel-app.lock";
inline constexpr std::string_view kSocketFileName = "marvokel-app.sock";
inline constexpr std::string_view kSecondInstanceMessage =
    "[single-instance] another Marvokel App instance is running \u2014 exiting";

std::filesystem::path lock_path_in(const std::filesystem::path& config_dir);
std::filesystem::path socket_path_in(const std::filesystem::path& config_dir);

// Held by the running instance for its life. Dropping it (or release) stops
// the server thread, removes the socket file, then the lock file, and closes
// the lock file. A process that ends without that leaves both files behind;
// the next start takes them over.
class SingleInstanceGuard {
 public:
  SingleInstanceGuard(InstanceLock lock, std::filesystem::path socket_path, std::optional<IpcServer> server);
  SingleInstanceGuard(SingleInstanceGuard&&) noexcept = default;
  SingleInstanceGuard& operator=(SingleInstanceGuard&&) noexcept = default;
  ~SingleInstanceGuard();

  // False when the socket or its thread could not be set up: the instance
  // runs on, but later launches cannot reach it.
  bool serving() const { return server_.has_value(); }

  void release();

 private:
  InstanceLock lock_;
  std::filesystem::path socket_path_;
  std::optional<IpcServer> server_;
};

// What the running instance keeps from the program entry.
struct PrimaryInstance {
  SingleInstanceGuard guard;
  // For the open-files handler, which feeds the same queue as the server.
  CommandSender sender;
  // The consumer end: hand it to start_command_task once the launch begins;
  // commands that arrive earlier wait in the queue.
  CommandReceiver commands;
};

struct InstanceClaim {
  std::optional<PrimaryInstance> primary;  // none: end the process with exit_status
  int exit_status = 0;
};

// The program entry's single-instance step, on the main thread before any
// other thread or window exists. Either this process now is the running
// instance (lock held, socket and "single-instance-ipc" thread up when
// possible, silently without them otherwise), or:
// - another instance holds the lock: the command built from `args` is sent to
//   it, kSecondInstanceMessage is printed on standard error, exit status 0;
// - the lock could not be tried (the config folder cannot be created, no
//   permission, ...): "[single-instance] cannot take the instance lock: ..."
//   is printed, nothing is sent, exit status 1.
// `args` starts with the program path.
InstanceClaim claim_instance(std::span<const std::string> args, const std::filesystem::path& config_dir);

}  // namespace marvokel::single_instance
