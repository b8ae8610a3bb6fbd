#include "daemon/ScrollCaptureParams.h"

#include <limits>

#include "daemon/ParamLookup.h"

namespace marvokel::daemon {

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();

const char kBadArea[] = "start requires valid x, y, width, height";

// An integer JSON number (never a fraction, a Bool or text) within [low, high].
std::optional<std::int64_t> wholeNumberIn(const protocol::AnyCodable& value, std::int64_t low, std::int64_t high) {
  if (!value.value().is_number_integer()) return std::nullopt;
  if (value.value().is_number_unsigned() && value.value().get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
    return std::nullopt;
  }
  const auto n = value.value().get<std::int64_t>();
  if (n < low || n > high) return std::nullopt;
  return n;
}

std::optional<protocol::AnyCodable> present(const std::optional<protocol::Params>& params, const char* key) {
  auto value = param(params, key);
  if (value && value->isNull()) return std::nullopt;
  return value;
}

}  // namespace

std::expected<ScrollStartRequest, std::string> parseScrollStart(const std::optional<protocol::Params>& params) {
  ScrollStartRequest request;
  std::int64_t values[4] = {};
  const char* keys[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const auto value = param(params, keys[i]);
    const auto number = value ? value->intValue() : std::nullopt;
    if (!number) return std::unexpected(kBadArea);
    const bool inRange = i < 2 ? (*number >= kInt32Min && *number <= kInt32Max) : (*number >= 1 && *number <= kInt32Max);
    if (!inRange) return std::unexpected(kBadArea);
    values[i] = *number;
  }
  if (values[0] + values[2] > kInt32Max || values[1] + values[3] > kInt32Max) {
    return std::unexpected("Capture bounds exceed the supported range");
  }
  request.x = static_cast<std::int32_t>(values[0]);
  request.y = static_cast<std::int32_t>(values[1]);
  request.width = static_cast<std::int32_t>(values[2]);
  request.height = static_cast<std::int32_t>(values[3]);

  std::optional<std::int64_t> origin[2];
  const char* originKeys[2] = {"displayOriginX", "displayOriginY"};
  for (int i = 0; i < 2; ++i) {
    const auto value = present(params, originKeys[i]);
    if (!value) continue;
    const auto number = value->intValue();
    if (!number || *number < kInt32Min || *number > kInt32Max) return std::unexpected("Invalid display origin");
    origin[i] = *number;
  }
  if (origin[0] || origin[1]) {
    request.displayOrigin = QPoint(static_cast<int>(origin[0].value_or(0)), static_cast<int>(origin[1].value_or(0)));
  }

  if (const auto value = present(params, "displayId")) {
    const auto id = wholeNumberIn(*value, 0, kUInt32Max);
    if (!id) return std::unexpected("Invalid display id");
    request.displayId = static_cast<std::uint32_t>(*id);
  }

  if (const auto value = param(params, "autoScrollSpeed")) request.autoScrollSpeed = value->string();
  if (const auto value = param(params, "maxHeight")) request.maxHeight = value->intValue();
  if (const auto value = param(params, "nativeControls")) request.nativeControls = value->boolValue() == true;
  if (const auto value = param(params, "boundaryOnly")) request.boundaryOnly = value->boolValue() == true;
  return request;
}

std::expected<std::optional<std::set<std::uint32_t>>, std::string> parseExcludedWindowIds(
    const std::optional<protocol::Params>& params) {
  const auto value = present(params, "excludedWindowIds");
  if (!value) return std::optional<std::set<std::uint32_t>>();
  const auto list = value->array();
  if (!list || list->empty()) return std::unexpected("Invalid excluded window ids");
  std::set<std::uint32_t> ids;
  for (const auto& element : *list) {
    const auto id = wholeNumberIn(element, 1, kUInt32Max);
    if (!id) return std::unexpected("Invalid excluded window ids");
    ids.insert(static_cast<std::uint32_t>(*id));
  }
  return std::optional<std::set<std::uint32_t>>(std::move(ids));
}

}  // namespace marvokel::daemon
