#include "common/files/FileIo.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "common/os/UniqueFd.h"

namespace marvokel::files {
namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Creates `path` exclusively, writes and syncs `bytes`, and closes it,
// reporting a failed close (where delayed write errors show up). A file it
// created is removed again when a later step fails.
std::expected<void, std::error_code> create_and_write(const std::filesystem::path& path, std::string_view bytes,
                                                      mode_t mode) {
  os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return std::unexpected(last_error());
  std::expected<void, std::error_code> result = write_all(fd.get(), bytes);
  if (result && ::fsync(fd.get()) != 0) result = std::unexpected(last_error());
  if (::close(fd.release()) != 0 && result) result = std::unexpected(last_error());
  if (!result) ::unlink(path.c_str());
  return result;
}

void sync_directory(const std::filesystem::path& dir) {
  // Makes the rename itself durable; a failure here loses nothing that the
  // caller could act on, so it is not reported.
  os::UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(last_error());
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

bool is_missing_file_error(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const std::filesystem::path& temp_path,
                                                           mode_t mode) {
  // unlink removes a link itself, never what it points to.
  if (::unlink(temp_path.c_str()) != 0 && errno != ENOENT) return std::unexpected(last_error());
  if (auto written = create_and_write(temp_path, bytes, mode); !written) return written;
  if (::rename(temp_path.c_str(), target.c_str()) != 0) {
    auto error = last_error();
    ::unlink(temp_path.c_str());
    return std::unexpected(error);
  }
  sync_directory(target.parent_path());
  return {};
}

std::expected<void, std::error_code> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                                    mode_t mode) {
  return create_and_write(path, bytes, mode);
}

std::expected<void, std::error_code> write_file_nofollow(const std::filesystem::path& path, std::string_view bytes,
                                                         mode_t mode) {
  // Non-blocking open: a FIFO nobody reads fails at once (ENXIO) instead of
  // holding the caller forever. Writes block again afterwards.
  os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode));
  if (!fd) return std::unexpected(last_error());
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(last_error());
  std::expected<void, std::error_code> result = write_all(fd.get(), bytes);
  if (!result) {
    // No half content for a reader to take as whole; the write's error is the one to report.
    [[maybe_unused]] const int truncated = ::ftruncate(fd.get(), 0);
    return result;
  }
  if (::close(fd.release()) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return std::unexpected(last_error());
  return {};
}

}  // namespace marvokel::files
