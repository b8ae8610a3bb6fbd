#include "common/files/SafeWrite.h"

#include "common/files/FileIo.h"
#include "common/files/TemporaryNames.h"
#include "common/files/WritesInProgress.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "common/os/ErrorText.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"

namespace marvokel::files {
namespace {

namespace fs = std::filesystem;
using os::UniqueFd;

// Names of recovery files: taken and advanced atomically for every name tried.
NameCounter recovery_names;

constexpr int kMaxLinkCandidates = 40;
constexpr int kMaxRecoveryNames = 129;
constexpr int kMaxAclEntries = 129;
constexpr std::size_t kCopyBuffer = 8 * 1024;

FileError os_error(int err) {
  FileErrorKind kind = FileErrorKind::other;
  switch (err) {
    case ENOENT: kind = FileErrorKind::not_found; break;
    case EACCES:
    case EPERM: kind = FileErrorKind::permission_denied; break;
    case EEXIST: kind = FileErrorKind::already_exists; break;
    case EINVAL: kind = FileErrorKind::invalid_input; break;
    default: break;
  }
  return {kind, os::error_message_with_code(err)};
}

FileError last_error() { return os_error(errno); }

// A composed error keeps the kind of the error that caused it.
FileError compose(const FileError& cause, std::string message) { return {cause.kind, std::move(message)}; }

struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

Identity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::expected<struct stat, FileError> stat_path(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(last_error());
  return st;
}

std::expected<struct stat, FileError> stat_fd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(last_error());
  return st;
}

std::expected<UniqueFd, FileError> open_existing_regular_file(const fs::path& path) {
  auto by_path = stat_path(path);
  if (!by_path) return std::unexpected(by_path.error());
  if (!S_ISREG(by_path->st_mode))
    return std::unexpected(FileError{FileErrorKind::invalid_input, "screenshot destination is not a regular file"});
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(last_error());
  auto by_fd = stat_fd(fd.get());
  if (!by_fd) return std::unexpected(by_fd.error());
  if (!S_ISREG(by_fd->st_mode) || identity_of(*by_fd) != identity_of(*by_path))
    return std::unexpected(FileError{FileErrorKind::invalid_input, "screenshot destination changed to a non-file"});
  return fd;
}

std::expected<void, FileError> check_same_file(const fs::path& path, int fd) {
  auto by_path = stat_path(path);
  if (!by_path) return std::unexpected(by_path.error());
  auto by_fd = stat_fd(fd);
  if (!by_fd) return std::unexpected(by_fd.error());
  if (identity_of(*by_path) != identity_of(*by_fd))
    return std::unexpected(
        FileError{FileErrorKind::other, "screenshot destination changed during save; no overwrite was made"});
  return {};
}

std::expected<void, FileError> write_fully(int fd, std::string_view bytes) {
  if (auto written = os::write_all(fd, bytes); !written) return std::unexpected(os_error(written.error().value()));
  return {};
}

std::expected<void, FileError> rewrite_file(int fd, std::string_view bytes) {
  if (::ftruncate(fd, 0) != 0) return std::unexpected(last_error());
  if (::lseek(fd, 0, SEEK_SET) < 0) return std::unexpected(last_error());
  if (auto written = write_fully(fd, bytes); !written) return written;
  if (::fsync(fd) != 0) return std::unexpected(last_error());
  return {};
}

// Copies from the current offset of `from` to its end; gives the byte count.
std::expected<std::uint64_t, FileError> copy_to_end(int from, int to) {
  std::vector<char> buffer(kCopyBuffer);
  std::uint64_t copied = 0;
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return copied;
    if (auto written = write_fully(to, std::string_view(buffer.data(), static_cast<std::size_t>(n))); !written)
      return std::unexpected(written.error());
    copied += static_cast<std::uint64_t>(n);
  }
}

std::expected<void, FileError> remove_recovery_file(int dir_fd, const fs::path& recovery) {
  std::string name = recovery.filename().string();
  if (name.empty()) return std::unexpected(FileError{FileErrorKind::invalid_input, "recovery file has no name"});
  if (name.find('\0') != std::string::npos)
    return std::unexpected(FileError{FileErrorKind::invalid_input, "recovery name contains nul"});
  if (::unlinkat(dir_fd, name.c_str(), 0) != 0) return std::unexpected(last_error());
  return {};
}

FileError discard_recovery_copy(const FileError& cause, int dir_fd, const fs::path& recovery) {
  auto removed = remove_recovery_file(dir_fd, recovery);
  if (removed) return cause;
  return compose(cause, fmt::format("{}; recovery data remains at {} because cleanup failed: {}", cause.message,
                                    recovery.string(), removed.error().message));
}

std::expected<fs::path, FileError> canonical_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::unexpected(last_error());
  return fs::path(resolved.get());
}

