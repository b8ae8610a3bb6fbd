#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marvokel::files {

// What kind of failure a file error is; errors from the system keep the kind
// their errno maps to.
enum class FileErrorKind { not_found, permission_denied, already_exists, invalid_input, invalid_data, unexpected_eof, other };

struct FileError {
  FileErrorKind kind = FileErrorKind::other;
  std::string message;
};

// A successful safe write; `recovery_path` and `warning` are set when the
// private copy of the old content could not be removed afterwards.
struct SafeWriteSaved {
  std::optional<std::filesystem::path> recovery_path;
  std::optional<std::string> warning;
};

using SafeWriteResult = std::expected<SafeWriteSaved, FileError>;

// Replaces the whole content of `destination` with `bytes` without a
// temporary file and rename: an existing regular file stays the same inode
// (owner, mode, links kept) and is rewritten in place after its old content
// was copied into a private ".marvokel-save-<pid>-<n>" file in its real
// folder; a failed rewrite puts the old content back. A missing destination
// is created exclusively (0666 less the umask) at the end of at most 39
// followed links. Every step re-checks that the path still names the file
// being written. Blocking; callable from any thread.
SafeWriteResult write_screenshot_safely(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace marvokel::files
