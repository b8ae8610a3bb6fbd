#include "app/windows/video_editor/audio/AddMusic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app/video/music_retention/MusicRetention.h"
#include "app/video/project/ProjectPaths.h"
#include "common/log/Log.h"
#include "common/os/ErrorText.h"
#include "common/os/UniqueFd.h"
#include "common/text/Utf8.h"

namespace marvokel::video_editor {

namespace {

namespace fs = std::filesystem;

// Whether `name` is free in the music folder: no entry of that name (links
// included) and no retention marker for it.
std::expected<bool, std::string> name_is_free(const fs::path& music_dir, const std::string& name) {
  struct stat info {};
  if (::lstat((music_dir / name).c_str(), &info) == 0) return false;
  if (errno != ENOENT) return std::unexpected(os::error_message(errno));
  const fs::path project_dir = music_dir.parent_path();
  if (project_dir.empty()) return std::unexpected(std::string("music folder has no parent"));
  const fs::path retention = project_dir / music_retention::kRetentionFolder;
  if (::lstat(retention.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    return std::unexpected(os::error_message(errno));
  }
  if (!S_ISDIR(info.st_mode)) return std::unexpected(std::string("invalid retention folder"));
  if (::lstat((retention / music_retention::json_file_name(name)).c_str(), &info) == 0) return false;
  if (errno == ENOENT) return true;
  return std::unexpected(os::error_message(errno));
}

bool copy_all(int from, int to, std::string& error) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = os::error_message(errno);
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        error = os::error_message(errno);
        return false;
      }
      done += put;
    }
  }
}

}  // namespace

std::string music_slug(std::string_view file_name) {
  std::string slug;
  slug.reserve(file_name.size());
  // Multi-byte characters become one "-" each.
  for (std::size_t i = 0; i < file_name.size();) {
    const auto c = static_cast<unsigned char>(file_name[i]);
    if (c < 0x80) {
      const bool digit = c >= '0' && c <= '9';
      const bool lower = c >= 'a' && c <= 'z';
      const bool upper = c >= 'A' && c <= 'Z';
      slug.push_back(digit || lower ? static_cast<char>(c) : upper ? static_cast<char>(c - 'A' + 'a') : '-');
      ++i;
      continue;
    }
    slug.push_back('-');
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    i += std::min(length, file_name.size() - i);
  }
  return slug;
}

std::string unique_music_id(const std::string& base, std::span<const model::MusicTrack> existing) {
  const auto taken = [&](const std::string& id) {
    return std::ranges::any_of(existing, [&](const model::MusicTrack& t) {
      return t.id == id || (t.group_id.empty() ? t.id : t.group_id) == id;
    });
  };
  if (!taken(base)) return base;
  for (std::size_t n = 1;; ++n) {
    std::string candidate = fmt::format("{}-{}", base, n);
    if (!taken(candidate)) return candidate;
  }
}

std::expected<ImportedMusic, std::string> import_music_file(const fs::path& recording_path, const fs::path& chosen,
                                                            double playhead,
                                                            std::span<const model::MusicTrack> existing,
                                                            const MusicDecoder& decode) {
  auto music_dir = project::music_dir(recording_path);
  if (!music_dir) return std::unexpected(std::string("this recording has no project folder"));
  std::error_code created;
  fs::create_directories(*music_dir, created);
  if (created) return std::unexpected("could not create the music folder: " + created.message());
  struct stat folder {};
  if (::lstat(music_dir->c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    return std::unexpected(std::string("the music folder is not a directory"));

  const std::string chosen_name = chosen.filename().string();
  if (chosen_name.empty() || !text::is_valid_utf8(chosen_name)) return std::unexpected(std::string("the file has no name"));
  os::UniqueFd source(::open(chosen.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) return std::unexpected("could not open the file: " + os::error_message(errno));

  const std::string stem_text = chosen.stem().string();
  const std::string stem = text::is_valid_utf8(stem_text) && !stem_text.empty() ? stem_text : "audio";
  const std::string ext = chosen.extension().string();

  std::string stored_name;
  os::UniqueFd stored;
  while (!stored) {
    for (std::size_t i = 1;; ++i) {
      std::string candidate = i == 1 ? chosen_name : fmt::format("{} ({}){}", stem, i, ext);
      auto free = name_is_free(*music_dir, candidate);
      if (!free) return std::unexpected("could not choose a music filename: " + free.error());
      if (*free) {
        stored_name = std::move(candidate);
        break;
      }
    }
    stored = os::UniqueFd(
        ::open((*music_dir / stored_name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Taken meanwhile by another writer: choose again.
    if (!stored && errno != EEXIST) return std::unexpected("could not create the file: " + os::error_message(errno));
  }
  const fs::path stored_path = *music_dir / stored_name;

  std::string copy_error;
  if (!copy_all(source.get(), stored.get(), copy_error)) {
    stored = os::UniqueFd();
    ::unlink(stored_path.c_str());
    return std::unexpected("could not copy the file: " + copy_error);
  }
  stored = os::UniqueFd();

  auto pcm = decode(stored_path);
  const double duration = pcm ? static_cast<double>(pcm->size() / 2) / audio::kSampleRate : 0.0;
  if (!(duration > 0)) {
    ::unlink(stored_path.c_str());
    return std::unexpected(std::string("Could not determine audio duration"));
  }

  const std::string slug = music_slug(stored_name);
  if (auto recorded = music_retention::record_retained_music(recording_path, stored_name); !recorded)
    log::error("video-editor", "could not record imported music: {}", recorded.error().message);

  model::MusicTrack clip;
  clip.group_id = "music-" + slug;
  clip.id = unique_music_id(clip.group_id, existing);
  const std::string stored_stem = fs::path(stored_name).stem().string();
  clip.name = stored_stem.empty() ? stored_name : stored_stem;
  clip.source = "music";
  clip.file_name = stored_name;
  clip.volume = 0.8;
  clip.enabled = true;
  clip.start_time = playhead;
  clip.end_time = playhead + duration;
  clip.original_duration = duration;
  clip.trim_start = 0;
  clip.trim_end = 0;
  clip.speed = 1.0;
  return ImportedMusic{std::move(clip), stored_path};
}

}  // namespace marvokel::video_editor
