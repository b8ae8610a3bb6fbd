#include "platform/WindowStacking.h"

#include <algorithm>
#include <vector>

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

}  // namespace marvokel::platform
