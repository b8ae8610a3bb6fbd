#include "app/history_store/HistoryFile.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "common/files/FileIo.h"
#include "common/files/SyncDirectory.h"
#include "common/files/TemporaryNames.h"
#include "common/json/PrettyWriter.h"
#include "common/log/Log.h"
#include "common/os/ErrorText.h"

namespace marvokel::history_store {
namespace {

namespace fs = std::filesystem;

// Something at the path (not following a final link) is used in its
// canonical form, so that a linked history.json is written at its target.
std::expected<fs::path, std::string> resolve(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;
    return std::unexpected(os::error_message_with_code(errno));
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::unexpected(os::error_message_with_code(ec.value()));
  return canonical;
}

constexpr std::string_view kTemporarySuffix = ".tmp";
// The private copies of the in-place writer that older builds used.
constexpr std::string_view kLegacyCopyPrefix = ".marvokel-save-";

files::NameCounter temporary_names;

// ".history.json.<pid>.<n>.tmp" beside the index.
std::string temporary_prefix(const fs::path& file) { return "." + file.filename().string() + "."; }

// The process that wrote a temporary file, from its name.
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return files::name_pid(name.substr(0, dot));
}

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Writes the whole index beside `file` and renames it over `file`: a crash
// at any point leaves the old index or the new one, never a part. The index
// names every capture and holds their editor documents: private, also where
// an earlier version left it open.
std::expected<void, std::string> replace_file(const fs::path& file, std::string_view bytes) {
  const auto stamp = temporary_names.next();
  const fs::path temporary =
      file.parent_path() /
      fmt::format("{}{}.{}{}", temporary_prefix(file), stamp.pid, stamp.count, kTemporarySuffix);
  auto written = files::write_private_file_atomically(file, bytes, temporary);
  if (!written) return std::unexpected(os::error_message_with_code(written.error().value()));
  return {};
}

// Copies of the index that a write left behind: temporary files of writers
// that are gone (or of this process, which writes under the history lock),
// and the private copies of older builds' in-place writes. Each is a
// candidate only when it reads as a whole index.
struct LeftoverCopy {
  fs::path path;
  std::vector<HistoryItem> items;
  std::string text;
  fs::file_time_type written;
};

std::vector<fs::path> leftover_names(const fs::path& file) {
  std::vector<fs::path> out;
  const std::string prefix = temporary_prefix(file);
  std::error_code ec;
  fs::directory_iterator it(file.parent_path(), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (const auto owner = temporary_owner(name, prefix)) {
      if (*owner == ::getpid() || !process_alive(*owner)) out.push_back(it->path());
    } else if (name.starts_with(kLegacyCopyPrefix)) {
      out.push_back(it->path());
    }
  }
  return out;
}

std::optional<LeftoverCopy> read_leftover(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
  auto text = files::read_file(path);
  if (!text) return std::nullopt;
  auto items = parse_items(*text);
  if (!items) return std::nullopt;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return LeftoverCopy{path, std::move(*items), std::move(*text), written};
}

}  // namespace

std::optional<std::vector<HistoryItem>> restore_leftover_copy(const fs::path& file, bool keep_broken) {
  std::optional<LeftoverCopy> newest;
  for (const auto& name : leftover_names(file)) {
    auto copy = read_leftover(name);
    if (copy && (!newest || copy->written > newest->written)) newest = std::move(copy);
  }
  if (!newest) return std::nullopt;
  if (keep_broken) {
    // The broken bytes keep a name of their own; the rename below only
    // takes "history.json" away from them.
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    int linked = -1;
    for (int n = 0; n < 100 && linked != 0; ++n) {
      const fs::path kept = file.parent_path() / fmt::format("{}.corrupt-{}{}", file.filename().string(), now,
                                                             n == 0 ? std::string() : fmt::format("-{}", n));
      linked = ::link(file.c_str(), kept.c_str());
      if (linked != 0 && errno != EEXIST) break;
    }
    if (linked != 0) {
      log::error("history", "could not keep the unreadable {} aside: {}", file.string(),
                 os::error_message_with_code(errno));
      return std::nullopt;
    }
  }
  if (auto written = replace_file(file, newest->text); !written) {
    log::error("history", "could not restore {} from {}: {}", file.string(), newest->path.string(),
               written.error());
    return std::nullopt;
  }
  log::warning("history", "restored {} from {}", file.string(), newest->path.string());
  remove_leftover_copies(file);
  return std::move(newest->items);
}

void remove_leftover_copies(const fs::path& file) {
  bool removed = false;
  for (const auto& name : leftover_names(file)) {
    const bool temporary = !name.filename().string().starts_with(kLegacyCopyPrefix);
    // Another file's private copy is not ours to remove.
    if (!temporary && !read_leftover(name)) continue;
    removed |= ::unlink(name.c_str()) == 0;
  }
  if (removed) (void)files::sync_directory(file.parent_path());
}

std::mutex& history_lock() {
  static std::mutex lock;
  return lock;
}

fs::path history_file(const fs::path& config_dir) { return config_dir / "history.json"; }
fs::path thumbnails_dir(const fs::path& config_dir) { return config_dir / "thumbnails"; }

std::expected<std::vector<HistoryItem>, std::string> parse_items(std::string_view text) {
  auto parsed = json::parse_strict(text);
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

std::expected<std::vector<HistoryItem>, std::string> read_items(const fs::path& path) {
  auto resolved = resolve(path);
  if (!resolved) return std::unexpected(resolved.error());
  auto text = files::read_file(*resolved);
  if (!text) {
    if (text.error() == std::errc::no_such_file_or_directory) return std::vector<HistoryItem>{};
    return std::unexpected(os::error_message_with_code(text.error().value()));
  }
  auto items = text->empty() ? std::unexpected(std::string("the file is empty")) : parse_items(*text);
  if (items) return items;
  // An empty or broken index with a whole copy left beside it by a write
  // that did not finish: the copy comes back, the broken file is kept.
  if (auto restored = restore_leftover_copy(*resolved, !text->empty())) return std::move(*restored);
  return items;
}

std::expected<std::vector<HistoryItem>, std::string> load_items(const fs::path& config_dir) {
  std::lock_guard lock(history_lock());
  const auto file = history_file(config_dir);
  auto items = read_items(file);
  if (!items) log::error("history", "failed to load {}: {}", file.string(), items.error());
  return items;
}

std::vector<HistoryItem> read_items_or_empty(const fs::path& config_dir) {
  auto items = load_items(config_dir);
  return items ? std::move(*items) : std::vector<HistoryItem>{};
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
    if (ec) return std::unexpected(os::error_message_with_code(ec.value()));
  }
  if (auto written = replace_file(*resolved, serialize_items(items)); !written) return std::unexpected(written.error());
  // The index on disk is whole: copies left by earlier writes are no longer needed.
  remove_leftover_copies(*resolved);
  return files::SafeWriteSaved{};
}

}  // namespace marvokel::history_store
