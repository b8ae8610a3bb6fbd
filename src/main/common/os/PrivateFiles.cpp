#include "common/os/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/os/UniqueFd.h"

namespace marvokel::os {

void keep_new_files_private() { ::umask(077); }

bool make_private(const std::filesystem::path& path) {
  // Through a descriptor, so that what is looked at is what is changed.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return errno == ENOENT || errno == ELOOP;  // nothing there, or a link: not ours to change
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return false;
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0) return true;
  return ::fchmod(fd.get(), info.st_mode & 07700) == 0;
}

}  // namespace marvokel::os
