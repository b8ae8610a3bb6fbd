#include "app/system/native/X11Permissions.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

#include "platform/XConnection.h"

namespace marvokel::native {

bool xinput2_present() {
  static const bool present = [] {
    auto* x = platform::XConnection::shared();
    if (!x) return false;
    const auto* extension = xcb_get_extension_data(x->raw(), &xcb_input_id);
    if (!extension || !extension->present) return false;
    auto cookie = xcb_input_xi_query_version(x->raw(), 2, 0);
    platform::XcbReply<xcb_input_xi_query_version_reply_t> reply(
        xcb_input_xi_query_version_reply(x->raw(), cookie, nullptr));
    return reply && reply->major_version >= 2;
  }();
  return present;
}

bool root_pixel_readable() {
  auto* x = platform::XConnection::shared();
  if (!x) return false;
  auto cookie = xcb_get_image(x->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), 0, 0, 1, 1, ~0u);
  platform::XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(x->raw(), cookie, nullptr));
  return reply != nullptr;
}

}  // namespace marvokel::native
