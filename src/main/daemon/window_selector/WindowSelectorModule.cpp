#include "daemon/window_selector/WindowSelectorModule.h"

#include <unistd.h>

namespace marvokel::daemon {

std::vector<WindowSelectorInfo> selectWindows(std::span<const platform::WindowInfo> windows, pid_t ownPid) {
  std::vector<WindowSelectorInfo> picked;
  for (const platform::WindowInfo& w : windows) {
    // A window whose owner cannot be told is skipped like one the window server describes incompletely.
    if (!w.ownerPid || *w.ownerPid == ownPid) continue;
    if (!w.onScreen() || !w.ordinary()) continue;
    if (w.bounds.width < kMinimumSelectableSize || w.bounds.height < kMinimumSelectableSize) continue;
    WindowSelectorInfo info;
    info.windowId = w.id;
    info.ownerName = w.ownerName.empty() ? "Unknown" : w.ownerName;
    info.title = w.title.empty() ? info.ownerName : w.title;
    info.ownerPid = *w.ownerPid;
    info.bounds = w.bounds;
    picked.push_back(std::move(info));
  }
  return picked;
}

json::Json windowListResult(std::span<const WindowSelectorInfo> windows) {
  json::Json list = json::Json::array();
  for (const WindowSelectorInfo& w : windows) {
    list.push_back({{"windowId", w.windowId},
                    {"title", w.title},
                    {"ownerName", w.ownerName},
                    {"ownerPid", w.ownerPid},
                    {"bounds", {{"x", w.bounds.x}, {"y", w.bounds.y}, {"width", w.bounds.width}, {"height", w.bounds.height}}}});
  }
  return json::Json{{"windows", std::move(list)}};
}

std::vector<WindowSelectorInfo> WindowSelectorModule::collectVisibleWindows() {
  return selectWindows(platform::listWindows(), ::getpid());
}

void WindowSelectorModule::handleMethod(Method method, const std::optional<protocol::Params>&,
                                        const std::string& requestId) {
  switch (method) {
    case Method::list:
      respond(requestId, windowListResult(collectVisibleWindows()));
      return;
  }
}

}  // namespace marvokel::daemon
