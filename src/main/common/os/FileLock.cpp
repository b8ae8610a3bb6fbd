#include "common/os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/os/ErrorText.h"

namespace marvokel::os {
namespace {

// A lock holder may remove the file as it ends; each such race costs one round.
constexpr int kMaxOpenRounds = 8;

}  // namespace

std::expected<std::optional<UniqueFd>, std::error_code> try_lock_file(const std::filesystem::path& path,
                                                                       mode_t mode) {
  for (int round = 0; round < kMaxOpenRounds; ++round) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) return std::unexpected(errno_code());
    int locked;
    do {
      locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      if (errno == EWOULDBLOCK) return std::optional<UniqueFd>();
      return std::unexpected(errno_code());
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd.get(), &opened) != 0) return std::unexpected(errno_code());
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      return std::optional<UniqueFd>(std::move(fd));
    }
    // The name now points elsewhere (or nowhere): our lock guards nothing.
  }
  return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace marvokel::os
