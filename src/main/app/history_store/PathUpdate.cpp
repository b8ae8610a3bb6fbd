#include "app/history_store/PathUpdate.h"

#include <algorithm>
#include <mutex>

#include "app/history_store/HistoryFile.h"
#include "app/history_store/ItemFiles.h"
#include "common/log/Log.h"

namespace marvokel::history_store {

namespace fs = std::filesystem;

PathUpdateOutcome update_entry_path(const fs::path& config_dir, std::string_view old_path,
                                    std::string_view new_path) {
  std::lock_guard lock(history_lock());
  const fs::path file = history_file(config_dir);
  auto items = read_items(file);
  if (!items) {
    log::error("history", "failed to load before updating path: {}", items.error());
    return {PathUpdateOutcome::Kind::Failed, items.error()};
  }
  auto entry = std::find_if(items->begin(), items->end(),
                            [&](const HistoryItem& item) { return item.original_path == old_path; });
  if (entry == items->end()) return {PathUpdateOutcome::Kind::Untouched, {}};
  entry->original_path = std::string(new_path);
  auto written = write_items(file, *items);
  if (!written) {
    log::error("history", "failed to persist updated path: {}", written.error());
    return {PathUpdateOutcome::Kind::Failed, written.error()};
  }
  if (written->recovery_path) return {PathUpdateOutcome::Kind::RecoveryCopy, written->recovery_path->string()};
  return {PathUpdateOutcome::Kind::Updated, {}};
}

void move_thumbnails(const fs::path& config_dir, std::string_view old_path, std::string_view new_path) {
  const std::pair<fs::path, fs::path> moves[] = {
      {plain_thumbnail_path(config_dir, old_path), plain_thumbnail_path(config_dir, new_path)},
      {srgb_thumbnail_path(config_dir, old_path), srgb_thumbnail_path(config_dir, new_path)},
  };
  for (const auto& [from, to] : moves) {
    std::error_code error;
    if (!fs::is_regular_file(from, error)) continue;
    fs::create_directories(to.parent_path(), error);
    fs::rename(from, to, error);
  }
}

}  // namespace marvokel::history_store
