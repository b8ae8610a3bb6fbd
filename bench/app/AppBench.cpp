#include "AppBench.h"

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace marvokel::bench {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* raw) {
  return Reply<T>(raw, &std::free);
}

}  // namespace

XProbe::XProbe() {
  int screen_number = 0;
  conn_ = xcb_connect(nullptr, &screen_number);
  if (!conn_ || xcb_connection_has_error(conn_)) throw std::runtime_error("cannot connect to $DISPLAY");
  auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  root_ = it.data->root;
  width_ = it.data->width_in_pixels;
  height_ = it.data->height_in_pixels;
  pid_atom_ = atom("_NET_WM_PID");
}

XProbe::~XProbe() {
  if (damage_) xcb_damage_destroy(conn_, damage_);
  xcb_disconnect(conn_);
}

xcb_atom_t XProbe::atom(const char* name) {
  auto answer = reply(xcb_intern_atom_reply(
      conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::uint32_t XProbe::pixel(int x, int y) {
  auto image = reply(xcb_get_image_reply(
      conn_,
      xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                    1, 1, ~0u),
      nullptr));
  if (!image || xcb_get_image_data_length(image.get()) < 4) return 0;
  const std::uint8_t* bgrx = xcb_get_image_data(image.get());
  return (std::uint32_t(bgrx[2]) << 16) | (std::uint32_t(bgrx[1]) << 8) | bgrx[0];
}

void XProbe::type_chord(const std::vector<std::uint32_t>& keysyms) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn_);
  std::vector<xcb_keycode_t> codes;
  for (const std::uint32_t keysym : keysyms) {
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> found(xcb_key_symbols_get_keycode(symbols, keysym),
                                                               &std::free);
    if (found && *found != XCB_NO_SYMBOL) codes.push_back(*found);
  }
  xcb_key_symbols_free(symbols);
  for (const xcb_keycode_t code : codes) xcb_test_fake_input(conn_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    xcb_test_fake_input(conn_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_flush(conn_);
}

void XProbe::move_pointer(int x, int y) {
  xcb_warp_pointer(conn_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                   static_cast<std::int16_t>(y));
  xcb_flush(conn_);
}

void XProbe::drag(int x0, int y0, int x1, int y1) {
  auto motion = [&](int x, int y) {
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
  };
  motion(x0, y0);
  xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_flush(conn_);
  // At a hand's pace: a press, moves and a release all in one go read as a click.
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    motion(x0 + (x1 - x0) * step / kSteps, y0 + (y1 - y0) * step / kSteps);
    xcb_flush(conn_);
  }
  xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_flush(conn_);
}

template <typename Visit>
void XProbe::walk(xcb_window_t window, const Visit& visit) {
  visit(window);
  auto tree = reply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree.get()));
  for (const xcb_window_t child : list) walk(child, visit);
}

std::size_t XProbe::managed_windows() {
  auto list = reply(xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr));
  return list ? static_cast<std::size_t>(xcb_get_property_value_length(list.get())) / 4 : 0;
}

std::vector<XProbe::TopLevel> XProbe::shown_top_levels() {
  std::vector<TopLevel> shown;
  auto tree = reply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr));
  if (!tree) return shown;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  for (int i = 0; i < count; ++i) attributes.push_back(xcb_get_window_attributes(conn_, children[i]));
  for (int i = 0; i < count; ++i) {
    auto attrs = reply(xcb_get_window_attributes_reply(conn_, attributes[i], nullptr));
    if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE) shown.push_back({children[i], {}, std::nullopt, {}});
  }
  struct Cookies {
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t pid, title;
  };
  std::vector<Cookies> cookies;
  for (const TopLevel& t : shown)
    cookies.push_back({xcb_get_geometry(conn_, t.window),
                       xcb_get_property(conn_, 0, t.window, pid_atom_, XCB_ATOM_CARDINAL, 0, 1),
                       xcb_get_property(conn_, 0, t.window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256)});
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The root's children: their position is already in root coordinates.
    if (auto geometry = reply(xcb_get_geometry_reply(conn_, cookies[i].geometry, nullptr)))
      shown[i].rect = {geometry->x, geometry->y, geometry->width, geometry->height};
    auto pid = reply(xcb_get_property_reply(conn_, cookies[i].pid, nullptr));
    if (pid && xcb_get_property_value_length(pid.get()) == 4)
      shown[i].pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
    if (auto name = reply(xcb_get_property_reply(conn_, cookies[i].title, nullptr)))
      shown[i].title.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                            static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
  }
  return shown;
}

