#include "app/history_store/HistoryStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "app/history_store/HistoryFile.h"
#include "app/history_store/ItemFiles.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace marvokel::history_store {
namespace {

namespace fs = std::filesystem;
using DeleteKind = HistoryDeleteOutcome::Kind;
using AddKind = HistoryAddReport::Kind;

// Deletes the files of items[index], drops it and writes the rest.
HistoryDeleteOutcome remove_at(const fs::path& config_dir, std::vector<HistoryItem>& items, std::size_t index,
                               std::string_view persist_log) {
  const HistoryItem& item = items[index];
  if (!delete_item_files(config_dir, item.original_path, item.kind)) return {DeleteKind::CleanupFailed, {}, {}};
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  auto written = write_items(history_file(config_dir), items);
  if (!written) {
    log::write(log::Level::error, fmt::format(fmt::runtime(persist_log), written.error()));
    return {DeleteKind::PersistFailed, {}, written.error()};
  }
  if (written->recovery_path) return {DeleteKind::RemovedWithRecoveryCopy, written->recovery_path->string(), {}};
  return {DeleteKind::Removed, {}, {}};
}

}  // namespace

HistoryDeleteOutcome remove_item(const fs::path& config_dir, std::string_view id) {
  std::lock_guard lock(history_lock());
  auto items = read_items(history_file(config_dir));
  if (!items) {
    log::error("history", "failed to load before deleting item: {}", items.error());
    return {DeleteKind::LoadFailed, {}, items.error()};
  }
  for (std::size_t i = 0; i < items->size(); ++i)
    if ((*items)[i].id == id)
      return remove_at(config_dir, *items, i,
                       "[history] failed to persist index after deleting item: {}");
  return {DeleteKind::NotFound, {}, {}};
}

HistoryDeleteOutcome remove_path(const fs::path& config_dir, const fs::path& path, HistoryItemKind kind) {
  std::lock_guard lock(history_lock());
  auto items = read_items(history_file(config_dir));
  if (!items) {
    log::error("history", "failed to load before deleting path: {}", items.error());
    return {DeleteKind::LoadFailed, {}, items.error()};
  }
  const std::string text = text::sanitize_utf8(path.native());
  for (std::size_t i = 0; i < items->size(); ++i)
    if ((*items)[i].original_path == text)
      return remove_at(config_dir, *items, i,
                       "[history] failed to persist index after deleting path: {}");
  if (!delete_item_files(config_dir, path, kind)) return {DeleteKind::CleanupFailed, {}, {}};
  return {DeleteKind::Removed, {}, {}};
}

std::expected<ClearAllOutcome, std::string> clear_all(const fs::path& config_dir) {
  std::lock_guard lock(history_lock());
  auto items = read_items(history_file(config_dir));
  if (!items) return std::unexpected(items.error());
  ClearAllOutcome outcome;
  for (const auto& item : *items)
    if (!delete_item_files(config_dir, item.original_path, item.kind)) outcome.retained.push_back(item);
  outcome.retained_count = outcome.retained.size();
  auto written = write_items(history_file(config_dir), outcome.retained);
  if (!written) {
    log::error("history", "failed to persist index after clearing: {}", written.error());
    outcome.persist_error = written.error();
  } else {
    outcome.written = true;
    if (written->recovery_path) outcome.recovery_path = written->recovery_path->string();
  }
  return outcome;
}

