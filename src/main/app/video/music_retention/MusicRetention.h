#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Keeps music files imported into a recording bundle while anything may still
// need them (the saved project, an open editor, a running export), and
// deletes them safely afterwards, across processes and crashes. Exclusion
// works only through record files: a session is published and then the
// claims are checked; a collector publishes its claim and then checks the
// sessions. Symbolic links are never followed here.
namespace marvokel::music_retention {

inline constexpr std::string_view kSessionsFolder = ".marvokel-music-sessions";
inline constexpr std::string_view kRetentionFolder = ".marvokel-music-retention";
inline constexpr std::string_view kClaimFile = ".collecting";
inline constexpr std::string_view kClaimPrefix = ".collecting-";

enum class ErrorKind { Io, InvalidInput, WouldBlock, InvalidData };

struct Error {
  ErrorKind kind = ErrorKind::Io;
  std::string message;
  bool operator==(const Error&) const = default;
};

// A registered use of a bundle's music. No clean-up of its own: the owner
// removes `session_path` when it is done.
struct MusicSession {
  std::filesystem::path project_dir;
  std::filesystem::path session_path;
};

std::expected<MusicSession, Error> register_session(const std::filesystem::path& project_dir);

// Deletes retained music that nothing refers to any more. Quiet: every
// doubt leaves files in place.
void collect_unreferenced_music(const std::filesystem::path& project_dir,
                                const std::optional<std::filesystem::path>& own_session);

// Marks the music file `file_name` of the project as a collection candidate.
std::expected<void, Error> record_retained_music(const std::filesystem::path& project_path,
                                                 std::string_view file_name);

bool has_retained_music(const std::filesystem::path& project_dir);

std::expected<bool, Error> collection_in_progress(const std::filesystem::path& sessions_dir);
// True when no other live session remains (stale ones are removed).
bool sweep_sessions(const std::filesystem::path& sessions_dir,
                    const std::optional<std::filesystem::path>& own_session);

// The marker name: lower-case hex SHA-256 of the name's bytes, ".json".
std::string json_file_name(std::string_view file_name);

// Flushes a file or folder to stable storage.
std::expected<void, Error> sync_path(const std::filesystem::path& path);
// Removes a file and, when that worked, syncs its folder; errors ignored.
void remove_and_sync(const std::filesystem::path& path);

bool pid_alive(std::uint64_t pid);

// {"pid":N} and {"fileName":"..."}: unknown keys ignored, a missing or
// repeated key or trailing text rejected.
std::optional<std::uint32_t> read_session_record(std::string_view text);
std::optional<std::string> read_candidate(std::string_view text);

}  // namespace marvokel::music_retention
