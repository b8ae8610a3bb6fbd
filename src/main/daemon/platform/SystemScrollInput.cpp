#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

#include "daemon/scroll/ScrollCaptureDesktop.h"
#include "platform/XConnection.h"

namespace marvokel::daemon {

namespace {

using platform::XcbReply;
using platform::XConnection;

// Wheel button 5 scrolls the content down (it moves up), as a wheel turned toward the user does.
constexpr std::uint8_t kWheelDownButton = 5;

// XTest events through the shared connection: they reach applications like
// real input, and the pointer really moves.
class XTestScrollInput final : public ScrollInput {
 public:
  bool canPostEvents() override {
    XConnection* x = XConnection::shared();
    if (x == nullptr) return false;
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(x->raw(), &xcb_test_id);
    return test != nullptr && test->present != 0;
  }

  void warpPointer(QPoint to) override {
    XConnection* x = XConnection::shared();
    if (x == nullptr) return;
    xcb_test_fake_input(x->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), static_cast<std::int16_t>(to.x()),
                        static_cast<std::int16_t>(to.y()), 0);
    roundTrip(*x);
  }

  std::optional<QPoint> pointerLocation() override {
    XConnection* x = XConnection::shared();
    if (x == nullptr) return std::nullopt;
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x->raw(), xcb_query_pointer(x->raw(), x->root()), nullptr));
    if (!reply || reply->same_screen == 0) return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
  }

  bool postWheelClicks(int clicks, QPoint) override {
    XConnection* x = XConnection::shared();
    if (x == nullptr || !canPostEvents()) return false;
    for (int i = 0; i < clicks; ++i) {
      // The button events land where the pointer is; the caller passes that point.
      xcb_test_fake_input(x->raw(), XCB_BUTTON_PRESS, kWheelDownButton, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(x->raw(), XCB_BUTTON_RELEASE, kWheelDownButton, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    return roundTrip(*x);
  }

 private:
  // Waits until the server has handled what was sent; false when the connection broke.
  static bool roundTrip(XConnection& x) {
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(x.raw(), xcb_get_input_focus(x.raw()), nullptr));
    return reply != nullptr && xcb_connection_has_error(x.raw()) == 0;
  }
};

}  // namespace

std::unique_ptr<ScrollInput> makeSystemScrollInput() { return std::make_unique<XTestScrollInput>(); }

}  // namespace marvokel::daemon
