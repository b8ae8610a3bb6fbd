#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/history_store/HistoryItem.h"
#include "common/files/SafeWrite.h"

// history.json: the index of past captures, newest first. Reading and
// writing here take no lock; every read-modify-write sequence holds
// history_lock() from before its read until after its last write.
namespace marvokel::history_store {

// The process-wide lock around every read-modify-write of history.json,
// also taken by components that update entries in place.
std::mutex& history_lock();

// <config dir>/history.json and <config dir>/thumbnails.
std::filesystem::path history_file(const std::filesystem::path& config_dir);
std::filesystem::path thumbnails_dir(const std::filesystem::path& config_dir);

// The whole index. A missing file reads as an empty list; anything else that
// is not a strictly valid index (see item_from_json) fails the whole read.
std::expected<std::vector<HistoryItem>, std::string> read_items(const std::filesystem::path& path);

// The index as readers that cannot act on an error see it: read under
// history_lock(); an unreadable file prints "[history] failed to load {}: {}"
// and gives no entries.
std::vector<HistoryItem> read_items_or_empty(const std::filesystem::path& config_dir);

// Writes the whole index pretty-printed through the safe in-place write,
// creating missing folders first. A saved result may carry the warning of a
// recovery copy that could not be removed (its path in `recovery_path`).
std::expected<files::SafeWriteSaved, std::string> write_items(const std::filesystem::path& path,
                                                              const std::vector<HistoryItem>& items);

// The bytes write_items puts in the file.
std::string serialize_items(const std::vector<HistoryItem>& items);

}  // namespace marvokel::history_store
