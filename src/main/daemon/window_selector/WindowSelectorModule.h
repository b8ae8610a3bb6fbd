#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/json/JsonFwd.h"
#include "daemon/core/Module.h"
#include "platform/Geometry.h"
#include "platform/Windows.h"

namespace marvokel::daemon {

struct WindowSelectorInfo {
  std::int64_t windowId = 0;
  std::string title;
  std::string ownerName;
  std::int64_t ownerPid = 0;
  platform::Rect bounds;  // the client area, wire (root) coordinates
  friend bool operator==(const WindowSelectorInfo&, const WindowSelectorInfo&) = default;
};

// Windows narrower or lower than this are not offered.
inline constexpr int kMinimumSelectableSize = 50;

// The windows a user could pick, in list order: on screen, ordinary, of
// another process (`ownPid`), at least the minimum size; untitled ones named
// after their owner. Pure.
std::vector<WindowSelectorInfo> selectWindows(std::span<const platform::WindowInfo> windows, pid_t ownPid);

json::Json windowListResult(std::span<const WindowSelectorInfo> windows);

// "window-selector": the windows of other applications on screen, front to back.
class WindowSelectorModule final : public ContractModule<protocol::DaemonContract::WindowSelector> {
 public:
  explicit WindowSelectorModule(LineWriter& out) : ContractModule(out) {}

  static std::vector<WindowSelectorInfo> collectVisibleWindows();

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
};

}  // namespace marvokel::daemon
