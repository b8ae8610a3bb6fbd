#include "platform/WindowStacking.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/CaptureExclusion.h"
#include "platform/Windows.h"
#include "platform/XConnection.h"

namespace marvokel::platform {

namespace {

const char* atomName(WindowState s) {
  switch (s) {
    case WindowState::sticky: return "_NET_WM_STATE_STICKY";
    case WindowState::above: return "_NET_WM_STATE_ABOVE";
    case WindowState::below: return "_NET_WM_STATE_BELOW";
    case WindowState::skipTaskbar: return "_NET_WM_STATE_SKIP_TASKBAR";
    case WindowState::skipPager: return "_NET_WM_STATE_SKIP_PAGER";
  }
  return "";
}

}  // namespace

void presetWindowStates(std::uint32_t window, std::initializer_list<WindowState> states) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  const xcb_atom_t stateAtom = x->atom("_NET_WM_STATE");
  std::vector<std::uint32_t> atoms;
  if (auto current = x->property(window, stateAtom, XCB_ATOM_ATOM)) atoms = current->cardinals();
  for (WindowState s : states) {
    const xcb_atom_t a = x->atom(atomName(s));
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  xcb_discard_reply(x->raw(), xcb_change_property_checked(x->raw(), XCB_PROP_MODE_REPLACE, window, stateAtom,
                                                          XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                                                          atoms.data())
                                  .sequence);
  if (std::find(states.begin(), states.end(), WindowState::sticky) != states.end()) {
    // The toolkit may write _NET_WM_STATE anew when it maps the window; the
    // workspace request it leaves alone.
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_discard_reply(x->raw(), xcb_change_property_checked(x->raw(), XCB_PROP_MODE_REPLACE, window,
                                                            x->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                                                            &allDesktops)
                                    .sequence);
  }
  xcb_flush(x->raw());
}

void stackAboveDesktop(std::uint32_t window) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  std::uint32_t desktop = XCB_NONE;
  for (const WindowInfo& w : listWindows()) {
    if (w.type == WindowType::desktop && w.viewable) desktop = w.id;
  }
  if (desktop == XCB_NONE) return;
  // A managed window is restacked by the window manager on request (source 2: a pager-like tool).
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = x->atom("_NET_RESTACK_WINDOW");
  event.data.data32[0] = 2;
  event.data.data32[1] = desktop;
  event.data.data32[2] = XCB_STACK_MODE_ABOVE;
  xcb_send_event(x->raw(), 0, x->root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(x->raw());
}

namespace {

// A child of the root, with the value of a property on it or, for a frame,
// on the first window inside it that has one.
struct RootChild {
  xcb_window_t top = XCB_NONE;
  bool viewable = false;
  bool overrideRedirect = false;
  std::optional<XConnection::Property> value;  // looked for on viewable windows only
};

// The root's children bottom to top, with the values of `atom` that `accept`
// takes; inside override-redirect windows too when `insideOverrideRedirect`.
// Every request of a step goes out before the first answer is read: three
// waits for the server in all, not a few per window. A desktop has hundreds
// of windows, most of them unmapped, and a busy server makes each wait cost.
template <typename Accept>
std::vector<RootChild> rootChildren(XConnection& x, xcb_atom_t atom, xcb_atom_t type, bool insideOverrideRedirect,
                                    const Accept& accept) {
  xcb_connection_t* c = x.raw();
  std::vector<RootChild> out;
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr));
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const auto count = static_cast<std::size_t>(xcb_query_tree_children_length(tree.get()));
  const auto taken = [&](xcb_get_property_cookie_t cookie) -> std::optional<XConnection::Property> {
    auto value = takeProperty(c, cookie, type);
    if (value && accept(*value)) return value;
    return std::nullopt;
  };
  // Each window's own value and the windows inside it are asked for with its
  // state, unmapped ones too: asking only once the state is known would be
  // one more wait.
  struct Asked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t value;
    xcb_query_tree_cookie_t inside;
  };
  std::vector<Asked> asked;
  asked.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    asked.push_back({xcb_get_window_attributes(c, children[i]), requestProperty(c, children[i], atom, type),
                     xcb_query_tree(c, children[i])});
  // One level down: a window manager's frame holds the client.
  std::vector<std::vector<xcb_get_property_cookie_t>> inner;
  for (std::size_t i = 0; i < count; ++i) {
    XcbReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
    auto value = taken(asked[i].value);
    XcbReply<xcb_query_tree_reply_t> kids(xcb_query_tree_reply(c, asked[i].inside, nullptr));
    if (!attrs) continue;
    RootChild child{children[i], attrs->map_state == XCB_MAP_STATE_VIEWABLE, attrs->override_redirect != 0, {}};
    std::vector<xcb_get_property_cookie_t> cookies;
    if (child.viewable) {
      child.value = std::move(value);
      if (!child.value && kids && (insideOverrideRedirect || !child.overrideRedirect)) {
        const xcb_window_t* windows = xcb_query_tree_children(kids.get());
        for (int k = 0; k < xcb_query_tree_children_length(kids.get()); ++k)
          cookies.push_back(requestProperty(c, windows[k], atom, type));
      }
    }
    out.push_back(std::move(child));
    inner.push_back(std::move(cookies));
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const xcb_get_property_cookie_t cookie : inner[i]) {
      auto value = taken(cookie);  // every answer is read, also past the first found
      if (!out[i].value) out[i].value = std::move(value);
    }
  }
  return out;
}

}  // namespace