// Whether the file behind `fd` carries an extended ACL; a file system without
// ACL support has none.
std::expected<bool, FileError> has_extended_acl(int fd) {
  int result = ::acl_extended_fd(fd);
  if (result == 1) return true;
  if (result == 0) return false;
  if (errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENODATA) return false;
  return std::unexpected(last_error());
}

struct AclDeleter {
  void operator()(void* p) const { ::acl_free(p); }
};

// Refuses a folder whose access ACL gives another identity write access
// (the right to remove and replace entries). The default ACL only applies to
// new children and is not read.
std::expected<void, FileError> check_directory_acl(int dir_fd, uid_t euid) {
  auto extended = has_extended_acl(dir_fd);
  if (!extended) return std::unexpected(extended.error());
  if (!*extended) return {};
  std::unique_ptr<void, AclDeleter> acl(::acl_get_fd(dir_fd));
  if (!acl) return std::unexpected(last_error());

  struct Entry {
    acl_tag_t tag;
    bool write;
    std::optional<uid_t> user;
  };
  std::vector<Entry> entries;
  bool reached_end = false;
  for (int i = 0; i < kMaxAclEntries; ++i) {
    acl_entry_t entry{};
    int got = ::acl_get_entry(static_cast<acl_t>(acl.get()), i == 0 ? ACL_FIRST_ENTRY : ACL_NEXT_ENTRY, &entry);
    if (got == 0 || (got < 0 && errno == EINVAL)) {
      reached_end = true;
      break;
    }
    if (got < 0) return std::unexpected(last_error());
    Entry e{};
    if (::acl_get_tag_type(entry, &e.tag) != 0) return std::unexpected(last_error());
    acl_permset_t perms{};
    if (::acl_get_permset(entry, &perms) != 0) return std::unexpected(last_error());
    int write = ::acl_get_perm(perms, ACL_WRITE);
    if (write < 0) return std::unexpected(last_error());
    e.write = write == 1;
    if (e.tag == ACL_USER) {
      std::unique_ptr<void, AclDeleter> qualifier(::acl_get_qualifier(entry));
      if (!qualifier) return std::unexpected(last_error());
      e.user = *static_cast<uid_t*>(qualifier.get());
    }
    entries.push_back(e);
  }
  if (!reached_end)
    return std::unexpected(FileError{FileErrorKind::invalid_data, "screenshot directory ACL could not be fully checked"});

  bool mask_write = true;
  for (const Entry& e : entries)
    if (e.tag == ACL_MASK) mask_write = e.write;
  for (const Entry& e : entries) {
    bool other_identity = (e.tag == ACL_USER && e.user != euid) || e.tag == ACL_GROUP || e.tag == ACL_GROUP_OBJ;
    if (other_identity && e.write && mask_write)
      return std::unexpected(
          FileError{FileErrorKind::permission_denied, "screenshot directory ACL lets another user replace recovery files"});
  }
  return {};
}

std::expected<void, FileError> make_private(int fd, uid_t euid) {
  if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP &&
      errno != EOPNOTSUPP)
    return std::unexpected(last_error());
  auto extended = has_extended_acl(fd);
  if (!extended) return std::unexpected(extended.error());
  if (*extended)
    return std::unexpected(
        FileError{FileErrorKind::permission_denied, "filesystem retained an extended ACL on screenshot recovery data"});
  if (::fchmod(fd, 0600) != 0) return std::unexpected(last_error());
  auto st = stat_fd(fd);
  if (!st) return std::unexpected(st.error());
  if ((st->st_mode & 077) != 0 || st->st_uid != euid)
    return std::unexpected(
        FileError{FileErrorKind::permission_denied, "filesystem did not enforce private screenshot recovery permissions"});
  return {};
}

// Puts the recovery copy's content back into `dest`.
std::expected<void, FileError> restore_from(int recovery, int dest, off_t original_length) {
  const FileError length_mismatch{FileErrorKind::unexpected_eof,
                                  "screenshot recovery copy length does not match the original"};
  auto st = stat_fd(recovery);
  if (!st) return std::unexpected(st.error());
  if (st->st_size != original_length) return std::unexpected(length_mismatch);
  if (::lseek(recovery, 0, SEEK_SET) < 0) return std::unexpected(last_error());
  if (::ftruncate(dest, 0) != 0) return std::unexpected(last_error());
  if (::lseek(dest, 0, SEEK_SET) < 0) return std::unexpected(last_error());
  auto copied = copy_to_end(recovery, dest);
  if (!copied) return std::unexpected(copied.error());
  auto dest_st = stat_fd(dest);
  if (!dest_st) return std::unexpected(dest_st.error());
  if (*copied != static_cast<std::uint64_t>(original_length) || dest_st->st_size != original_length)
    return std::unexpected(
        FileError{FileErrorKind::unexpected_eof, "restored screenshot length does not match the original"});
  if (::fsync(dest) != 0) return std::unexpected(last_error());
  return {};
}

