#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/system/single_instance/CommandQueue.h"
#include "common/os/StopSignal.h"
#include "common/os/UniqueFd.h"

namespace marvokel::single_instance {

// One connection carries one command; more is not read.
inline constexpr std::size_t kMaxCommandBytes = 16384;

// After a failed accept (out of descriptors, say) the next try waits this long,
// so a failure that persists does not spin the thread.
inline constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// The private socket "marvokel-app.sock" (0600) listening at `socket_path`;
// any file there goes first. Call it from the program entry before other
// threads run: it sets the umask for a moment. The error is for diagnostics only.
std::expected<os::UniqueFd, std::string> open_socket(const std::filesystem::path& socket_path);

// The body of the thread "single-instance-ipc": accepts connections one at a
// time, reads each to its end (at most kMaxCommandBytes), and queues a valid
// command; anything else is dropped without a word. Returns, closing the
// socket, when the queue's receiver is gone or `stop` is requested.
void serve_ipc(os::UniqueFd listener, CommandSender sender, const os::StopSignal& stop);

// Runs serve_ipc on its own thread; dropping it stops and joins that thread.
class IpcServer {
 public:
  // The error says why no thread could be started.
  static std::expected<IpcServer, std::string> start(os::UniqueFd listener, CommandSender sender);

  IpcServer(IpcServer&&) noexcept;
  IpcServer& operator=(IpcServer&&) noexcept;
  ~IpcServer();

 private:
  struct Running;
  explicit IpcServer(std::unique_ptr<Running> running);
  std::unique_ptr<Running> running_;
};

}  // namespace marvokel::single_instance