HistoryAddReport add_item(const fs::path& config_dir, HistoryItem item, std::uint64_t limit,
                          const std::vector<fs::path>& capture_folders) {
  std::lock_guard lock(history_lock());
  const fs::path file = history_file(config_dir);
  HistoryAddReport report;
  auto loaded = read_items(file);
  if (!loaded) {
    log::error("history", "failed to load before adding item: {}", loaded.error());
    report.kind = AddKind::LoadFailed;
    report.error = loaded.error();
    return report;
  }
  std::vector<HistoryItem> items = std::move(*loaded);
  items.insert(items.begin(), std::move(item));

  report.limit_was_zero = limit == 0;
  const std::uint64_t effective = limit == 0 ? 1 : limit;
  std::vector<HistoryItem> dropped;  // oldest first
  while (items.size() > effective) {
    dropped.push_back(std::move(items.back()));
    items.pop_back();
  }

  auto record_warning = [&](const files::SafeWriteSaved& saved) {
    if (saved.recovery_path) report.recovery_paths.push_back(saved.recovery_path->string());
  };
  auto written = write_items(file, items);
  if (!written) {
    log::error("history", "failed to save after adding item: {}", written.error());
    report.kind = AddKind::SaveFailed;
    report.error = written.error();
    return report;
  }
  record_warning(*written);

  std::vector<HistoryItem> retained;
  if (!dropped.empty()) {
    const std::vector<fs::path> owned_folders = normalized_folders(capture_folders);
    std::vector<AssetPath> kept_assets;
    bool kept_known = true;
    for (const auto& kept : items) {
      auto assets = asset_paths(kept);
      if (!assets) {
        kept_known = false;
        break;
      }
      kept_assets.insert(kept_assets.end(), assets->begin(), assets->end());
    }
    for (auto& old : dropped) {
      if (!kept_known) {
        retained.push_back(std::move(old));
        continue;
      }
      auto assets = asset_paths(old);
      if (!assets) {
        retained.push_back(std::move(old));
        continue;
      }
      bool shared = false;
      for (const auto& a : *assets)
        for (const auto& k : kept_assets)
          if (assets_overlap(a, k)) shared = true;
      if (shared) continue;  // a kept entry still uses these files
      // Files the app did not save into its own folders are the user's.
      const bool owned = std::ranges::all_of(*assets, [&](const AssetPath& a) { return lies_below_any(a, owned_folders); });
      if (!owned) continue;
      if (!delete_item_files(config_dir, old.original_path, old.kind)) retained.push_back(std::move(old));
    }
  }
  for (const auto& r : retained) report.retained_paths.push_back(r.original_path);

  if (!retained.empty()) {
    for (auto it = retained.rbegin(); it != retained.rend(); ++it) items.push_back(*it);
    auto restored = write_items(file, items);
    if (!restored) {
      log::error("history", "failed to restore cleanup-retained entries: {}", restored.error());
      report.kind = AddKind::RestoreFailed;
      report.error = restored.error();
      return report;
    }
    record_warning(*restored);
  }
  report.kind = AddKind::Added;
  for (const auto& path : report.recovery_paths) log::warning("history", "recovery copy remains at {}", path);
  return report;
}

std::uint64_t limit_from_setting(double max_items) {
  // Truncated; a negative or NaN setting is 0, which keeps only the new capture.
  if (!(max_items > 0)) return 0;
  if (max_items >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(max_items);
}

HistoryAddReport add_to_history(const fs::path& config_dir, HistoryItem item, const config::HistoryConfig& settings) {
  if (!settings.enabled) return {};
  return add_item(config_dir, std::move(item), limit_from_setting(settings.max_items));
}

std::optional<std::pair<std::string, std::string>> report_prune_result(const HistoryAddReport& report,
                                                                       std::string_view capture_noun) {
  constexpr std::string_view kLimitZero = "The configured limit was zero, so the new capture was retained";
  auto join = [](const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out += separator;
      out += parts[i];
    }
    return out;
  };
  std::vector<std::string> parts;
  switch (report.kind) {
    case AddKind::NotAdded:
      return std::nullopt;
    case AddKind::Added:
      if (report.retained_paths.empty() && report.recovery_paths.empty() && !report.limit_was_zero) return std::nullopt;
      if (report.limit_was_zero) parts.emplace_back(kLimitZero);
      if (!report.retained_paths.empty())
        parts.push_back(fmt::format("{} older history item(s) could not be cleaned up and remain indexed: {}",
                                    report.retained_paths.size(), join(report.retained_paths, ", ")));
      for (const auto& path : report.recovery_paths) parts.push_back(fmt::format("A history recovery copy remains at {}", path));
      return std::pair{std::string("History update warning"), join(parts, ". ")};
    case AddKind::LoadFailed:
    case AddKind::SaveFailed:
      return std::pair{std::string("History update failed"),
                       fmt::format("The {} was saved but could not be added to history: {}", capture_noun, report.error)};
    case AddKind::RestoreFailed:
      if (report.limit_was_zero) parts.emplace_back(kLimitZero);
      parts.push_back(fmt::format(
          "The {} was saved, but cleanup failed for {} older item(s); their assets may be partially removed and their "
          "history entries could not be restored: {}. {}",
          capture_noun, report.retained_paths.size(), join(report.retained_paths, ", "), report.error));
      for (const auto& path : report.recovery_paths) parts.push_back(fmt::format("A history recovery copy remains at {}", path));
      return std::pair{std::string("History update failed"), join(parts, ". ")};
  }
  return std::nullopt;
}

std::pair<std::string, std::string> deletion_notice(HistoryItemKind kind, const std::filesystem::path& path) {
  if (kind == HistoryItemKind::Video) return {"Video deleted", "The video has been permanently deleted"};
  return {"Screenshot deleted", path.filename().string()};
}

}  // namespace marvokel::history_store
