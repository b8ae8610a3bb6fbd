#include "daemon/scroll/ScrollCaptureParams.h"

#include <limits>

#include "daemon/core/RequestParams.h"
#include "daemon/scroll/ScrollSpeed.h"

namespace marvokel::daemon {

namespace {

using Integers = RequestParams::Integers;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();

constexpr char kBadArea[] = "start requires valid x, y, width, height";

}  // namespace

std::expected<ScrollStartRequest, std::string> parseScrollStart(const std::optional<protocol::Params>& params) {
  RequestParams in(params);
  // Coordinates go through the integer accessor, which cuts a fraction off.
  const Integers coordinate{kInt32Min, kInt32Max, true};
  const Integers extent{1, kInt32Max, true};
  const auto area = RequestParams::fixed(kBadArea, true);
  const auto x = in.integer("x", coordinate, area);
  const auto y = in.integer("y", coordinate, area);
  const auto width = in.integer("width", extent, area);
  const auto height = in.integer("height", extent, area);
  if (!in.ok()) return std::unexpected(*in.error());
  if (*x + *width > kInt32Max || *y + *height > kInt32Max) {
    return std::unexpected("Capture bounds exceed the supported range");
  }

  ScrollStartRequest request;
  request.x = static_cast<std::int32_t>(*x);
  request.y = static_cast<std::int32_t>(*y);
  request.width = static_cast<std::int32_t>(*width);
  request.height = static_cast<std::int32_t>(*height);

  const auto originField = RequestParams::fixed("Invalid display origin");
  const auto originX = in.integer("displayOriginX", coordinate, originField);
  const auto originY = in.integer("displayOriginY", coordinate, originField);
  if (originX || originY) {
    request.displayOrigin = QPoint(static_cast<int>(originX.value_or(0)), static_cast<int>(originY.value_or(0)));
  }
  if (const auto id = in.integer("displayId", Integers{0, kUInt32Max}, RequestParams::fixed("Invalid display id"))) {
    request.displayId = static_cast<std::uint32_t>(*id);
  }
  request.autoScrollSpeed = in.choice("autoScrollSpeed", kScrollSpeedNames);
  request.maxHeight = in.integer("maxHeight", Integers{1, kInt32Max});
  request.nativeControls = in.flag("nativeControls").value_or(false);
  request.boundaryOnly = in.flag("boundaryOnly").value_or(false);
  if (!in.ok()) return std::unexpected(*in.error());
  return request;
}

std::expected<std::optional<ScrollSpeed>, std::string> parseAutoScrollSpeed(
    const std::optional<protocol::Params>& params) {
  RequestParams in(params);
  const auto name = in.choice("speed", kScrollSpeedNames);
  if (!in.ok()) return std::unexpected(*in.error());
  return name ? scrollSpeedFromText(*name) : std::nullopt;
}

std::expected<std::optional<std::set<std::uint32_t>>, std::string> parseExcludedWindowIds(
    const std::optional<protocol::Params>& params) {
  RequestParams in(params);
  const auto ids = in.integers("excludedWindowIds", Integers{1, kUInt32Max}, true,
                               RequestParams::fixed("Invalid excluded window ids"));
  if (!in.ok()) return std::unexpected(*in.error());
  if (!ids) return std::optional<std::set<std::uint32_t>>();
  return std::optional<std::set<std::uint32_t>>(std::set<std::uint32_t>(ids->begin(), ids->end()));
}

std::expected<std::string, std::string> parseFinishOutputPath(const std::optional<protocol::Params>& params) {
  RequestParams in(params);
  auto path = in.path("outputPath", {.required = true, .message = "finish requires outputPath"});
  if (!in.ok()) return std::unexpected(*in.error());
  return std::move(*path);
}

}  // namespace marvokel::daemon
