#include "common/os/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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

bool make_private_tree(const std::filesystem::path& folder) {
  bool all = make_private(folder);
  std::error_code error;
  // Not into linked folders: what a link names is not ours to change.
  std::filesystem::recursive_directory_iterator entries(folder, std::filesystem::directory_options::none, error);
  if (error == std::errc::no_such_file_or_directory) return all;
  for (const std::filesystem::recursive_directory_iterator end; !error && entries != end; entries.increment(error))
    all = make_private(entries->path()) && all;
  return all && !error;
}

}  // namespace marvokel::os
