#include "support/KeyGrabber.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace marvokel::test {

KeyGrabber::KeyGrabber(const std::string& display) {
  int screen_number = 0;
  conn_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  if (xcb_connection_has_error(conn_)) {
    xcb_disconnect(conn_);
    throw std::runtime_error("KeyGrabber: cannot connect to the X display");
  }
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(conn_));
  for (int i = 0; i < screen_number && roots.rem > 1; ++i) xcb_screen_next(&roots);
  root_ = roots.data->root;
}

KeyGrabber::~KeyGrabber() { xcb_disconnect(conn_); }

bool KeyGrabber::grab(std::uint32_t keysym, std::uint16_t modifiers) {
  const Tried tried = try_grab(keysym, modifiers);
  return tried.codes > 0 && tried.refused == 0;
}

KeyGrabber::Tried KeyGrabber::try_grab(std::uint32_t keysym, std::uint16_t modifiers) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn_);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
  Tried tried;
  for (xcb_keycode_t* code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
    ++tried.codes;
    auto cookie = xcb_grab_key_checked(conn_, 0, root_, modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(conn_, cookie)) {
      std::free(error);
      ++tried.refused;
    } else {
      grabbed_.emplace_back(*code, modifiers);
    }
  }
  std::free(codes);
  xcb_key_symbols_free(symbols);
  return tried;
}

void KeyGrabber::release_all() {
  for (const auto& [code, modifiers] : grabbed_) xcb_ungrab_key(conn_, code, root_, modifiers);
  grabbed_.clear();
  // A round trip, so the server has let go before the caller goes on.
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

bool KeyGrabber::held_elsewhere(std::uint32_t keysym, std::uint16_t modifiers) {
  struct HeldServer {
    xcb_connection_t* conn;
    explicit HeldServer(xcb_connection_t* c) : conn(c) { xcb_grab_server(conn); }
    ~HeldServer() {
      xcb_ungrab_server(conn);
      xcb_flush(conn);
    }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;
  } held(conn_);
  auto earlier = std::move(grabbed_);
  grabbed_.clear();
  const Tried tried = try_grab(keysym, modifiers);
  release_all();
  grabbed_ = std::move(earlier);
  return tried.refused > 0;
}

}  // namespace marvokel::test
