#include "app/system/single_instance/SingleInstance.h"

#include <unistd.h>

#include "app/system/single_instance/CommandSending.h"
#include "common/log/Log.h"

namespace marvokel::single_instance {

std::filesystem::path lock_path_in(const std::filesystem::path& config_dir) { return config_dir / kLockFileName; }

std::filesystem::path socket_path_in(const std::filesystem::path& config_dir) {
  return config_dir / kSocketFileName;
}

SingleInstanceGuard::SingleInstanceGuard(InstanceLock lock, std::filesystem::path socket_path,
                                         std::optional<IpcServer> server)
    : lock_(std::move(lock)), socket_path_(std::move(socket_path)), server_(std::move(server)) {}

SingleInstanceGuard::~SingleInstanceGuard() { release(); }

void SingleInstanceGuard::release() {
  if (lock_.fd() < 0) return;  // released already, or moved from
  if (server_) {
    server_.reset();
    ::unlink(socket_path_.c_str());
  }
  lock_.release();
}

InstanceClaim claim_instance(std::span<const std::string> args, const std::filesystem::path& config_dir) {
  auto lock = acquire_lock(lock_path_in(config_dir));
  if (!lock) {
    if (lock.error().reason == LockRefusal::held) {
      send_command_to(socket_path_in(config_dir), build_command(args));
      log::write(log::Level::info, kSecondInstanceMessage);
      return {std::nullopt, 0};
    }
    log::error("single-instance", "cannot take the instance lock: {}", lock.error().message);
    return {std::nullopt, 1};
  }

  auto [sender, receiver] = make_command_queue();
  std::optional<IpcServer> server;
  const auto socket_path = socket_path_in(config_dir);
  if (auto listener = open_socket(socket_path)) {
    if (auto started = IpcServer::start(std::move(*listener), sender)) server.emplace(std::move(*started));
  }
  PrimaryInstance primary{SingleInstanceGuard(std::move(*lock), socket_path, std::move(server)), std::move(sender),
                          std::move(receiver)};
  return {std::move(primary), 0};
}

}  // namespace marvokel::single_instance
