#include "app/windows/registry/WindowSizes.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "app/config/ConfigDir.h"
#include "common/files/FileIo.h"
#include "common/json/Json.h"
#include "common/json/PrettyWriter.h"

namespace marvokel::registry {
namespace {

namespace fs = std::filesystem;
using json::Json;

std::optional<float> number(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double wide = value.get<double>();
  // Out of a float's range the conversion is undefined; such values go to infinity.
  if (std::abs(wide) > std::numeric_limits<float>::max()) {
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(std::signbit(wide) ? -1 : 1));
  }
  return static_cast<float>(wide);
}

std::optional<WindowSize> size_from(const Json& value) {
  std::optional<float> width;
  std::optional<float> height;
  if (value.is_object()) {
    const auto w = value.find("width");
    const auto h = value.find("height");
    if (w == value.end() || h == value.end()) return std::nullopt;
    width = number(*w);
    height = number(*h);
  } else if (value.is_array() && value.size() == 2) {
    width = number(value[0]);
    height = number(value[1]);
  }
  if (!width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

// The double whose shortest digits are those of `value` as a float, so that
// 0.1f is written 0.1 rather than 0.10000000149011612.
double shortest(float value) {
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  double out = value;
  std::from_chars(digits, written.ptr, out);
  return out;
}

}  // namespace

std::optional<WindowSizeMap> parse_window_sizes(std::string_view text) {
  const auto parsed = json::parse_strict(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  WindowSizeMap sizes;
  for (auto entry = parsed->begin(); entry != parsed->end(); ++entry) {
    auto size = size_from(entry.value());
    if (!size) return std::nullopt;
    sizes.insert_or_assign(entry.key(), *size);
  }
  return sizes;
}

std::string serialize_window_sizes(const WindowSizeMap& sizes) {
  Json document = Json::object();
  for (const auto& [key, size] : sizes) {
    Json value = Json::object();
    value["width"] = shortest(size.width);
    value["height"] = shortest(size.height);
    document[key] = std::move(value);
  }
  return json::write_pretty(document);
}

void WindowSizeStore::load_locked() {
  if (loaded_) return;
  loaded_ = true;
  if (auto text = files::read_file(file_)) sizes_ = parse_window_sizes(*text).value_or(WindowSizeMap());
}

std::optional<WindowSize> WindowSizeStore::load(std::string_view key) {
  std::lock_guard lock(mutex_);
  load_locked();
  const auto found = sizes_.find(key);
  if (found == sizes_.end()) return std::nullopt;
  return found->second;
}

void WindowSizeStore::save(std::string_view key, float width, float height) {
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return;
  std::lock_guard lock(mutex_);
  load_locked();
  if (const auto found = sizes_.find(key); found != sizes_.end()) {
    constexpr float epsilon = std::numeric_limits<float>::epsilon();
    if (std::abs(found->second.width - width) < epsilon && std::abs(found->second.height - height) < epsilon) return;
    found->second = WindowSize{width, height};
  } else {
    sizes_.emplace(std::string(key), WindowSize{width, height});
  }
  std::error_code ignored;
  fs::create_directories(file_.parent_path(), ignored);
  fs::path temp = file_;
  temp += ".tmp";
  (void)files::write_private_file_atomically(file_, serialize_window_sizes(sizes_), temp);
}

namespace {

WindowSizeStore& store() {
  static WindowSizeStore instance(config::config_dir() / kWindowStateFileName);
  return instance;
}

}  // namespace

std::optional<WindowSize> load_window_size(std::string_view key) { return store().load(key); }
void save_window_size(std::string_view key, float width, float height) { store().save(key, width, height); }

}  // namespace marvokel::registry
