#include "support/MapWatch.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace marvokel::test {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

void MapWatch::Disconnect::operator()(xcb_connection_t* conn) const { xcb_disconnect(conn); }

MapWatch::MapWatch(pid_t pid) : pid_(pid) {
  int screen_number = 0;
  std::unique_ptr<xcb_connection_t, Disconnect> owned(xcb_connect(nullptr, &screen_number));
  xcb_connection_t* conn = owned.get();
  if (xcb_connection_has_error(conn)) return;
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screen_number && roots.rem > 1; ++i) xcb_screen_next(&roots);
  const xcb_window_t root = roots.data->root;
  const char* name = "_NET_WM_PID";
  Reply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, std::strlen(name), name), nullptr));
  // Map notices of the root's children: top-level and override-redirect windows.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  Reply<xcb_generic_error_t> refused(
      xcb_request_check(conn, xcb_change_window_attributes_checked(conn, root, XCB_CW_EVENT_MASK, &mask)));
  if (!atom || refused) return;
  conn_ = std::move(owned);
  pid_atom_ = atom->atom;
  reader_ = std::thread([this] { run(); });
}

MapWatch::~MapWatch() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

std::vector<std::uint32_t> MapWatch::mapped() const {
  const std::scoped_lock lock(mutex_);
  return mapped_;
}

void MapWatch::run() {
  xcb_connection_t* conn = conn_.get();
  pollfd ready{xcb_get_file_descriptor(conn), POLLIN, 0};
  while (!stop_ && !xcb_connection_has_error(conn)) {
    Reply<xcb_generic_event_t> event(xcb_poll_for_event(conn));
    if (!event) {
      ::poll(&ready, 1, 50);  // until the server writes, or a look at stop_
      continue;
    }
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
    Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, map->window, pid_atom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!owner || owner->format != 32 || xcb_get_property_value_length(owner.get()) != 4) continue;
    if (*static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) != std::uint32_t(pid_)) continue;
    const std::scoped_lock lock(mutex_);
    mapped_.push_back(map->window);
  }
}

}  // namespace marvokel::test