bool XProbe::viewable(xcb_window_t window) {
  auto attributes =
      reply(xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

WindowRect XProbe::rect_of(xcb_window_t window) {
  auto geometry = reply(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr));
  auto origin = reply(
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr));
  if (!geometry || !origin) return {};
  return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

std::optional<std::uint32_t> XProbe::pid_of(xcb_window_t window) {
  auto value = reply(
      xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, pid_atom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (!value || xcb_get_property_value_length(value.get()) != 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(value.get()));
}

std::optional<WindowRect> XProbe::embedded_window(pid_t pid, pid_t host) {
  std::optional<WindowRect> found;
  auto tree = reply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr));
  if (!tree) return found;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const std::vector<xcb_window_t> tops(children, children + xcb_query_tree_children_length(tree.get()));
  for (const xcb_window_t top : tops) {
    // Only the tray's own top-level windows are searched (the window
    // manager's frames carry no pid of their own, so look one level in).
    bool hosts = pid_of(top) == std::uint32_t(host);
    if (!hosts) {
      auto inner = reply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, top), nullptr));
      if (inner)
        for (int i = 0; i < xcb_query_tree_children_length(inner.get()) && !hosts; ++i)
          hosts = pid_of(xcb_query_tree_children(inner.get())[i]) == std::uint32_t(host);
    }
    if (!hosts || !viewable(top)) continue;
    walk(top, [&](xcb_window_t window) {
      if (found || window == top || pid_of(window) != std::uint32_t(pid) || !viewable(window)) return;
      found = rect_of(window);
    });
    if (found) break;
  }
  return found;
}

bool XProbe::tray_present() {
  auto owner = reply(xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, atom("_NET_SYSTEM_TRAY_S0")),
                                                   nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

void XProbe::watch_screen() {
  if (damage_) return;  // watched already
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn_, &xcb_damage_id);
  if (extension && extension->present) {
    auto version = reply(xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr));
    damage_event_ = extension->first_event;
    damage_ = xcb_generate_id(conn_);
    xcb_damage_create(conn_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  }
  xcb_flush(conn_);
}

bool XProbe::wait_for_change(std::chrono::milliseconds limit) {
  pollfd entry{xcb_get_file_descriptor(conn_), POLLIN, 0};
  xcb_generic_event_t* event = xcb_poll_for_event(conn_);
  if (!event && ::poll(&entry, 1, static_cast<int>(limit.count())) > 0) event = xcb_poll_for_event(conn_);
  bool damaged = false;
  while (event) {
    if (damage_ && (event->response_type & 0x7f) == damage_event_ + XCB_DAMAGE_NOTIFY) damaged = true;
    std::free(event);
    event = xcb_poll_for_event(conn_);
  }
  // Report level non-empty: the next change is reported once this one is taken away.
  if (damaged) xcb_damage_subtract(conn_, damage_, XCB_NONE, XCB_NONE);
  xcb_flush(conn_);
  return damaged;
}

Figures figures_of(const std::vector<double>& ms) {
  Figures out;
  out.runs = static_cast<int>(ms.size());
  if (ms.empty()) return out;
  out.first = ms.front();
  std::vector<double> warm(ms.begin() + 1, ms.end());
  if (warm.empty()) warm = ms;
  std::sort(warm.begin(), warm.end());
  out.median_warm = warm[warm.size() / 2];
  out.max_warm = warm.back();
  return out;
}

std::optional<pid_t> program_on_display(const std::string& name) {
  const char* display = std::getenv("DISPLAY");
  if (!display) return std::nullopt;
  const std::string wanted = std::string("DISPLAY=") + display;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    if (command != name) continue;
    std::ifstream environ(entry.path() / "environ");
    std::string variable;
    while (std::getline(environ, variable, '\0'))
      if (variable == wanted) return static_cast<pid_t>(std::stoi(pid));
  }
  return std::nullopt;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string value;
  in >> value;
  return value;
}

}  // namespace marvokel::bench
