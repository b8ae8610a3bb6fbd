#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>

#include <QPoint>

#include "common/protocol/AnyCodable.h"
#include "daemon/scroll/ScrollSpeed.h"

namespace marvokel::daemon {

// A "start" request once its parameters are read. Options that were absent
// are nothing, so earlier sessions' values stay.
struct ScrollStartRequest {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::optional<QPoint> displayOrigin;
  std::optional<std::uint32_t> displayId;
  std::optional<std::string> autoScrollSpeed;
  std::optional<std::int64_t> maxHeight;
  bool nativeControls = false;
  bool boundaryOnly = false;
};

// The INVALID_PARAMS message when a parameter is wrong.
std::expected<ScrollStartRequest, std::string> parseScrollStart(const std::optional<protocol::Params>& params);

// "startAutoScroll" "speed": nothing when absent; else one of the speed
// names, or the INVALID_PARAMS message.
std::expected<std::optional<ScrollSpeed>, std::string> parseAutoScrollSpeed(
    const std::optional<protocol::Params>& params);

// "excludedWindowIds": nothing for absent or null; else a non-empty list of
// window numbers, or the INVALID_PARAMS message.
std::expected<std::optional<std::set<std::uint32_t>>, std::string> parseExcludedWindowIds(
    const std::optional<protocol::Params>& params);

// "finish": the "outputPath" text, or the INVALID_PARAMS message.
std::expected<std::string, std::string> parseFinishOutputPath(const std::optional<protocol::Params>& params);

}  // namespace marvokel::daemon
