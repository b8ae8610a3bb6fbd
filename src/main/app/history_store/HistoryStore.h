#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/config/GeneralSections.h"
#include "app/history_store/HistoryItem.h"

// The operations on the capture history. Each reads history.json afresh and
// writes the whole list back while holding history_lock(); all of them block
// on file I/O, so call them from a background job. `config_dir` is the
// folder holding history.json and the thumbnails (config::config_dir()).
namespace marvokel::history_store {

struct HistoryDeleteOutcome {
  enum class Kind : std::uint8_t {
    Removed = 0,
    RemovedWithRecoveryCopy = 1,  // `recovery_path` names the copy left behind
    CleanupFailed = 2,            // files not all deleted; entry kept, index untouched
    PersistFailed = 3,            // files deleted, index write failed: `error`
    LoadFailed = 4,
    NotFound = 5,
  };
  Kind kind = Kind::Removed;
  std::string recovery_path;
  std::string error;
};

// The notice the editors post for a capture they deleted for good, while
// general.showDeletionNotifications is on: "Screenshot deleted" with the
// file name, or "Video deleted" / "The video has been permanently deleted".
std::pair<std::string, std::string> deletion_notice(HistoryItemKind kind, const std::filesystem::path& path);

// Deletes the first entry with this id and its files.
HistoryDeleteOutcome remove_item(const std::filesystem::path& config_dir, std::string_view id);

// As remove_item, matching the entry's original path; when no entry has the
// path its files (of `kind`) are still deleted.
HistoryDeleteOutcome remove_path(const std::filesystem::path& config_dir, const std::filesystem::path& path,
                                 HistoryItemKind kind);

struct ClearAllOutcome {
  std::vector<HistoryItem> retained;  // entries whose files could not be deleted
  std::optional<std::string> persist_error;
  std::optional<std::string> recovery_path;
  std::size_t retained_count = 0;
  bool written = false;
};

// Deletes every entry's files and keeps only the entries whose cleanup
// failed. The error is the read error (nothing was deleted).
std::expected<ClearAllOutcome, std::string> clear_all(const std::filesystem::path& config_dir);

struct HistoryAddReport {
  enum class Kind : std::uint8_t { NotAdded, Added, LoadFailed, SaveFailed, RestoreFailed };
  Kind kind = Kind::NotAdded;
  // Older entries kept indexed because their files could not be deleted, in
  // the order they were dropped.
  std::vector<std::string> retained_paths;
  std::vector<std::string> recovery_paths;
  bool limit_was_zero = false;
  std::string error;
};

// Puts `item` at the front of the index and prunes the oldest entries beyond
// `limit` (0 counts as 1, so the new capture is always kept), deleting their
// files unless a kept entry uses them. Only files below `capture_folders`
// (where the app saves screenshots and recordings) are ever deleted: a
// dropped entry with a file anywhere else leaves the index and keeps its
// files. Entries whose cleanup fails come back at the end of the index.
HistoryAddReport add_item(const std::filesystem::path& config_dir, HistoryItem item, std::uint64_t limit,
                          const std::vector<std::filesystem::path>& capture_folders = {});

// maxItems as the unsigned limit add_item takes: truncated, negative and NaN
// giving 0, a number too large for it the largest limit.
std::uint64_t limit_from_setting(double max_items);

// add_item with the history settings: nothing is added (NotAdded) when the
// history is turned off.
HistoryAddReport add_to_history(const std::filesystem::path& config_dir, HistoryItem item,
                                const config::HistoryConfig& settings);

// The toast (title, body) for an add report, or none when there is nothing
// to say. `capture_noun` is "screenshot" or "recording".
std::optional<std::pair<std::string, std::string>> report_prune_result(const HistoryAddReport& report,
                                                                       std::string_view capture_noun);

}  // namespace marvokel::history_store
