#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace marvokel::video {

// Replaces `target` with `bytes` through a uniquely named temporary file
// beside it (synced, renamed over the target, folder synced), so a reader
// sees the old or the whole new file. The file is private to the user (0600,
// also where an earlier version left it open: project files hold or describe
// the recording); a link at `target` is kept and the file it names replaced. Fails with "file has no parent
// directory" when the target has none, else with the system's error text.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace marvokel::video
