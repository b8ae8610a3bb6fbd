#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/history_store/HistoryItem.h"

// Thumbnails of history entries, cached in the config folder's "thumbnails"
// folder (names from history_store::plain/srgb_thumbnail_path).
namespace marvokel::history_window {

struct ThumbnailEntry {
  std::optional<std::filesystem::path> path;
  // Present in the recording bundle: microphone audio, system audio, camera
  // video, cursor data.
  std::array<bool, 4> features{};
  bool operator==(const ThumbnailEntry&) const = default;
};

struct ThumbnailJob {
  std::string id;
  std::string original_path;
  history_store::HistoryItemKind kind = history_store::HistoryItemKind::Screenshot;
};

// Cancelled by setting it; checked before each entry.
using CancelToken = std::shared_ptr<std::atomic<bool>>;

inline constexpr int kThumbnailMaxPixels = 300;
inline constexpr int kThumbnailJpegQuality = 80;

// Finds or makes each entry's thumbnail. Screenshots get a colour-converted
// JPEG of at most 300 px (made once, then reused); recordings only use a
// plain thumbnail already there. Failures log "[thumbnails] ..." and fall
// back to the plain thumbnail or none. Blocking: a background job.
std::vector<std::pair<std::string, ThumbnailEntry>> generate_thumbnails(const std::filesystem::path& config_dir,
                                                                        const std::vector<ThumbnailJob>& jobs,
                                                                        const CancelToken& token);

}  // namespace marvokel::history_window
