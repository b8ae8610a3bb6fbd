#include "common/os/UnixSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/os/ErrorText.h"
#include "common/os/ScopedUmask.h"

namespace marvokel::os {
namespace {

std::expected<sockaddr_un, std::error_code> address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& name = path.native();
  if (name.empty() || name.size() >= sizeof address.sun_path || name.find('\0') != std::string::npos) {
    return std::unexpected(std::make_error_code(std::errc::filename_too_long));
  }
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  return address;
}

// Waits until `fd` is readable; false with operation_canceled once stopped.
std::expected<void, std::error_code> wait_readable(int fd, const StopSignal& stop) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_code());
    }
    if (fds[1].revents != 0) return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    if (fds[0].revents != 0) return {};
  }
}

}  // namespace

std::expected<UniqueFd, std::string> listen_private_unix_socket(const std::filesystem::path& path) {
  auto address = address_of(path);
  if (!address) return std::unexpected(address.error().message());
  ::unlink(path.c_str());
  // Born 0600: a socket's mode comes from the umask at bind.
  ScopedUmask private_mask(0177);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(errno_code().message());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0) {
    return std::unexpected(errno_code().message());
  }
  struct stat info {};
  const bool set = ::chmod(path.c_str(), 0600) == 0;
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(errno_code().message());
  if (!set || (info.st_mode & 07777) != 0600) {
    fd.reset();
    ::unlink(path.c_str());
    return std::unexpected("ipc socket is not private");
  }
  return fd;
}

std::expected<UniqueFd, std::error_code> connect_unix_socket(const std::filesystem::path& path) {
  auto address = address_of(path);
  if (!address) return std::unexpected(address.error());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(errno_code());
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    // An interrupted connect goes on in the background; wait for its outcome.
    if (errno != EINTR) return std::unexpected(errno_code());
    pollfd p{fd.get(), POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0) {
      if (errno != EINTR) return std::unexpected(errno_code());
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return std::unexpected(errno_code());
    if (error != 0) return std::unexpected(std::error_code(error, std::generic_category()));
  }
  return fd;
}

std::expected<UniqueFd, std::error_code> accept_connection(int listener, const StopSignal& stop) {
  for (;;) {
    if (auto ready = wait_readable(listener, stop); !ready) return std::unexpected(ready.error());
    UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (fd) return fd;
    if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) return std::unexpected(errno_code());
  }
}

std::expected<std::string, std::error_code> read_up_to(int fd, std::size_t limit, const StopSignal& stop) {
  std::string data;
  char buffer[4096];
  while (data.size() < limit) {
    if (auto ready = wait_readable(fd, stop); !ready) return std::unexpected(ready.error());
    const std::size_t want = std::min(sizeof buffer, limit - data.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::unexpected(errno_code());
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace marvokel::os
