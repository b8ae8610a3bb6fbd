#include "platform/DisplayRefresh.h"

#include <xcb/randr.h>

#include <cmath>

#include "platform/XConnection.h"

namespace marvokel::platform {

std::optional<int> modeRefreshRate(std::uint32_t dotClock, std::uint32_t hTotal, std::uint32_t vTotal) {
  if (dotClock == 0 || hTotal == 0 || vTotal == 0) return std::nullopt;
  const double rate = static_cast<double>(dotClock) / (static_cast<double>(hTotal) * vTotal);
  const long rounded = std::lround(rate);
  if (rounded <= 0) return std::nullopt;
  return static_cast<int>(rounded);
}

std::optional<int> displayRefreshRate(std::uint32_t displayId) {
  XConnection* x = XConnection::shared();
  if (x == nullptr || !x->hasRandr()) return std::nullopt;
  xcb_connection_t* c = x->raw();
  XcbReply<xcb_randr_get_output_info_reply_t> output(
      xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, displayId, XCB_CURRENT_TIME), nullptr));
  if (!output || output->crtc == XCB_NONE) return std::nullopt;
  XcbReply<xcb_randr_get_crtc_info_reply_t> crtc(
      xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, output->crtc, XCB_CURRENT_TIME), nullptr));
  if (!crtc || crtc->mode == XCB_NONE) return std::nullopt;
  XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
      c, xcb_randr_get_screen_resources_current(c, x->root()), nullptr));
  if (!resources) return std::nullopt;
  const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
  const int count = xcb_randr_get_screen_resources_current_modes_length(resources.get());
  for (int i = 0; i < count; ++i) {
    if (modes[i].id == crtc->mode) return modeRefreshRate(modes[i].dot_clock, modes[i].htotal, modes[i].vtotal);
  }
  return std::nullopt;
}

}  // namespace marvokel::platform
