#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The last size of the resizable editor windows, kept across runs in
// window-state.json in the config folder. Any thread.
namespace marvokel::registry {

inline constexpr std::string_view kWindowStateFileName = "window-state.json";
inline constexpr std::string_view kScreenshotEditorKey = "screenshot-editor";
inline constexpr std::string_view kVideoEditorKey = "video-editor";

// In the UI toolkit's logical pixels.
struct WindowSize {
  float width = 0;
  float height = 0;
  bool operator==(const WindowSize&) const = default;
};

using WindowSizeMap = std::map<std::string, WindowSize, std::less<>>;

// The top-left corner (screen coordinates) of a window that comes back where
// it was; kept as "x" and "y" beside the size of its key.
struct WindowPosition {
  float x = 0;
  float y = 0;
  bool operator==(const WindowPosition&) const = default;
};

using WindowPositionMap = std::map<std::string, WindowPosition, std::less<>>;

// The positions of the keys whose object value has numeric "x" and "y".
WindowPositionMap parse_window_positions(std::string_view text);

// window-state.json: {"key": {"width": w, "height": h}, ...}; a value may also
// be [w, h], and other members of a value are skipped. None when any part is
// invalid (a missing width or height, a wrong type, a duplicate key).
std::optional<WindowSizeMap> parse_window_sizes(std::string_view text);

// Two-space indentation; each number with the fewest digits that read back
// to the same 32-bit float.
std::string serialize_window_sizes(const WindowSizeMap& sizes, const WindowPositionMap& positions = {});

// The sizes of one file, read on first use and then kept: edits made to the
// file meanwhile are lost at the next save. One lock covers the whole load,
// compare and write.
class WindowSizeStore {
 public:
  explicit WindowSizeStore(std::filesystem::path file) : file_(std::move(file)) {}

  // The size as stored; callers fit it to the screen. A missing or damaged
  // file gives no sizes.
  std::optional<WindowSize> load(std::string_view key);

  // Ignores sizes that are not finite and positive, and sizes within a float
  // epsilon of the stored one. Otherwise rewrites the whole file through a
  // temporary file and a rename, so a crash leaves the old or the new file,
  // never a torn one; a failed write is ignored and the size stays
  // remembered for this run.
  void save(std::string_view key, float width, float height);

  std::optional<WindowPosition> load_position(std::string_view key);
  // save, and the position with it (when finite).
  void save_geometry(std::string_view key, float x, float y, float width, float height);

 private:
  void load_locked();
  void write_locked();

  const std::filesystem::path file_;
  std::mutex mutex_;
  bool loaded_ = false;   // guarded by mutex_
  WindowSizeMap sizes_;   // guarded by mutex_
  WindowPositionMap positions_;  // guarded by mutex_
};

// The store of window-state.json in the config folder (resolved on first use).
std::optional<WindowSize> load_window_size(std::string_view key);
void save_window_size(std::string_view key, float width, float height);
std::optional<WindowPosition> load_window_position(std::string_view key);
void save_window_geometry(std::string_view key, float x, float y, float width, float height);

}  // namespace marvokel::registry
