#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace marvokel::files {

// Reads a whole file. The error keeps the system error, so callers can tell a
// missing file (std::errc::no_such_file_or_directory) from one they may not
// or cannot read (a directory in its place, no permission, an I/O error).
std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

// Deletes the file at `path` when there is one, for clean-up paths where a
// failure changes nothing the caller could act on.
void remove_quietly(const std::filesystem::path& path);

// True when `path` (links followed) is a regular file; false when it is
// anything else or cannot be examined.
bool is_regular_file(const std::filesystem::path& path);

// True for errors that mean "there is no such file": the file or one of the
// folders on its way is missing, or a folder on its way is a regular file.
bool is_missing_file_error(const std::error_code& error);

// Replaces `target` with `bytes` so that readers see either the old or the
// whole new content: the bytes go to `temp_path` (created afresh,
// exclusively and without following a link there), are synced, the
// temporary file is renamed over `target` and the folder is synced. A
// replaced file keeps its mode; a new one gets `mode`. A symbolic link at
// `target` is kept: the file it resolves to is replaced, with the temporary
// file (named as `temp_path`) in that file's folder. A stale temporary file
// from an earlier failed attempt is removed first. On failure the temporary
// file is removed and `target` is untouched, except for a failed folder sync,
// reported after the rename (the new content may not survive a crash).
// For a file the user chose (a path they picked); see below for the app's own.
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const std::filesystem::path& temp_path,
                                                           mode_t mode = 0600);

// write_file_atomically for a file of the app's own (captures, thumbnails,
// keys, cursor tracks, credentials, the indexes and side files that name or
// hold them): the replacement is 0600 whatever the umask and whatever mode
// the file it replaces had (an earlier version may have left it open). A
// link at `target` is the user's doing: the file it names keeps its mode.
std::expected<void, std::error_code> write_private_file_atomically(const std::filesystem::path& target,
                                                                   std::string_view bytes,
                                                                   const std::filesystem::path& temp_path);

// Writes a new file with `mode`; fails when anything (a link included)
// already exists at `path`.
std::expected<void, std::error_code> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                                    mode_t mode = 0600);

// Writes `bytes` as the whole content of `path`, creating the file with
// `mode` or replacing what an existing one holds; a link at `path` is
// refused, not followed. When writing fails the file is left empty. A FIFO
// without a reader is an error, not a wait.
std::expected<void, std::error_code> write_file_nofollow(const std::filesystem::path& path, std::string_view bytes,
                                                         mode_t mode = 0666);

// Moves `from` to `to` in one rename; fails with EEXIST when anything (a
// link or an empty folder included) is at `to`, instead of replacing it.
std::expected<void, std::error_code> rename_no_replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

}  // namespace marvokel::files
