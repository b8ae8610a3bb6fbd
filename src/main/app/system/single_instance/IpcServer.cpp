#include "app/system/single_instance/IpcServer.h"

#include <poll.h>

#include <system_error>
#include <thread>

#include "common/os/UnixSocket.h"
#include "common/text/Utf8.h"
#include "common/thread/ThreadName.h"

namespace marvokel::single_instance {

std::expected<os::UniqueFd, std::string> open_socket(const std::filesystem::path& socket_path) {
  return os::listen_private_unix_socket(socket_path);
}

void serve_ipc(os::UniqueFd listener, CommandSender sender, const os::StopSignal& stop) {
  for (;;) {
    auto connection = os::accept_connection(listener.get(), stop);
    if (!connection) {
      if (connection.error() == std::errc::operation_canceled) return;
      pollfd wait_for_stop{stop.fd(), POLLIN, 0};
      ::poll(&wait_for_stop, 1, static_cast<int>(kAcceptRetryDelay.count()));
      continue;
    }
    auto text = os::read_up_to(connection->get(), kMaxCommandBytes, stop);
    connection->reset();
    if (!text) {
      if (text.error() == std::errc::operation_canceled) return;
      continue;
    }
    if (!text::is_valid_utf8(*text)) continue;
    auto command = decode_command(*text);
    if (!command) continue;
    if (!sender.push(std::move(*command))) return;
  }
}

struct IpcServer::Running {
  os::StopSignal stop;
  std::thread thread;

  ~Running() {
    stop.request_stop();
    if (thread.joinable()) thread.join();
  }
};

IpcServer::IpcServer(std::unique_ptr<Running> running) : running_(std::move(running)) {}
IpcServer::IpcServer(IpcServer&&) noexcept = default;
IpcServer& IpcServer::operator=(IpcServer&&) noexcept = default;
IpcServer::~IpcServer() = default;

std::expected<IpcServer, std::string> IpcServer::start(os::UniqueFd listener, CommandSender sender) {
  try {
    auto running = std::make_unique<Running>();
    const os::StopSignal& stop = running->stop;
    running->thread = std::thread([listener = std::move(listener), sender = std::move(sender), &stop]() mutable {
      // The kernel keeps 15 characters of a thread name.
      thread::set_current_name("single-instance");
      serve_ipc(std::move(listener), std::move(sender), stop);
    });
    return IpcServer(std::move(running));
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace marvokel::single_instance
