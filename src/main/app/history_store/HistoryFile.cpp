#include "app/history_store/HistoryFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "common/files/FileIo.h"
#include "common/json/PrettyWriter.h"

namespace marvokel::history_store {
namespace {

namespace fs = std::filesystem;

std::string error_text(int err) { return fmt::format("{} (os error {})", std::generic_category().message(err), err); }

// Something at the path (not following a final link) is used in its
// canonical form, so that a linked history.json is written at its target.
std::expected<fs::path, std::string> resolve(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;
    return std::unexpected(error_text(errno));
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::unexpected(error_text(ec.value()));
  return canonical;
}

}  // namespace

std::mutex& history_lock() {
  static std::mutex lock;
  return lock;
}

fs::path history_file(const fs::path& config_dir) { return config_dir / "history.json"; }
fs::path thumbnails_dir(const fs::path& config_dir) { return config_dir / "thumbnails"; }

std::expected<std::vector<HistoryItem>, std::string> read_items(const fs::path& path) {
  auto resolved = resolve(path);
  if (!resolved) return std::unexpected(resolved.error());
  auto text = files::read_file(*resolved);
  if (!text) {
    if (text.error() == std::errc::no_such_file_or_directory) return std::vector<HistoryItem>{};
    return std::unexpected(error_text(text.error().value()));
  }
  auto parsed = json::parse_strict(*text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_array()) return std::unexpected(fmt::format("history is not a JSON array: {}", parsed->type_name()));
  std::vector<HistoryItem> items;
  items.reserve(parsed->size());
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    auto item = item_from_json((*parsed)[i]);
    if (!item) return std::unexpected(fmt::format("entry {}: {}", i, item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

std::vector<HistoryItem> read_items_or_empty(const fs::path& config_dir) {
  std::lock_guard lock(history_lock());
  const auto file = history_file(config_dir);
  auto items = read_items(file);
  if (!items) {
    fmt::print(stderr, "[history] failed to load {}: {}\n", file.string(), items.error());
    return {};
  }
  return std::move(*items);
}

std::string serialize_items(const std::vector<HistoryItem>& items) {
  json::Json array = json::Json::array();
  for (const auto& item : items) array.push_back(item_to_json(item));
  return json::write_pretty(array);
}

std::expected<files::SafeWriteSaved, std::string> write_items(const fs::path& path,
                                                              const std::vector<HistoryItem>& items) {
  auto resolved = resolve(path);
  if (!resolved) return std::unexpected(resolved.error());
  if (fs::path parent = resolved->parent_path(); !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(error_text(ec.value()));
  }
  auto written = files::write_screenshot_safely(*resolved, serialize_items(items));
  if (!written) return std::unexpected(written.error().message);
  return *written;
}

}  // namespace marvokel::history_store