void stackBelowCaptureExcluded(std::uint32_t window) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  xcb_connection_t* c = x->raw();
  // Managed windows carry the mark on the client inside their frame.
  const auto stack = rootChildren(*x, captureExclusionAtom(*x), XCB_ATOM_ANY, true, [](const auto&) { return true; });
  xcb_window_t sibling = XCB_NONE;
  for (const RootChild& child : stack) {  // bottom to top
    if (child.top == window || !child.viewable || !child.value) continue;
    sibling = child.top;
    break;
  }
  if (sibling != XCB_NONE) {
    const std::uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
    xcb_discard_reply(
        c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values)
               .sequence);
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_discard_reply(c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above).sequence);
  }
  xcb_flush(c);
}

namespace {

struct StackEntry {
  xcb_window_t top = XCB_NONE;  // the child of the root: the window itself or its frame
  std::optional<std::uint32_t> level;
  bool overrideRedirect = false;
  bool viewable = false;
};

// The root's children bottom to top, with the level of each (read from the
// window or, for a frame, from the client inside it).
std::vector<StackEntry> rootStack(XConnection& x) {
  const auto level = [](const XConnection::Property& value) { return value.format == 32 && !value.cardinals().empty(); };
  std::vector<StackEntry> out;
  for (const RootChild& child : rootChildren(x, x.atom("_MARVOKEL_WINDOW_LEVEL"), XCB_ATOM_CARDINAL, false, level)) {
    StackEntry entry;
    entry.top = child.top;
    entry.viewable = child.viewable;
    entry.overrideRedirect = child.overrideRedirect;
    if (child.value) entry.level = child.value->cardinals().front();
    out.push_back(entry);
  }
  return out;
}

xcb_window_t topLevelOf(XConnection& x, xcb_window_t window) {
  xcb_connection_t* c = x.raw();
  for (xcb_window_t current = window;;) {
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
    if (!tree) return XCB_NONE;
    if (tree->parent == tree->root || tree->parent == XCB_NONE) return current;
    current = tree->parent;
  }
}

void stackRelative(xcb_connection_t* c, xcb_window_t window, xcb_window_t sibling, std::uint32_t mode) {
  if (sibling == XCB_NONE) {
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    return;
  }
  const std::uint32_t values[] = {sibling, mode};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
}

}  // namespace

void setWindowLevel(std::uint32_t window, std::uint32_t level) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, window, x->atom("_MARVOKEL_WINDOW_LEVEL"), XCB_ATOM_CARDINAL,
                      32, 1, &level);
  xcb_flush(x->raw());
}

void restackByLevel(std::uint32_t window) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  xcb_connection_t* c = x->raw();
  std::vector<StackEntry> stack = rootStack(*x);
  // A window the window manager left alone is a child of the root itself.
  const xcb_window_t top =
      std::ranges::find(stack, window, &StackEntry::top) != stack.end() ? window : topLevelOf(*x, window);
  if (top == XCB_NONE) return;
  auto self = std::ranges::find(stack, top, &StackEntry::top);
  if (self == stack.end() || !self->viewable || !self->level) return;
  const std::uint32_t level = *self->level;
  auto leveled = [](const StackEntry& e) { return e.viewable && e.level.has_value(); };

  if (self->overrideRedirect) {
    const auto higher = std::ranges::find_if(stack, [&](const StackEntry& e) {
      return e.top != top && leveled(e) && *e.level > level;
    });
    const xcb_window_t sibling = higher != stack.end() ? higher->top : XCB_NONE;
    stackRelative(c, top, sibling, sibling != XCB_NONE ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE);
    // The stack as the server now has it: the window moved directly below
    // that sibling, or to the top.
    const StackEntry moved = *self;
    stack.erase(self);
    const auto at = sibling != XCB_NONE ? std::ranges::find(stack, sibling, &StackEntry::top) : stack.end();
    self = stack.insert(at, moved);
  }
  const auto position = static_cast<std::size_t>(self - stack.begin());
  // Lower levels above it, bottom to top: each directly below it keeps their order.
  for (std::size_t i = position + 1; i < stack.size(); ++i) {
    const StackEntry& e = stack[i];
    if (leveled(e) && e.overrideRedirect && *e.level < level) stackRelative(c, e.top, top, XCB_STACK_MODE_BELOW);
  }
  // Higher levels below it, top to bottom: each directly above it keeps their order.
  for (std::size_t i = position; i-- > 0;) {
    const StackEntry& e = stack[i];
    if (leveled(e) && e.overrideRedirect && *e.level > level) stackRelative(c, e.top, top, XCB_STACK_MODE_ABOVE);
  }
  xcb_flush(c);
}

void unmapNow(std::uint32_t window) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  xcb_discard_reply(x->raw(), xcb_unmap_window_checked(x->raw(), window).sequence);
  // A round trip: the server handles one client's requests in order.
  std::free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr));
}

void setSolidBackground(std::uint32_t window, std::uint32_t rgb) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  const std::uint32_t pixel = rgb & 0xFFFFFF;  // the default TrueColor visual's layout
  xcb_change_window_attributes(x->raw(), window, XCB_CW_BACK_PIXEL, &pixel);
  xcb_clear_area(x->raw(), 0, window, 0, 0, 0, 0);
  xcb_flush(x->raw());
}

void roundTrip(xcb_connection_t* connection) {
  if (connection == nullptr) return;
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace marvokel::platform
