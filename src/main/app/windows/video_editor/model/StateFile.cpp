#include "app/windows/video_editor/model/StateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "app/video/files/AtomicWrite.h"
#include "app/video/project/ProjectPaths.h"
#include "common/files/FileIo.h"
#include "common/files/SyncDirectory.h"
#include "common/json/LastWins.h"
#include "common/json/RyuLayout.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace marvokel::model {

namespace fs = std::filesystem;

std::string state_text(const VideoEditorState& state, bool camera_track) {
  json::Json value = VideoEditorState::serialize(state);
  if (!camera_track) drop_camera_segments(value);
  return json::write_pretty_ryu(value);
}

bool save_state(const fs::path& recording, const VideoEditorState& state, bool camera_track) {
  const fs::path path = project::state_path(recording);
  std::error_code error;
  if (!fs::is_directory(path.parent_path(), error)) return false;
  if (!json::all_finite(VideoEditorState::serialize(state))) {
    log::error("video-editor", "failed to serialize state: {}", "a number is not finite");
    return false;
  }
  if (auto written = video::write_file_atomically(path, state_text(state, camera_track)); !written) {
    log::error("video-editor", "failed to save {}: {}", path.string(), written.error());
    return false;
  }
  return true;
}

LoadedState load_state(const fs::path& recording) {
  const fs::path path = project::state_path(recording);
  LoadedState damaged;
  damaged.damaged = true;
  auto text = files::read_file(path);
  if (!text) return files::is_missing_file_error(text.error()) ? LoadedState{} : damaged;
  if (!text::is_valid_utf8(*text)) return damaged;
  auto value = json::parse_last_wins(*text);
  if (!value) {
    log::error("video-editor", "failed to parse {}: {}", path.string(), value.error());
    return damaged;
  }
  auto state = VideoEditorState::deserialize(*value);
  if (!state) {
    log::error("video-editor", "failed to parse {}: {}", path.string(), state.error());
    return damaged;
  }
  return LoadedState{std::move(*state), value->is_object() && value->contains("cameraSegments"), false};
}

std::expected<std::optional<fs::path>, std::string> keep_damaged_state(const fs::path& recording,
                                                                       std::chrono::system_clock::time_point now) {
  const fs::path path = project::state_path(recording);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<fs::path>{};
    return std::unexpected(std::string(std::strerror(errno)));
  }
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  const std::string stem = fmt::format("{}.corrupt-{:04}{:02}{:02}T{:02}{:02}{:02}Z", path.filename().string(),
                                       utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                       utc.tm_sec);
  for (int n = 0; n < 1000; ++n) {
    const fs::path kept = path.parent_path() / (n == 0 ? stem : fmt::format("{}-{}", stem, n));
    // A second name for the same bytes: nothing is copied, and the rename
    // of the next save only takes the name "state.json" away from them.
    if (::link(path.c_str(), kept.c_str()) == 0) {
      (void)files::sync_directory(path.parent_path());
      return std::optional<fs::path>(kept);
    }
    if (errno == EEXIST) continue;
    // No hard links here (or not allowed): a copy of the bytes instead.
    auto text = files::read_file(path);
    if (!text) return std::unexpected(text.error().message());
    auto written = files::write_new_file(kept, *text, st.st_mode & 0777);
    if (!written && written.error() == std::errc::file_exists) continue;
    if (!written) return std::unexpected(written.error().message());
    (void)files::sync_directory(path.parent_path());
    return std::optional<fs::path>(kept);
  }
  return std::unexpected(std::string("no free name for a copy"));
}

std::string saved_at_text(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since = time.time_since_epoch();
  auto secs = floor<seconds>(since);
  const auto nanos = duration_cast<nanoseconds>(since - secs).count();
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm utc{};
  gmtime_r(&t, &utc);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) out += fmt::format(".{:03}", nanos / 1'000'000);
    else if (nanos % 1'000 == 0) out += fmt::format(".{:06}", nanos / 1'000);
    else out += fmt::format(".{:09}", nanos);
  }
  return out + "+00:00";
}

}  // namespace marvokel::model
