#pragma once

// Owners for the daemon's own X connections and what xcb hands out on them.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace marvokel::daemon::native {

struct ConnectionCloser {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// Replies, errors and events are malloc'ed and ours to free.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsCloser {
  void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
};

// Every keycode the current keyboard map binds to `keysym`.
inline std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t* c, xcb_keysym_t keysym) {
  std::unique_ptr<xcb_key_symbols_t, KeySymbolsCloser> symbols(xcb_key_symbols_alloc(c));
  std::vector<xcb_keycode_t> codes;
  if (!symbols) return codes;
  Reply<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols.get(), keysym));
  for (const xcb_keycode_t* k = found.get(); k != nullptr && *k != XCB_NO_SYMBOL; ++k) codes.push_back(*k);
  return codes;
}

}  // namespace marvokel::daemon::native
