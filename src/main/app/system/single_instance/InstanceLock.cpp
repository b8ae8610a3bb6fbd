#include "app/system/single_instance/InstanceLock.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "common/os/FileLock.h"

namespace marvokel::single_instance {
namespace {

// Before the umask, as for any file the user may read.
constexpr mode_t kLockFileMode = 0666;

LockFailure error(std::string what, const std::filesystem::path& path, const std::error_code& code) {
  return {LockRefusal::error, fmt::format("{} {}: {}", what, path.string(), code.message())};
}

std::expected<void, std::error_code> write_pid(int fd) {
  const std::string text = fmt::format("{}\n", ::getpid());
  if (::ftruncate(fd, 0) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

void InstanceLock::release() {
  if (!file_) return;
  ::unlink(path_.c_str());
  file_.reset();
}

std::expected<InstanceLock, LockFailure> acquire_lock(const std::filesystem::path& lock_path) {
  const std::filesystem::path parent = lock_path.parent_path();
  if (parent.empty()) {
    return std::unexpected(error("no folder for the lock file", lock_path, std::make_error_code(std::errc::invalid_argument)));
  }
  std::error_code code;
  std::filesystem::create_directories(parent, code);
  if (code) return std::unexpected(error("cannot create the folder of", lock_path, code));

  auto locked = os::try_lock_file(lock_path, kLockFileMode);
  if (!locked) return std::unexpected(error("cannot lock", lock_path, locked.error()));
  if (!*locked) return std::unexpected(LockFailure{LockRefusal::held, {}});
  if (auto written = write_pid((*locked)->get()); !written) {
    return std::unexpected(error("cannot write", lock_path, written.error()));
  }
  return InstanceLock(lock_path, std::move(**locked));
}

}  // namespace marvokel::single_instance
