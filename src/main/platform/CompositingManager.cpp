#include "platform/CompositingManager.h"

#include <string>

#include "platform/XConnection.h"

namespace marvokel::platform {

bool compositorRunning() { return compositorOwner() != XCB_WINDOW_NONE; }

std::uint32_t compositorOwner() {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return XCB_WINDOW_NONE;
  int screenNumber = 0;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x->raw())); it.rem > 0; xcb_screen_next(&it), ++screenNumber) {
    if (it.data->root == x->root()) break;
  }
  const xcb_atom_t selection = x->atom("_NET_WM_CM_S" + std::to_string(screenNumber));
  if (selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
  XcbReply<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(x->raw(), xcb_get_selection_owner(x->raw(), selection), nullptr));
  if (!reply) return XCB_WINDOW_NONE;
  return reply->owner;
}

}  // namespace marvokel::platform
