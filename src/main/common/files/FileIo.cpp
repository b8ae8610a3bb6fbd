#include "common/files/FileIo.h"
#include "common/files/SyncDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "common/os/ErrorText.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"

namespace marvokel::files {
namespace {

constexpr int kMaxLinkHops = 40;

// Creates `path` exclusively, writes and syncs `bytes`, and closes it,
// reporting a failed close (where delayed write errors show up). A file it
// created is removed again when a later step fails.
// `exact_mode` sets `mode` past the umask (a kept or a private mode).
std::expected<void, std::error_code> create_and_write(const std::filesystem::path& path, std::string_view bytes,
                                                      mode_t mode, bool exact_mode = false) {
  os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return std::unexpected(os::errno_code());
  std::expected<void, std::error_code> result;
  if (exact_mode && ::fchmod(fd.get(), mode) != 0) result = std::unexpected(os::errno_code());
  if (result) result = os::write_all(fd.get(), bytes);
  if (result && ::fsync(fd.get()) != 0) result = std::unexpected(os::errno_code());
  if (::close(fd.release()) != 0 && result) result = std::unexpected(os::errno_code());
  if (!result) ::unlink(path.c_str());
  return result;
}

}  // namespace

// Makes a rename in `dir` durable. A failure means the new name may not
// survive a crash, which the caller has to hear about.
std::expected<void, std::error_code> sync_directory(const std::filesystem::path& dir) {
  os::UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(os::errno_code());
  if (::fsync(fd.get()) != 0) return std::unexpected(os::errno_code());
  return {};
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(os::errno_code());
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os::errno_code());
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

bool is_regular_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool is_missing_file_error(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

namespace {

// What becomes of the mode of a file that is replaced.
enum class ReplacedMode {
  kept,  // a file of the user's: its mode stays
  set,   // a file of the app's own: `mode`, whatever an earlier version left
};

std::expected<void, std::error_code> replace_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                        const std::filesystem::path& temp_path, mode_t mode,
                                                        ReplacedMode replaced) {
  namespace fs = std::filesystem;
  // A link at the target stays a link: the file it names is the one replaced,
  // with the temporary file beside that file so the rename stays in one folder.
  fs::path real_target = target;
  fs::path temporary = temp_path;
  struct stat link_st {};
  if (::lstat(target.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    // The file a link names is the user's own (a dotfiles checkout): its mode stays.
    replaced = ReplacedMode::kept;
    // Followed by hand: a dangling link names the file to create.
    for (int hops = 0; ::lstat(real_target.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode); ++hops) {
      if (hops == kMaxLinkHops) return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
      std::error_code read_error;
      const fs::path next = fs::read_symlink(real_target, read_error);
      if (read_error) return std::unexpected(read_error);
      real_target = next.is_absolute() ? next : real_target.parent_path() / next;
    }
    std::error_code resolve_error;
    real_target = fs::weakly_canonical(real_target, resolve_error);
    if (resolve_error) return std::unexpected(resolve_error);
    temporary = real_target.parent_path() / temp_path.filename();
  }
  // A kept mode is the replaced file's; a set one is `mode` past the umask.
  mode_t create_mode = mode;
  bool exact_mode = replaced == ReplacedMode::set;
  struct stat old_st {};
  if (replaced == ReplacedMode::kept && ::stat(real_target.c_str(), &old_st) == 0 && S_ISREG(old_st.st_mode)) {
    create_mode = old_st.st_mode & 0777;
    exact_mode = true;
  }
  // unlink removes a link itself, never what it points to.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return std::unexpected(os::errno_code());
  if (auto written = create_and_write(temporary, bytes, create_mode, exact_mode); !written) return written;
  if (::rename(temporary.c_str(), real_target.c_str()) != 0) {
    auto error = os::errno_code();
    ::unlink(temporary.c_str());
    return std::unexpected(error);
  }
  return sync_directory(real_target.parent_path());
}

}  // namespace

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const std::filesystem::path& temp_path,
                                                           mode_t mode) {
  return replace_atomically(target, bytes, temp_path, mode, ReplacedMode::kept);
}

std::expected<void, std::error_code> write_private_file_atomically(const std::filesystem::path& target,
                                                                   std::string_view bytes,
                                                                   const std::filesystem::path& temp_path) {
  return replace_atomically(target, bytes, temp_path, 0600, ReplacedMode::set);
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
  if (!fd) return std::unexpected(os::errno_code());
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(os::errno_code());
  std::expected<void, std::error_code> result = os::write_all(fd.get(), bytes);
  if (!result) {
    // No half content for a reader to take as whole; the write's error is the one to report.
    [[maybe_unused]] const int truncated = ::ftruncate(fd.get(), 0);
    return result;
  }
  if (::close(fd.release()) != 0) return std::unexpected(os::errno_code());
  return {};
}

std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return std::unexpected(os::errno_code());
  return {};
}

}  // namespace marvokel::files
