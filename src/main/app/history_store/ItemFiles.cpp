#include "app/history_store/ItemFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "app/history_store/HistoryFile.h"
#include "app/video/project/ProjectPaths.h"
#include "common/crypto/Bytes.h"
#include "common/crypto/Digest.h"
#include "common/encoding/Hex.h"
#include "common/files/FileIo.h"
#include "common/os/ErrorText.h"
#include "common/text/Utf8.h"

namespace marvokel::history_store {
namespace {

namespace fs = std::filesystem;

std::string thumbnail_stem(std::string_view original_path) {
  std::string text = text::sanitize_utf8(original_path);
  return encoding::hex_lower(crypto::md5(crypto::bytes_of(text)));
}

// "Exists" follows links, as the deletions below do.
bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The nine files of a plain video, in deletion order.
std::vector<fs::path> plain_video_files(const fs::path& video) {
  return {video,
          project::system_audio_path(video),
          project::mic_audio_path(video),
          project::cursor_data_path(video),
          project::camera_video_path(video),
          project::camera_data_path(video),
          project::keys_data_path(video),
          project::state_path(video),
          project::subtitle_path(video)};
}

std::expected<void, std::string> remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(os::error_message_with_code(errno));
  return {};
}

std::expected<fs::path, std::string> normalize(const fs::path& path) {
  fs::path absolute = path;
  if (!absolute.is_absolute()) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::unexpected(os::error_message_with_code(errno));
    absolute = fs::path(cwd) / path;
  }
  // Canonicalise the longest part that exists, then append the rest.
  fs::path out = "/";
  bool existing = true;
  for (const auto& component : absolute.relative_path()) {
    if (component.empty()) continue;
    if (existing) {
      fs::path next = out / component;
      std::unique_ptr<char, decltype(&std::free)> real(::realpath(next.c_str(), nullptr), &std::free);
      if (real) {
        out = real.get();
        continue;
      }
      existing = false;
    }
    if (component == ".") continue;
    if (component == "..") return std::unexpected(fmt::format("cannot normalise {}: \"..\" after a missing folder", path.string()));
    out /= component;
  }
  return out;
}

// Whether `inner` is `outer` or lies below it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

bool same_components(const fs::path& a, const fs::path& b) { return within(a, b) && within(b, a); }

}  // namespace

fs::path plain_thumbnail_path(const fs::path& config_dir, std::string_view original_path) {
  return thumbnails_dir(config_dir) / (thumbnail_stem(original_path) + ".jpg");
}

fs::path srgb_thumbnail_path(const fs::path& config_dir, std::string_view original_path) {
  return thumbnails_dir(config_dir) / (thumbnail_stem(original_path) + ".srgb.jpg");
}

void remove_thumbnails(const fs::path& config_dir, std::string_view original_path) {
  for (const fs::path& thumb : {plain_thumbnail_path(config_dir, original_path), srgb_thumbnail_path(config_dir, original_path)})
    if (files::is_regular_file(thumb)) ::unlink(thumb.c_str());
}

std::expected<void, std::string> delete_item_files(const fs::path& config_dir, const fs::path& original_path,
                                                   HistoryItemKind kind) {
  if (kind == HistoryItemKind::Video) {
    if (auto bundle = project::bundle_dir(original_path)) {
      if (path_exists(*bundle)) {
        std::error_code ec;
        fs::remove_all(*bundle, ec);
        if (ec) return std::unexpected(os::error_message_with_code(ec.value()));
      }
    } else {
      for (const fs::path& file : plain_video_files(original_path)) {
        if (!path_exists(file)) continue;
        if (auto removed = remove_file(file); !removed) return removed;
      }
    }
  } else if (path_exists(original_path)) {
    if (auto removed = remove_file(original_path); !removed) return removed;
  }
  remove_thumbnails(config_dir, text::sanitize_utf8(original_path.native()));
  return {};
}

std::expected<std::vector<AssetPath>, std::string> asset_paths(const HistoryItem& item) {
  std::vector<AssetPath> raw;
  fs::path path = item.original_path;
  if (item.kind == HistoryItemKind::Screenshot) {
    raw.push_back({path, false});
  } else if (auto bundle = project::bundle_dir(path)) {
    raw.push_back({*bundle, true});
  } else {
    for (auto& file : plain_video_files(path)) raw.push_back({file, false});
  }
  for (auto& asset : raw) {
    auto normal = normalize(asset.path);
    if (!normal) return std::unexpected(normal.error());
    asset.path = std::move(*normal);
  }
  return raw;
}

bool assets_overlap(const AssetPath& a, const AssetPath& b) {
  if (same_components(a.path, b.path)) return true;
  if (a.folder && within(b.path, a.path)) return true;
  if (b.folder && within(a.path, b.path)) return true;
  return false;
}

std::vector<fs::path> normalized_folders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> out;
  for (const auto& folder : folders)
    if (auto normal = normalize(folder)) out.push_back(std::move(*normal));
  return out;
}

bool lies_below_any(const AssetPath& asset, const std::vector<fs::path>& folders) {
  return std::ranges::any_of(folders, [&](const fs::path& folder) {
    return within(asset.path, folder) && !same_components(asset.path, folder);
  });
}

}  // namespace marvokel::history_store
