#include "app/video/music_retention/MusicRetention.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "app/video/files/AtomicWrite.h"
#include "app/video/files/SafeChildPath.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/model/VideoEditorState.h"
#include "common/files/TemporaryNames.h"
#include "common/json/Json.h"
#include "common/os/UniqueFd.h"
#include "common/text/Utf8.h"

namespace marvokel::music_retention {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSessionPrefix = "session-";
constexpr std::string_view kSessionSuffix = ".json";

// Shared by session and claim names so that they stay unique in a process.
files::NameCounter suffix_names;

Error io_error(int error) { return {ErrorKind::Io, std::strerror(error)}; }
Error invalid_input(std::string message) { return {ErrorKind::InvalidInput, std::move(message)}; }

enum class EntryType { Missing, Regular, Directory, Other };

// The entry's own type (a symbolic link is Other).
std::expected<EntryType, Error> entry_type(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return EntryType::Missing;
    return std::unexpected(io_error(errno));
  }
  if (S_ISREG(info.st_mode)) return EntryType::Regular;
  if (S_ISDIR(info.st_mode)) return EntryType::Directory;
  return EntryType::Other;
}

bool is_real_directory(const fs::path& path) {
  auto type = entry_type(path);
  return type && *type == EntryType::Directory;
}

std::expected<std::vector<std::string>, Error> list_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error(errno));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    const int saved = errno;
    ::close(fd);
    return std::unexpected(io_error(saved));
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return std::unexpected(io_error(errno));
      return names;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

// A file's text, without following a symbolic link.
std::optional<std::string> read_nofollow(const fs::path& path) {
  os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc{} || end != text.data() + text.size() || pid == 0) return std::nullopt;
  return pid;
}

std::uint64_t unix_nanoseconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
}

// "{pid}-{nanoseconds}-{counter}"
std::string unique_suffix() {
  const auto stamp = suffix_names.next();
  return fmt::format("{}-{}-{}", stamp.pid, unix_nanoseconds(), stamp.count);
}

// Creates `path` (create-new, 0666 before the umask) holding `content`,
// fully synced, then syncs its folder. On failure nothing is left behind.
std::expected<void, Error> publish_file(const fs::path& path, std::string_view content) {
  os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(io_error(errno));
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd.get(), content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const Error error = io_error(errno);
      fd = os::UniqueFd();
      remove_and_sync(path);
      return std::unexpected(error);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) {
    const Error error = io_error(errno);
    fd = os::UniqueFd();
    remove_and_sync(path);
    return std::unexpected(error);
  }
  fd = os::UniqueFd();
  if (auto synced = sync_path(path.parent_path()); !synced) {
    remove_and_sync(path);
    return std::unexpected(synced.error());
  }
  return {};
}

// Creates `folder` (not recursively); a new folder is synced into its parent.
std::expected<void, Error> ensure_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return sync_path(folder.parent_path());
  if (errno == EEXIST) return {};
  return std::unexpected(io_error(errno));
}

std::expected<void, Error> check_no_collection(const fs::path& sessions) {
  auto busy = collection_in_progress(sessions);
  if (!busy) return std::unexpected(busy.error());
  if (*busy) return std::unexpected(Error{ErrorKind::WouldBlock, "recording music is being cleaned up"});
  return {};
}

// state.json checked before it is trusted with deletions; the referenced
// music names, or nothing when anything is unexpected.
std::optional<model::VideoEditorState> trusted_state(const fs::path& project_dir, const fs::path& music_dir) {
  const fs::path path = project::state_path(project_dir);
  auto type = entry_type(path);
  if (!type || *type != EntryType::Regular) return std::nullopt;
  auto text = read_nofollow(path);
  if (!text) return std::nullopt;
  auto root = json::parse_strict(*text);
  if (!root || !is_real_directory(music_dir) || !root->is_object()) return std::nullopt;
  const auto has = [&](std::string_view key, bool (json::Json::*kind)() const noexcept) {
    auto it = root->find(key);
    return it != root->end() && ((*it).*kind)();
  };
  auto version = root->find("version");
  if (version == root->end() || !version->is_number_integer()) return std::nullopt;
  const auto v = version->get<std::int64_t>();
  if (v != 1 && v != 2) return std::nullopt;
  if (!has("savedAt", &json::Json::is_string) || !has("segments", &json::Json::is_array) ||
      !has("cursorStyle", &json::Json::is_object) || !has("cameraStyle", &json::Json::is_object) ||
      !has("keyboardStyle", &json::Json::is_object) || !has("zoomSegments", &json::Json::is_array) ||
      !has("zoomSettings", &json::Json::is_object) || !has("ui", &json::Json::is_object))
    return std::nullopt;
  if (auto tracks = root->find("musicTracks"); tracks != root->end()) {
    if (!tracks->is_array()) return std::nullopt;
    for (const json::Json& track : *tracks) {
      if (!track.is_object()) return std::nullopt;
      auto source = track.find("source");
      if (source == track.end() || !source->is_string()) return std::nullopt;
      const auto text_source = source->get<std::string>();
      if (text_source == "music") {
        auto file = track.find("fileName");
        if (file == track.end() || !file->is_string() || !video::safe_child_path(music_dir, file->get<std::string>()))
          return std::nullopt;
      } else if (text_source != "mic" && text_source != "system") {
        return std::nullopt;
      }
    }
  }
  auto state = model::VideoEditorState::deserialize(*root);
  if (!state) return std::nullopt;
  return std::move(*state);
}