SafeWriteResult overwrite_with_recovery(const fs::path& path, int dest, std::string_view bytes) {
  if (auto same = check_same_file(path, dest); !same) return std::unexpected(same.error());
  auto dest_st = stat_fd(dest);
  if (!dest_st) return std::unexpected(dest_st.error());
  auto canonical = canonical_path(path);
  if (!canonical) return std::unexpected(canonical.error());
  if (auto same = check_same_file(path, dest); !same) return std::unexpected(same.error());

  fs::path dir = canonical->parent_path();
  if (dir.empty())
    return std::unexpected(FileError{FileErrorKind::invalid_input, "screenshot destination has no parent"});
  auto current = stat_fd(dest);
  if (!current) return std::unexpected(current.error());
  const off_t original_length = current->st_size;

  auto dir_by_path = stat_path(dir);
  if (!dir_by_path) return std::unexpected(dir_by_path.error());
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return std::unexpected(last_error());

  const uid_t euid = ::geteuid();
  auto dir_st = stat_fd(dir_fd.get());
  if (!dir_st) return std::unexpected(dir_st.error());
  {
    bool sticky = (dir_st->st_mode & S_ISVTX) != 0;
    uid_t owner = dir_st->st_uid;
    bool accepted = S_ISDIR(dir_st->st_mode) && (owner == euid || (sticky && owner == 0)) &&
                    ((dir_st->st_mode & 022) == 0 || sticky);
    if (!accepted)
      return std::unexpected(FileError{FileErrorKind::permission_denied,
                                       "screenshot directory permits other users to replace recovery files"});
  }
  if (auto acl = check_directory_acl(dir_fd.get(), euid); !acl) return std::unexpected(acl.error());
  auto dir_again = stat_fd(dir_fd.get());
  if (!dir_again) return std::unexpected(dir_again.error());
  if (identity_of(*dir_again) != identity_of(*dir_by_path))
    return std::unexpected(
        FileError{FileErrorKind::other, "screenshot directory changed while preparing recovery data"});

  UniqueFd recovery;
  fs::path recovery_path;
  for (int attempt = 0; attempt < kMaxRecoveryNames && !recovery; ++attempt) {
    const auto stamp = recovery_names.next();
    std::string name = fmt::format(".marvokel-save-{}-{}", stamp.pid, stamp.count);
    int fd = ::openat(dir_fd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    recovery.reset(fd);
    recovery_path = dir / name;
  }
  if (!recovery)
    return std::unexpected(
        FileError{FileErrorKind::already_exists, "could not reserve a private screenshot recovery file"});

  auto fail_discarding = [&](const FileError& cause) {
    recovery.reset();
    return std::unexpected(discard_recovery_copy(cause, dir_fd.get(), recovery_path));
  };

  if (auto priv = make_private(recovery.get(), euid); !priv) return fail_discarding(priv.error());
  auto recovery_st = stat_fd(recovery.get());
  if (!recovery_st) return fail_discarding(recovery_st.error());
  if (recovery_st->st_dev != dest_st->st_dev)
    return fail_discarding(
        FileError{FileErrorKind::other, "screenshot recovery copy is not on the destination filesystem"});

  if (::lseek(dest, 0, SEEK_SET) < 0) return fail_discarding(last_error());
  auto before_copy = stat_fd(dest);
  if (!before_copy) return fail_discarding(before_copy.error());
  const off_t length_at_copy = before_copy->st_size;
  auto copied = copy_to_end(dest, recovery.get());
  if (!copied) return fail_discarding(copied.error());
  if (::fsync(recovery.get()) != 0) return fail_discarding(last_error());
  auto copy_st = stat_fd(recovery.get());
  if (!copy_st) return fail_discarding(copy_st.error());
  if (*copied != static_cast<std::uint64_t>(length_at_copy) || copy_st->st_size != length_at_copy)
    return fail_discarding(FileError{FileErrorKind::unexpected_eof, "screenshot recovery copy was incomplete"});
  auto dest_now = stat_fd(dest);
  if (!dest_now) return fail_discarding(dest_now.error());
  if (copy_st->st_size != original_length || dest_now->st_size != original_length)
    return fail_discarding(
        FileError{FileErrorKind::unexpected_eof, "screenshot recovery copy length does not match the original"});
  if (auto same = check_same_file(path, dest); !same) return fail_discarding(same.error());

  auto rewritten = rewrite_file(dest, bytes);
  if (rewritten) {
    if (auto same = check_same_file(path, dest); !same) {
      const FileError& changed = same.error();
      return std::unexpected(compose(
          changed, fmt::format("{}; the completed screenshot is on the opened file and the original snapshot remains at {}",
                               changed.message, recovery_path.string())));
    }
    recovery.reset();
    auto removed = remove_recovery_file(dir_fd.get(), recovery_path);
    if (removed) return SafeWriteSaved{};
    return SafeWriteSaved{recovery_path, fmt::format("Screenshot saved successfully, but recovery data remains at {}: {}",
                                                     recovery_path.string(), removed.error().message)};
  }

  const FileError& write_error = rewritten.error();
  auto restored = restore_from(recovery.get(), dest, original_length);
  if (restored) {
    recovery.reset();
    auto removed = remove_recovery_file(dir_fd.get(), recovery_path);
    if (removed) return std::unexpected(write_error);
    return std::unexpected(compose(write_error, fmt::format("{}; original content was restored, but its recovery copy remains at {}: {}",
                                                            write_error.message, recovery_path.string(),
                                                            removed.error().message)));
  }
  return std::unexpected(compose(write_error, fmt::format("{}; restoring the original failed: {}; original content remains at {}",
                                                          write_error.message, restored.error().message,
                                                          recovery_path.string())));
}

// The last component as a name to create, or nothing for "/", "." and "..".
std::optional<std::string> entry_name(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

SafeWriteResult create_new(const fs::path& destination, const fs::path& final_path, std::string_view bytes) {
  UniqueFd fd(::open(final_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(last_error());
  auto created = stat_fd(fd.get());
  if (!created)
    return std::unexpected(compose(created.error(), fmt::format("{}; empty screenshot file remains at {} because its identity could not be verified",
                                                                created.error().message, final_path.string())));
  if (auto rewritten = rewrite_file(fd.get(), bytes); !rewritten) {
    const FileError& write_error = rewritten.error();
    if (::ftruncate(fd.get(), 0) != 0 || ::fsync(fd.get()) != 0) {
      FileError clearing = last_error();
      return std::unexpected(compose(write_error, fmt::format("{}; incomplete output may remain at {} because clearing it failed: {}",
                                                              write_error.message, final_path.string(), clearing.message)));
    }
    return std::unexpected(compose(
        write_error, fmt::format("{}; the newly created file remains empty at {}", write_error.message, final_path.string())));
  }
  auto named = stat_path(destination);
  if (!named) return std::unexpected(named.error());
  if (identity_of(*named) == identity_of(*created)) return SafeWriteSaved{};
  return std::unexpected(FileError{
      FileErrorKind::other,
      fmt::format("screenshot destination changed while saving; completed output may remain at {}", destination.string())});
}

}  // namespace

SafeWriteResult write_screenshot_safely(const fs::path& destination, std::string_view bytes) {
  // The file is rewritten in place: a reader that needs it whole waits.
  const WriteInProgress writing(destination);
  auto existing = open_existing_regular_file(destination);
  if (existing) return overwrite_with_recovery(destination, existing->get(), bytes);
  if (existing.error().kind != FileErrorKind::not_found) return std::unexpected(existing.error());

  fs::path candidate = destination;
  if (!candidate.is_absolute()) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::unexpected(last_error());
    candidate = fs::path(cwd) / candidate;
  }

  fs::path final_path;
  for (int count = 0;; ++count) {
    if (count == kMaxLinkCandidates)
      return std::unexpected(
          FileError{FileErrorKind::invalid_input, "screenshot destination has too many symbolic links"});
    auto name = entry_name(candidate);
    if (!name) return std::unexpected(FileError{FileErrorKind::invalid_input, "screenshot destination has no name"});
    fs::path parent = candidate.parent_path();
    if (parent.empty())
      return std::unexpected(FileError{FileErrorKind::invalid_input, "screenshot destination has no parent"});
    auto real_parent = canonical_path(parent);
    if (!real_parent) return std::unexpected(real_parent.error());
    fs::path joined = *real_parent / *name;
    struct stat st {};
    if (::lstat(joined.c_str(), &st) != 0) {
      if (errno != ENOENT) return std::unexpected(last_error());
      final_path = joined;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      final_path = joined;
      break;
    }
    std::vector<char> target(PATH_MAX + 1);
    ssize_t n = ::readlink(joined.c_str(), target.data(), target.size() - 1);
    if (n < 0) return std::unexpected(last_error());
    fs::path next(std::string(target.data(), static_cast<std::size_t>(n)));
    candidate = next.is_absolute() ? next : *real_parent / next;
  }

  auto appeared = open_existing_regular_file(final_path);
  if (appeared) return overwrite_with_recovery(destination, appeared->get(), bytes);
  if (appeared.error().kind != FileErrorKind::not_found) return std::unexpected(appeared.error());
  return create_new(destination, final_path, bytes);
}

}  // namespace marvokel::files
