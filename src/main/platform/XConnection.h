#pragma once

// Platform-internal: the only header outside the platform folders may not include.

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marvokel::platform {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// Replies and errors that xcb hands out are malloc'ed and ours to free.
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;
using XcbError = XcbReply<xcb_generic_error_t>;

// The process's one connection to the X server named by $DISPLAY. xcb
// serialises requests itself, so any thread may use it; the atom cache has
// its own lock.
class XConnection {
 public:
  // Opened at first use; nothing when there is no display to talk to.
  static XConnection* shared();

  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* raw() const { return conn_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }

  // Interned once per name; XCB_ATOM_NONE when the server refuses.
  xcb_atom_t atom(std::string_view name);

  bool hasShm() const { return hasShm_; }
  bool hasComposite() const { return hasComposite_; }
  bool hasRandr() const { return hasRandr_; }
  bool hasRes() const { return hasRes_; }

  // Bits per pixel of images of the given depth (0 when the server has no such format).
  int bitsPerPixel(std::uint8_t depth) const;
  // The visual with this id, searched on the default screen.
  const xcb_visualtype_t* visual(xcb_visualid_t id) const;

  // Whole property value; nothing when absent, of another type (unless
  // `type` is XCB_ATOM_ANY) or on error.
  struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> cardinals() const;  // format 32 values
  };
  std::optional<Property> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type = XCB_ATOM_ANY);

  // The colour the compositing manager whose selection window is `manager`
  // was last found painting the bare root with (its own fill), kept for while
  // windows cover every place it shows; nothing when none was found for it.
  std::optional<std::array<std::uint8_t, 4>> rootFillOf(xcb_window_t manager) const;
  void rememberRootFill(xcb_window_t manager, const std::array<std::uint8_t, 4>& colour);

 private:
  XConnection(xcb_connection_t* conn, xcb_screen_t* screen);

  xcb_connection_t* conn_;
  xcb_screen_t* screen_;
  bool hasShm_ = false;
  bool hasComposite_ = false;
  bool hasRandr_ = false;
  bool hasRes_ = false;

  std::mutex atomsMutex_;  // guards atoms_
  std::unordered_map<std::string, xcb_atom_t> atoms_;

  mutable std::mutex rootFillMutex_;  // guards the two below
  xcb_window_t rootFillManager_ = XCB_WINDOW_NONE;
  std::array<std::uint8_t, 4> rootFill_{};
};

// Starts a get_property request for a whole value (up to 64 MiB).
xcb_get_property_cookie_t requestProperty(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t name,
                                          xcb_atom_t type = XCB_ATOM_ANY);
// Finishes it; the same rules as XConnection::property.
std::optional<XConnection::Property> takeProperty(xcb_connection_t* conn, xcb_get_property_cookie_t cookie,
                                                  xcb_atom_t type = XCB_ATOM_ANY);

}  // namespace marvokel::platform