void collect_candidates(const fs::path& retention, const fs::path& music_dir, const model::VideoEditorState& state) {
  std::set<std::string> referenced;
  for (const model::MusicTrack& track : state.music_tracks)
    if (track.source == "music") referenced.insert(track.file_name);

  auto names = list_folder(retention);
  if (!names) return;
  for (const std::string& name : *names) {
    const fs::path marker = retention / name;
    auto type = entry_type(marker);
    if (!type || *type != EntryType::Regular) continue;
    auto text = read_nofollow(marker);
    if (!text) continue;
    auto candidate = read_candidate(*text);
    if (!candidate || json_file_name(*candidate) != name || referenced.contains(*candidate)) continue;
    auto music = video::safe_child_path(music_dir, *candidate);
    if (!music) continue;
    auto music_type = entry_type(*music);
    if (!music_type) continue;
    if (*music_type == EntryType::Missing) {
      if (::unlink(marker.c_str()) == 0) (void)sync_path(retention);
      continue;
    }
    if (*music_type != EntryType::Regular) continue;
    struct stat candidate_info {};
    if (::stat(music->c_str(), &candidate_info) != 0) continue;
    // A clip may name the same file through another link.
    bool shared = false;
    for (const std::string& other : referenced) {
      auto other_path = video::safe_child_path(music_dir, other);
      struct stat other_info {};
      if (other_path && ::stat(other_path->c_str(), &other_info) == 0 && other_info.st_dev == candidate_info.st_dev &&
          other_info.st_ino == candidate_info.st_ino) {
        shared = true;
        break;
      }
    }
    if (shared) continue;
    // The file goes before its marker: a crash between the two leaves a
    // marker without a file, which the next collection removes.
    if (::unlink(music->c_str()) != 0) continue;
    if (::unlink(marker.c_str()) != 0) continue;
    (void)sync_path(music_dir);
    (void)sync_path(retention);
  }
}

}  // namespace

bool pid_alive(std::uint64_t pid) {
  if (pid == 0) return true;
  if (pid > static_cast<std::uint64_t>(INT_MAX)) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno != ESRCH;
}

std::expected<bool, Error> collection_in_progress(const fs::path& sessions_dir) {
  auto names = list_folder(sessions_dir);
  if (!names) return std::unexpected(names.error());
  for (const std::string& name : *names) {
    const fs::path path = sessions_dir / name;
    if (name == kClaimFile) {
      auto type = entry_type(path);
      if (!type) return std::unexpected(type.error());
      if (*type != EntryType::Regular) return true;
      auto text = read_nofollow(path);
      auto pid = text ? read_session_record(*text) : std::nullopt;
      if (!pid || pid_alive(*pid)) return true;
      continue;
    }
    if (name.starts_with(kClaimPrefix)) {
      const std::string_view rest = std::string_view(name).substr(kClaimPrefix.size());
      auto pid = parse_pid(rest.substr(0, rest.find('-')));
      if (!pid) return true;
      auto type = entry_type(path);
      if (!type) return std::unexpected(type.error());
      if (*type == EntryType::Missing) continue;
      if (*type != EntryType::Regular || pid_alive(*pid)) return true;
      if (::unlink(path.c_str()) != 0) {
        if (errno != ENOENT) return std::unexpected(io_error(errno));
      } else {
        (void)sync_path(sessions_dir);
      }
      continue;
    }
    if (!text::is_valid_utf8(name)) return true;
  }
  return false;
}

bool sweep_sessions(const fs::path& sessions_dir, const std::optional<fs::path>& own_session) {
  auto names = list_folder(sessions_dir);
  if (!names) return false;
  for (const std::string& name : *names) {
    const fs::path path = sessions_dir / name;
    if (own_session && (path.native() == own_session->native() || path == *own_session)) continue;
    if (name == kClaimFile || name.starts_with(kClaimPrefix)) continue;
    if (!text::is_valid_utf8(name)) return false;
    if (!name.starts_with(kSessionPrefix) || !name.ends_with(kSessionSuffix) ||
        name.size() < kSessionPrefix.size() + kSessionSuffix.size())
      return false;
    auto type = entry_type(path);
    if (!type) return false;
    if (*type == EntryType::Missing) continue;
    if (*type != EntryType::Regular) return false;
    const std::string_view middle =
        std::string_view(name).substr(kSessionPrefix.size(), name.size() - kSessionPrefix.size() - kSessionSuffix.size());
    // -1: the file does not read as a session record.
    std::int64_t recorded = -1;
    if (auto text = read_nofollow(path))
      if (auto record = read_session_record(*text)) recorded = *record;
    std::uint32_t pid = 0;
    if (const auto dash = middle.find('-'); dash != std::string_view::npos) {
      auto named = parse_pid(middle.substr(0, dash));
      if (!named) return false;
      if (recorded >= 0 && recorded != *named) return false;
      pid = *named;
    } else {
      if (recorded < 0) return false;
      pid = static_cast<std::uint32_t>(recorded);
    }
    if (pid_alive(pid)) return false;
    if (::unlink(path.c_str()) != 0) {
      if (errno != ENOENT) return false;
    } else {
      (void)sync_path(sessions_dir);
    }
  }
  return true;
}

