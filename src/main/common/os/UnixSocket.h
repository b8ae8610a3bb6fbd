#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/os/StopSignal.h"
#include "common/os/UniqueFd.h"

// Unix-domain stream sockets named by a path in the file system.
namespace marvokel::os {

// A listening socket at `path` that only this user can reach: whatever file
// is at the path goes first; the socket is created under umask 077 (the
// process umask is restored afterwards, so call this before other threads
// create files), set to 0600 and checked to be exactly 0600. A socket that
// is not private is closed and its file removed ("ipc socket is not
// private"). Close-on-exec.
std::expected<UniqueFd, std::string> listen_private_unix_socket(const std::filesystem::path& path);

// Connects to the socket at `path`; waits as long as the peer's backlog is
// full. Close-on-exec.
std::expected<UniqueFd, std::error_code> connect_unix_socket(const std::filesystem::path& path);

// Waits for the next connection on `listener`. Interrupted waits are
// retried; the error is operation_canceled once `stop` was requested.
std::expected<UniqueFd, std::error_code> accept_connection(int listener, const StopSignal& stop);

// Reads `fd` until the peer ends its side or `limit` bytes arrived (the rest
// stays unread). The error is operation_canceled once `stop` was requested.
std::expected<std::string, std::error_code> read_up_to(int fd, std::size_t limit, const StopSignal& stop);

}  // namespace marvokel::os
