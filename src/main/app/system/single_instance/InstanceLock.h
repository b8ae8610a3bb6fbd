#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/os/UniqueFd.h"

namespace marvokel::single_instance {

// The lock file "marvokel-app.lock", held open and locked (flock) by the one
// running instance for its whole life; it holds that process's id followed by
// a line feed, for people to read. Whether another instance runs is decided
// by the lock alone, never by the id in the file: the kernel drops the lock
// when its holder ends, so a file left behind after a crash or a reboot is
// simply taken over.
class InstanceLock {
 public:
  InstanceLock(std::filesystem::path path, os::UniqueFd file) : path_(std::move(path)), file_(std::move(file)) {}
  InstanceLock(InstanceLock&&) noexcept = default;
  InstanceLock& operator=(InstanceLock&&) noexcept = default;

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return file_.get(); }

  // Removes the lock file, then closes it (which ends the lock).
  void release();

 private:
  std::filesystem::path path_;
  os::UniqueFd file_;
};

enum class LockRefusal {
  held,   // another running instance holds the lock
  error,  // the lock could not be tried at all (folder, permissions, ...)
};

struct LockFailure {
  LockRefusal reason;
  std::string message;  // for error: what failed, with the system's reason
};

// Creates the lock file's folder as needed and takes the lock.
std::expected<InstanceLock, LockFailure> acquire_lock(const std::filesystem::path& lock_path);

}  // namespace marvokel::single_instance
