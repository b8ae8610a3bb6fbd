#include "platform/XConnection.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shm.h>

#include <cstring>

namespace marvokel::platform {

namespace {

bool extensionPresent(xcb_connection_t* conn, xcb_extension_t* ext) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(conn, ext);
  return data != nullptr && data->present;
}

}  // namespace

XConnection* XConnection::shared() {
  // Never closed: other threads may still be using it while the process exits.
  static XConnection* const instance = []() -> XConnection* {
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn)) {
      xcb_disconnect(conn);
      return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) {
      xcb_disconnect(conn);
      return nullptr;
    }
    return new XConnection(conn, it.data);
  }();
  return instance;
}

XConnection::XConnection(xcb_connection_t* conn, xcb_screen_t* screen) : conn_(conn), screen_(screen) {
  xcb_prefetch_extension_data(conn_, &xcb_shm_id);
  xcb_prefetch_extension_data(conn_, &xcb_composite_id);
  xcb_prefetch_extension_data(conn_, &xcb_randr_id);
  xcb_prefetch_extension_data(conn_, &xcb_res_id);
  hasShm_ = extensionPresent(conn_, &xcb_shm_id);
  hasRes_ = extensionPresent(conn_, &xcb_res_id);
  if (extensionPresent(conn_, &xcb_composite_id)) {
    // Named window pixmaps need Composite 0.2.
    XcbReply<xcb_composite_query_version_reply_t> v(
        xcb_composite_query_version_reply(conn_, xcb_composite_query_version(conn_, 0, 4), nullptr));
    hasComposite_ = v && (v->major_version > 0 || v->minor_version >= 2);
  }
  if (extensionPresent(conn_, &xcb_randr_id)) {
    // Monitors need RandR 1.5.
    XcbReply<xcb_randr_query_version_reply_t> v(
        xcb_randr_query_version_reply(conn_, xcb_randr_query_version(conn_, 1, 5), nullptr));
    hasRandr_ = v && (v->major_version > 1 || v->minor_version >= 5);
  }
}

XConnection::~XConnection() { xcb_disconnect(conn_); }

std::optional<std::array<std::uint8_t, 4>> XConnection::rootFillOf(xcb_window_t manager) const {
  std::lock_guard lock(rootFillMutex_);
  if (manager == XCB_WINDOW_NONE || manager != rootFillManager_) return std::nullopt;
  return rootFill_;
}

void XConnection::rememberRootFill(xcb_window_t manager, const std::array<std::uint8_t, 4>& colour) {
  std::lock_guard lock(rootFillMutex_);
  rootFillManager_ = manager;
  rootFill_ = colour;
}

xcb_atom_t XConnection::atom(std::string_view name) {
  std::string key(name);
  {
    std::lock_guard lock(atomsMutex_);
    if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
  }
  // No lock across the round trip; a second thread interning the same name gets the same atom.
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(key.size()), key.data()), nullptr));
  const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  if (value != XCB_ATOM_NONE) {
    std::lock_guard lock(atomsMutex_);
    atoms_.emplace(std::move(key), value);
  }
  return value;
}

int XConnection::bitsPerPixel(std::uint8_t depth) const {
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth == depth) return it.data->bits_per_pixel;
  }
  return 0;
}

const xcb_visualtype_t* XConnection::visual(xcb_visualid_t id) const {
  for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem > 0; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == id) return v.data;
    }
  }
  return nullptr;
}

std::vector<std::uint32_t> XConnection::Property::cardinals() const {
  std::vector<std::uint32_t> values;
  if (format != 32) return values;
  values.resize(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

std::optional<XConnection::Property> XConnection::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
  return takeProperty(conn_, requestProperty(conn_, window, name, type), type);
}

xcb_get_property_cookie_t requestProperty(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t name,
                                          xcb_atom_t type) {
  return xcb_get_property(conn, 0, window, name, type, 0, 16u * 1024 * 1024);
}

std::optional<XConnection::Property> takeProperty(xcb_connection_t* conn, xcb_get_property_cookie_t cookie,
                                                  xcb_atom_t type) {
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn, cookie, nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  if (type != XCB_ATOM_ANY && reply->type != type) return std::nullopt;
  XConnection::Property p;
  p.type = reply->type;
  p.format = reply->format;
  const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  p.bytes.assign(data, data + xcb_get_property_value_length(reply.get()));
  return p;
}

}  // namespace marvokel::platform
