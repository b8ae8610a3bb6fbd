#include "support/XcbWindowTree.h"

#include <cstdlib>
#include <memory>

namespace marvokel::test {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

XcbWindowTree::XcbWindowTree(const std::string& display)
    : conn_(xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr)) {
  root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
}

XcbWindowTree::~XcbWindowTree() { xcb_disconnect(conn_); }

template <typename Visit>
void XcbWindowTree::walk(xcb_window_t window, const Visit& visit) {
  visit(window);
  Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr), &std::free);
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) walk(children[i], visit);
}

std::vector<xcb_window_t> XcbWindowTree::windows_titled(const std::string& title, bool shown_only) {
  std::vector<xcb_window_t> found;
  walk(root_, [&](xcb_window_t window) {
    if (shown_only && !viewable(window)) return;
    Owned<xcb_get_property_reply_t> name(
        xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
                               nullptr),
        &std::free);
    if (!name) return;
    const auto* text = static_cast<const char*>(xcb_get_property_value(name.get()));
    if (std::string(text, static_cast<std::size_t>(xcb_get_property_value_length(name.get()))) == title)
      found.push_back(window);
  });
  return found;
}

xcb_window_t XcbWindowTree::shown_window_titled(const std::string& title) {
  const auto found = windows_titled(title, true);
  return found.empty() ? xcb_window_t{0} : found.front();
}

std::optional<QRect> XcbWindowTree::embedded_window(pid_t pid, pid_t host) {
  std::optional<QRect> found;
  walk(root_, [&](xcb_window_t window) {
    if (found || pid_of(window) != static_cast<std::uint32_t>(pid)) return;
    const xcb_window_t top = top_level_of(window);
    if (top == window || pid_of(top) != static_cast<std::uint32_t>(host) || !viewable(window)) return;
    found = rect(window);
  });
  return found;
}

bool XcbWindowTree::inside_of(xcb_window_t window, pid_t host) {
  const xcb_window_t top = top_level_of(window);
  return top != window && pid_of(top) == static_cast<std::uint32_t>(host);
}

int XcbWindowTree::position_of(xcb_window_t window) {
  const xcb_window_t top = top_level_of(window);
  Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr), &std::free);
  if (!tree) return -1;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
    if (children[i] == top) return i;
  return -1;
}

xcb_window_t XcbWindowTree::active_window() {
  const xcb_atom_t name = atom("_NET_ACTIVE_WINDOW");
  if (name == XCB_ATOM_NONE) return 0;
  Owned<xcb_get_property_reply_t> value(
      xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, root_, name, XCB_ATOM_WINDOW, 0, 1), nullptr),
      &std::free);
  if (!value || xcb_get_property_value_length(value.get()) != 4) return 0;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(value.get()));
}

xcb_window_t XcbWindowTree::input_focus() {
  Owned<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr),
                                           &std::free);
  return focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
}

QRect XcbWindowTree::rect(xcb_window_t window) {
  Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr),
                                           &std::free);
  Owned<xcb_translate_coordinates_reply_t> origin(
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr),
      &std::free);
  if (!geometry || !origin) return {};
  return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

void XcbWindowTree::close(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(conn_);
}

xcb_atom_t XcbWindowTree::atom(const std::string& name) {
  Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
                            nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::uint32_t> XcbWindowTree::pid_of(xcb_window_t window) {
  const xcb_atom_t name = atom("_NET_WM_PID");
  Owned<xcb_get_property_reply_t> value(
      xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, name, XCB_ATOM_CARDINAL, 0, 1), nullptr),
      &std::free);
  if (!value || xcb_get_property_value_length(value.get()) != 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(value.get()));
}

xcb_window_t XcbWindowTree::top_level_of(xcb_window_t window) {
  while (true) {
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr),
                                       &std::free);
    if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
    window = tree->parent;
  }
}

bool XcbWindowTree::viewable(xcb_window_t window) {
  Owned<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr), &std::free);
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace marvokel::test
