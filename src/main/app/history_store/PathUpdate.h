#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Following a capture that moved on disk (a renamed recording bundle): its
// history entry and its cached thumbnails take the new path.
namespace marvokel::history_store {

struct PathUpdateOutcome {
  enum class Kind : std::uint8_t {
    Updated,       // the entry now holds the new path
    Untouched,     // no entry had the old path
    RecoveryCopy,  // written, but the safe writer left its copy at `detail`
    Failed,        // history unreadable or unwritable: `detail` is the error
  };
  Kind kind = Kind::Untouched;
  std::string detail;
};

// Under history_lock(): the first entry whose path text equals `old_path`
// gets `new_path`, and the index is written back.
PathUpdateOutcome update_entry_path(const std::filesystem::path& config_dir, std::string_view old_path,
                                    std::string_view new_path);

// Moves the thumbnails cached for `old_path` to the names of `new_path`,
// creating the thumbnail folder first; failures are ignored (a missing
// thumbnail is made again).
void move_thumbnails(const std::filesystem::path& config_dir, std::string_view old_path, std::string_view new_path);

}  // namespace marvokel::history_store
