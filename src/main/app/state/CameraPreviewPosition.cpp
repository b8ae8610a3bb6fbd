#include "app/state/CameraPreviewPosition.h"

#include <limits>

#include "common/json/Json.h"

namespace marvokel::state {

std::optional<PreviewPoint> CameraPreviewPosition::get() const {
  std::lock_guard lock(mutex_);
  return point_;
}

void CameraPreviewPosition::set(PreviewPoint point) {
  std::lock_guard lock(mutex_);
  point_ = point;
}

CameraPreviewPosition& camera_preview_position() {
  static CameraPreviewPosition slot;
  return slot;
}

}  // namespace marvokel::state

namespace marvokel::main {
namespace {

std::optional<std::int32_t> int32_member(const json::Json& data, const char* key) {
  if (!data.is_object()) return std::nullopt;
  const auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  return std::nullopt;
}

}  // namespace

void camera_preview_moved(const std::string& event, const json::Json& data, state::CameraPreviewPosition& slot) {
  if (event != "camera-preview:position-changed") return;
  const auto x = int32_member(data, "x");
  const auto y = int32_member(data, "y");
  if (!x || !y) return;
  slot.set({*x, *y});
}

void camera_preview_moved(const std::string& event, const json::Json& data) {
  camera_preview_moved(event, data, state::camera_preview_position());
}

}  // namespace marvokel::main