std::expected<MusicSession, Error> register_session(const fs::path& project_dir) {
  if (!is_real_directory(project_dir)) return std::unexpected(invalid_input("invalid recording project folder"));
  const fs::path sessions = project_dir / kSessionsFolder;
  if (auto made = ensure_folder(sessions); !made) return std::unexpected(made.error());
  if (!is_real_directory(sessions)) return std::unexpected(invalid_input("invalid music session folder"));
  if (auto free = check_no_collection(sessions); !free) return std::unexpected(free.error());

  const fs::path session = sessions / fmt::format("{}{}{}", kSessionPrefix, unique_suffix(), kSessionSuffix);
  if (auto published = publish_file(session, fmt::format(R"({{"pid":{}}})", ::getpid())); !published)
    return std::unexpected(published.error());
  // Published first, checked second: a collector that claimed meanwhile
  // either sees this session or is seen here.
  if (auto free = check_no_collection(sessions); !free) {
    remove_and_sync(session);
    return std::unexpected(free.error());
  }
  return MusicSession{project_dir, session};
}

std::expected<void, Error> record_retained_music(const fs::path& project_path, std::string_view file_name) {
  auto music_dir = project::music_dir(project_path);
  if (!music_dir) return std::unexpected(invalid_input("not a recording project"));
  auto music = video::safe_child_path(*music_dir, file_name);
  if (!music) return std::unexpected(invalid_input("invalid music path"));
  auto type = entry_type(*music);
  if (!type) return std::unexpected(type.error());
  if (*type != EntryType::Regular) return std::unexpected(invalid_input("not a music file"));
  const fs::path project_dir = music_dir->parent_path();
  if (project_dir.empty()) return std::unexpected(invalid_input("music folder has no parent"));
  const fs::path retention = project_dir / kRetentionFolder;
  if (auto made = ensure_folder(retention); !made) return std::unexpected(made.error());
  if (!is_real_directory(retention)) return std::unexpected(invalid_input("invalid retention folder"));

  const fs::path marker = retention / json_file_name(file_name);
  const std::string content =
      json::write_compact(json::Json{{"fileName", std::string(file_name)}}, json::Solidus::plain).value_or("");
  const auto write_marker = [&]() -> std::expected<void, Error> {
    if (auto written = video::write_file_atomically(marker, content); !written)
      return std::unexpected(Error{ErrorKind::Io, written.error()});
    return {};
  };
  auto marker_type = entry_type(marker);
  if (!marker_type) return std::unexpected(marker_type.error());
  if (*marker_type == EntryType::Missing) return write_marker();
  if (*marker_type != EntryType::Regular) return std::unexpected(invalid_input("invalid music retention record"));
  auto text = read_nofollow(marker);
  auto existing = text ? read_candidate(*text) : std::nullopt;
  if (!existing) return write_marker();
  if (*existing == file_name) return sync_path(retention);
  return std::unexpected(Error{ErrorKind::InvalidData, "music retention marker name collision"});
}

bool has_retained_music(const fs::path& project_dir) {
  const fs::path retention = project_dir / kRetentionFolder;
  if (!is_real_directory(retention)) return false;
  auto names = list_folder(retention);
  return names && !names->empty();
}

void collect_unreferenced_music(const fs::path& project_dir, const std::optional<fs::path>& own_session) {
  const fs::path sessions = project_dir / kSessionsFolder;
  if (!is_real_directory(sessions)) return;
  if (auto busy = collection_in_progress(sessions); !busy || *busy) return;
  if (!has_retained_music(project_dir)) {
    (void)sweep_sessions(sessions, own_session);
    return;
  }
  const fs::path claim = sessions / fmt::format("{}{}", kClaimPrefix, unique_suffix());
  if (!publish_file(claim, "")) return;
  if (sweep_sessions(sessions, own_session)) {
    const fs::path music_dir = project_dir / "music";
    if (auto state = trusted_state(project_dir, music_dir)) {
      const fs::path retention = project_dir / kRetentionFolder;
      if (is_real_directory(retention)) collect_candidates(retention, music_dir, *state);
    }
  }
  remove_and_sync(claim);
}

}  // namespace marvokel::music_retention
