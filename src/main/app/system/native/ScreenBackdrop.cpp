#include "app/system/native/ScreenBackdrop.h"

#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "platform/ScreenGrab.h"
#include "platform/XConnection.h"

namespace marvokel::native {

bool compositing_manager_running() {
  platform::XConnection* x = platform::XConnection::shared();
  if (!x) return false;
  int screen_number = 0;
  if (const char* display = std::getenv("DISPLAY")) {
    const std::string_view text(display);
    if (const auto dot = text.rfind('.'); dot != std::string_view::npos && dot > text.rfind(':'))
      screen_number = std::atoi(display + dot + 1);
  }
  const xcb_atom_t selection = x->atom(fmt::format("_NET_WM_CM_S{}", screen_number));
  if (selection == XCB_ATOM_NONE) return false;
  platform::XcbReply<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(x->raw(), xcb_get_selection_owner(x->raw(), selection), nullptr));
  return reply && reply->owner != XCB_WINDOW_NONE;
}

std::optional<QImage> grab_backdrop(const QRect& area) {
  const auto grabbed = platform::grabScreen({area.x(), area.y(), area.width(), area.height()},
                                            platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  QImage image(grabbed->pixels.data(), grabbed->width, grabbed->height, grabbed->width * 4, QImage::Format_RGBA8888);
  return image.copy();  // the grab's buffer goes with this scope
}

}  // namespace marvokel::native
